/*
 * Tests OleDate, a count of days from 1899-12-30 whose fraction is the time of day. It checks
 * conversion to and from QDateTime, arithmetic, and invalid input. Each data row is checked in
 * both directions, so the day count and the date-time must match exactly.
 */
#include "app/OleDate.h"

#include <QtTest>

// The day count, both sides of 1899-12-30: before the base the fraction still runs forward from
// the day, so arithmetic must not work on the raw number.
class tst_oledate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toDateTime_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QDateTime>("dt");
        QTest::newRow("0") << 0.0 << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
        QTest::newRow("1.5") << 1.5 << QDateTime(QDate(1899, 12, 31), QTime(12, 0));
        // The integer part counts days back from the base, but the .25 fraction still adds six
        // hours forward, giving 12-29 06:00 rather than 12-28 18:00.
        QTest::newRow("-1.25") << -1.25 << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
        QTest::newRow("-101 (no date)") << -101.0 << QDateTime(QDate(1899, 9, 20), QTime(0, 0));
        QTest::newRow("45353.5868") << 45353.58690972222 << QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9));
    }
    void toDateTime()
    {
        QFETCH(double, days);
        QFETCH(QDateTime, dt);
        QCOMPARE(OleDate(days).toDateTime(), dt);
        QCOMPARE(OleDate::fromDateTime(dt).value(), days);
    }

    void arithmeticOnTheTimeAxis()
    {
        // The difference is taken on the real time axis. From 12-29 06:00 to 12-30 06:00 is one
        // day, although the raw numbers differ by 1.5.
        QCOMPARE(OleDate(-1.25) - OleDate(0.25), -1.0);
        QCOMPARE(OleDate(0.25).addDays(-1.0), OleDate(-1.25));
        // Before the base, adding time moves the raw number away from zero: -101 plus 12 hours
        // gives -101.5.
        QCOMPARE(OleDate(-101).addTime(12, 0, 0), OleDate(-101.5)); // 1899-09-20 12:00
        QCOMPARE(OleDate(45000).addTime(6, 0, 0), OleDate(45000.25));
        const OleDate a = *OleDate::fromParts(2024, 3, 2, 14, 5, 9);
        const OleDate b = *OleDate::fromParts(2024, 3, 1, 14, 5, 9);
        QCOMPARE(a - b, 1.0);
    }

    void invalid()
    {
        // fromParts gives an empty optional for a date that does not exist (2023 has no February
        // 29) and for hour 24. A null QDateTime converts to the base value 0.
        QVERIFY(!OleDate::fromParts(2023, 2, 29));
        QVERIFY(!OleDate::fromParts(2024, 1, 1, 24, 0, 0));
        QVERIFY(!OleDate(std::numeric_limits<double>::quiet_NaN()).toDateTime().isValid());
        QCOMPARE(OleDate::fromDateTime(QDateTime()), OleDate(0));
    }
};

QTEST_GUILESS_MAIN(tst_oledate)
#include "tst_oledate.moc"
