// The station list file: what a line gives back, the bad lines it names, and a full round trip.

#include "config/StationCsv.h"

#include <QtTest>

// A Qt Test class: each private slot runs as a test, and the two *_data slots build row tables
// that their matching slots read back with QFETCH.
class tst_StationCsv : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives raw file bytes, the names expected in file order, and the 1-based line
    // numbers expected to be reported as bad; an empty bad list means the read counts as ok.
    void parseLines_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("bad");

        // A comma is no station character: the name comes back whole and is named as bad.
        QTest::newRow("number ignored, commas kept in the name")
            << QByteArray("12,ST,ATION\r\n") << QStringList{"ST,ATION"} << QList<int>{1};
        QTest::newRow("leading blanks kept")
            << QByteArray("1,   AB\r\n") << QStringList{"   AB"} << QList<int>{};
        QTest::newRow("empty name") << QByteArray("7,\r\n8,B\r\n") << QStringList{"", "B"} << QList<int>{};
        QTest::newRow("no comma: no name") << QByteArray("NAME\n") << QStringList{""} << QList<int>{};
        QTest::newRow("tab is a separator, empty fields dropped")
            << QByteArray("1\tAB\t\tCD\n") << QStringList{"AB,CD"} << QList<int>{1};
        QTest::newRow("LF line ends, no end on the last line")
            << QByteArray("1,A\n2,B\n3,C") << QStringList{"A", "B", "C"} << QList<int>{};
        QTest::newRow("bad character")
            << QByteArray("1,OK\r\n2,AB#\r\n") << QStringList{"OK", "AB#"} << QList<int>{2};
        QTest::newRow("17 characters")
            << QByteArray("1,ABCDEFGHIJKLMNOPQ\r\n3,X\r\n5,\xe9\r\n")
            << QStringList{"ABCDEFGHIJKLMNOPQ", "X", QStringLiteral("\u00e9")} << QList<int>{1, 3};
        QTest::newRow("16 characters of every kind")
            << QByteArray("1,a-_/><09 Zz-_/>\r\n") << QStringList{"a-_/><09 Zz-_/>"} << QList<int>{};
        QTest::newRow("a comma run makes no empty fields")
            << QByteArray("1,,,A,,B\r\n2,C\r\n") << QStringList{"A,B", "C"} << QList<int>{1};
    }

    // None of these inputs may set error, and ok() must be true exactly when no line was named as
    // bad.
    void parseLines()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, bad);
        const StationCsv::ReadResult r = StationCsv::parse(bytes);
        QVERIFY(r.error.isEmpty());
        QCOMPARE(r.names, names);
        QCOMPARE(r.badLines, bad);
        QCOMPARE(r.ok(), bad.isEmpty());
    }

    void onlyTheFirst128LinesCount()
    {
        QByteArray bytes;
        for (int i = 1; i <= 130; ++i)
            bytes += QByteArray::number(i) + ",S" + QByteArray::number(i) + (i > 128 ? "#" : "") + "\r\n";
        const StationCsv::ReadResult r = StationCsv::parse(bytes);
        QVERIFY(r.ok());
        QCOMPARE(r.names.size(), 128);
        QCOMPARE(r.names.last(), QStringLiteral("S128"));
    }

    // Empty input is an error rather than an empty list. A missing file and a write into a folder
    // that does not exist both report a message.
    void fileProblems()
    {
        QCOMPARE(StationCsv::parse({}).error, QStringLiteral("the file holds no station lines"));
        QVERIFY(!StationCsv::parse({}).ok());
        QTemporaryDir dir;
        const StationCsv::ReadResult missing = StationCsv::readFile(dir.filePath("none.csv"));
        QCOMPARE(missing.error, QStringLiteral("no such file"));
        QString error;
        // writeFile reports failure through its return value and puts the reason in the optional
        // error out-parameter.
        QVERIFY(!StationCsv::writeFile(dir.filePath("no/such/folder/Station.csv"), {"A"}, &error));
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
    }

    // 128 names, leading blanks, empty names and every kind of character: written and read back unchanged.
    void roundTripOfAllNames()
    {
        // Indices that are multiples of 7 give empty names; the others get i % 4 leading blanks.
        // For example, i = 127 gives three blanks, then "ST127".
        QStringList names;
        for (int i = 0; i < 128; ++i)
            names.append(i % 7 == 0 ? QString() : QString(i % 4, u' ') + QStringLiteral("ST%1").arg(i));
        names[5] = QStringLiteral("  A_B-</>9 z");
        QTemporaryDir dir;
        const QString path = dir.filePath("Station.csv");
        QVERIFY(StationCsv::writeFile(path, names));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Splitting on LF keeps each CR and leaves one empty piece after the final CR LF, hence
        // 129 pieces and the "\r" in the compared lines.
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 129); // 128 lines, each ended by CR LF
        QCOMPARE(lines.at(0), QByteArray("1,\r"));
        QCOMPARE(lines.at(127), QByteArray("128,   ST127\r"));
        const StationCsv::ReadResult back = StationCsv::readFile(path);
        QVERIFY(back.ok());
        QCOMPARE(back.names, names);
    }

    // Up to ten numbers are all listed, with "and" before the last. Beyond ten, the first ten are
    // shown and the rest are counted, so twelve numbers give ten shown and "2 more".
    void describeBadLines_data()
    {
        QTest::addColumn<QList<int>>("lines");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << QList<int>{} << QString();
        QTest::newRow("one") << QList<int>{3} << QStringLiteral("row 3");
        QTest::newRow("two") << QList<int>{3, 7} << QStringLiteral("rows 3 and 7");
        QTest::newRow("three") << QList<int>{3, 7, 12} << QStringLiteral("rows 3, 7 and 12");
        QTest::newRow("twelve") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}
                                << QStringLiteral("rows 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 and 2 more");
    }

    void describeBadLines()
    {
        QFETCH(QList<int>, lines);
        QFETCH(QString, text);
        QCOMPARE(StationCsv::describeBadLines(lines), text);
    }
};

QTEST_GUILESS_MAIN(tst_StationCsv)
#include "tst_stationcsv.moc"
