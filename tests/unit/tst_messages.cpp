/*
 * Checks the message lookup against the compiled-in table. Each data row gives a message number
 * and its arguments for LoadMessageNumber, along with the exact text expected back. The rows cover
 * ~1 and ~c rows, a missing argument, arguments that contain tildes themselves, and literal bars.
 * Separate slots check that an unknown number throws TqError with ResourceNotFound, and check the
 * application title.
 */
#include "app/Messages.h"
#include "app/TqError.h"

#include <QtTest>

// Message texts come from the compiled-in table; these check the expansion rules and the lookup.
class tst_messages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tableTexts_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("99") << 99 << QStringList() << QStringLiteral("It has already started.");
        QTest::newRow("5373") << 5373 << QStringList() << QStringLiteral("End ?");
        QTest::newRow("5549 R : ~1") << 5549 << QStringList{QStringLiteral("x")} << QStringLiteral("R : x");
        QTest::newRow("5519 two args ~c")
            << 5519 << QStringList{QStringLiteral("D"), QStringLiteral("T")}
            << QStringLiteral("---Instrument Download Finished---. Date = D[Time = T]\r\n");
        // With no argument given, the ~1 slot expands to nothing rather than staying in the text.
        QTest::newRow("5549 missing arg") << 5549 << QStringList() << QStringLiteral("R : ");
        // Substitution runs once: tildes inside an argument are copied as they stand, not expanded
        // again.
        QTest::newRow("5549 tilde in arg kept")
            << 5549 << QStringList{QStringLiteral("a~1~cb")} << QStringLiteral("R : a~1~cb");
        QTest::newRow("5666 bars kept")
            << 5666 << QStringList() << QStringLiteral("Gas|Select|Auto Cal.(F)|Current Reading");
    }
    void tableTexts()
    {
        QFETCH(int, number);
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(LoadMessageNumber(number, args), expected);
    }

    void unknownNumberIsAnError()
    {
        QVERIFY(!HasMessage(1));
        QVERIFY_THROWS_EXCEPTION(TqError, LoadMessageNumber(1));
        // QVERIFY_THROWS_EXCEPTION above checks only the exception type; this block reads the
        // error code as well.
        try {
            LoadMessageNumber(4242);
        } catch (const TqError &e) {
            QCOMPARE(e.code(), TqError::ResourceNotFound);
        }
    }

    void appTitle() { QCOMPARE(AppTitle(), QStringLiteral("TQ-5000 Alarm ON/OFF P.No.05213")); }
};

QTEST_GUILESS_MAIN(tst_messages)
#include "tst_messages.moc"
