/*
 * Tests the main window's rules as plain functions: A/D voltage ranges and line text, which
 * warning, alarm, STEL and TWA levels a channel accepts under each O2 alarm mode, whether warning
 * and alarm agree, which panels are enabled, grid texts and cells, pump codes, identifier text,
 * elapsed time and the instrument's clock. Level rules read a clsInstrument that model builds with
 * fixed full scales and channel 1 levels. QTEST_APPLESS_MAIN creates no application object, so no
 * rule may need one.
 */
#include "model/clsInstrument.h"
#include "ui/main/MainWindowRules.h"

#include <QtTest>

#include <limits>

// The main window's rules that need no widget.
class tst_mainwindowrules : public QObject
{
    Q_OBJECT

    static clsInstrument model(qint16 alarmO2)
    {
        // Full scales are 100, 40 and 100 for channels 0 to 2. Channel 1 starts with warning 18
        // and alarm 19.5, and the caller picks the O2 alarm mode.
        clsInstrument m;
        m.setGasFullScale(0, 100);
        m.setGasFullScale(1, 40);
        m.setGasFullScale(2, 100);
        m.setAlarmO2(alarmO2);
        m.setWarning(1, 18);
        m.setAlarm(1, 19.5f);
        return m;
    }

private Q_SLOTS:
    void adRange_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("mv");
        QTest::addColumn<bool>("inRange");
        // Channel 6 accepts 1149 and 1150 and refuses 1151 and 1099.
        QTest::newRow("ch6 1149") << 6 << 1149 << true;
        QTest::newRow("ch6 1150") << 6 << 1150 << true;
        QTest::newRow("ch6 1151") << 6 << 1151 << false;
        QTest::newRow("ch6 1099") << 6 << 1099 << false;
        // Channels 0, 4 and 7 accept any reading, even -5000 or 32767.
        QTest::newRow("ch0 unchecked") << 0 << -5000 << true;
        QTest::newRow("ch4 unchecked") << 4 << 32767 << true;
        QTest::newRow("ch7 unchecked") << 7 << 0 << true;
        QTest::newRow("ch2 1140") << 2 << 1140 << true;
        QTest::newRow("ext 2301") << 9 << 2301 << false;
    }
    void adRange()
    {
        QFETCH(int, channel);
        QFETCH(int, mv);
        QTEST(AdInRange(channel, qint16(mv)), "inRange");
    }

    void adLine() { QCOMPARE(AdLine(6, 1180), QStringLiteral("ch6 BATT.     \t: 1180mV")); }

    void levelRange_data()
    {
        QTest::addColumn<int>("alarmO2");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("kind");
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("accepted");
        const int W = int(LevelKind::Warning), A = int(LevelKind::Alarm), S = int(LevelKind::Stel),
                  T = int(LevelKind::Twa);
        // Against channel 0's full scale of 100, an alarm is accepted up to 60 and refused at 61.
        // A negative warning and any STEL level are refused.
        QTest::newRow("ch0 alarm 55 of 100") << 0 << 0 << A << 55.0f << true;
        QTest::newRow("ch0 alarm 60 of 100") << 0 << 0 << A << 60.0f << true;
        QTest::newRow("ch0 alarm 61 of 100") << 0 << 0 << A << 61.0f << false;
        QTest::newRow("ch0 warning -1") << 0 << 0 << W << -1.0f << false;
        QTest::newRow("ch0 stel") << 0 << 0 << S << 1.0f << false;
        QTest::newRow("o2 mode 0 warning 25") << 0 << 1 << W << 25.0f << true;
        // In mode 1, channel 1 refuses a warning of 21 but accepts 20.9, and refuses an alarm of
        // 17.9.
        QTest::newRow("o2 mode 1 warning 21") << 1 << 1 << W << 21.0f << false;
        QTest::newRow("o2 mode 1 warning 20.9") << 1 << 1 << W << 20.9f << true;
        QTest::newRow("o2 mode 1 alarm 17.9") << 1 << 1 << A << 17.9f << false;
        // In mode 2, a warning of 20 is refused because it lies above the alarm of 19.5.
        QTest::newRow("o2 mode 2 warning above alarm") << 2 << 1 << W << 20.0f << false;
        QTest::newRow("o2 mode 2 alarm 30") << 2 << 1 << A << 30.0f << true;
        // 41 is beyond channel 1's full scale of 40.
        QTest::newRow("o2 mode 2 alarm beyond full scale") << 2 << 1 << A << 41.0f << false;
        QTest::newRow("o2 mode 3") << 3 << 1 << W << 19.0f << false;
        QTest::newRow("o2 twa") << 0 << 1 << T << 19.0f << false;
        // Channel 2 accepts a STEL of 100 and refuses a TWA of 101.
        QTest::newRow("h2s stel 100") << 0 << 2 << S << 100.0f << true;
        QTest::newRow("h2s twa 101") << 0 << 2 << T << 101.0f << false;
    }
    void levelRange()
    {
        QFETCH(int, alarmO2);
        QFETCH(int, channel);
        QFETCH(int, kind);
        QFETCH(float, value);
        const clsInstrument m = model(qint16(alarmO2));
        QTEST(LevelInRange(m, channel, LevelKind(kind), value), "accepted");
    }

    void consistency()
    {
        clsInstrument m = model(1);
        // Switching to mode 0 makes the same 18 and 19.5 consistent.
        QVERIFY(!LevelsConsistent(m, 1)); // falling alarm: 18 below 19.5 is wrong
        m.setAlarmO2(0);
        QVERIFY(LevelsConsistent(m, 1));
        m.setWarning(0, 60);
        m.setAlarm(0, 50);
        QVERIFY(!LevelsConsistent(m, 0));
        // -101 is the value GridValueText shows as "-----", and with it channel 0 is consistent
        // again.
        m.setAlarm(0, -101);
        QVERIFY(LevelsConsistent(m, 0));
    }

    void panelEnable()
    {
        // The rows cover all four combinations of the two flags; only true for both enables
        // everything.
        const PanelEnable none = PanelEnableRule(false, false);
        QVERIFY(!none.dataInputs && !none.readCommands && !none.linkCommands && !none.writeCommands &&
                !none.suffix && !none.grid);
        const PanelEnable link = PanelEnableRule(true, false);
        QVERIFY(!link.dataInputs && link.readCommands && link.linkCommands && !link.writeCommands &&
                link.suffix && !link.grid);
        const PanelEnable all = PanelEnableRule(true, true);
        QVERIFY(all.dataInputs && all.readCommands && all.linkCommands && all.writeCommands && all.suffix &&
                all.grid);
        const PanelEnable offline = PanelEnableRule(false, true);
        QVERIFY(offline.dataInputs && !offline.readCommands && !offline.writeCommands && !offline.suffix &&
                offline.grid);
    }

    void cellsAndTexts()
    {
        // The second argument sets the number of decimals, and -101 shows as dashes.
        QCOMPARE(GridValueText(-101.0f, 1), QStringLiteral("-----"));
        QCOMPARE(GridValueText(19.5f, 1), QStringLiteral("19.5"));
        QCOMPARE(GridValueText(50.0f, 0), QStringLiteral("50"));
        QVERIFY(GridCellUnavailable(false, 2, 2, false));
        QVERIFY(GridCellUnavailable(true, 0, 4, false));
        QVERIFY(GridCellUnavailable(true, 4, 3, false));
        QVERIFY(!GridCellUnavailable(true, 4, 6, false));
        QVERIFY(GridCellUnavailable(true, 3, 1, true));
        QVERIFY(!GridCellUnavailable(true, 3, 5, true));

        QCOMPARE(PumpCode(true, false), QStringLiteral("10"));
        QCOMPARE(PumpCode(true, true), QStringLiteral("01"));
        QCOMPARE(PumpCode(false, true), QStringLiteral("00"));

        // Field 0 takes 20 characters, while field 1 refuses 17. Field 2 refuses '_' and non-ASCII
        // letters and takes lower case, space, '*' and '-'.
        QVERIFY(IdentifierTextAllowed(QString(20, u'A'), 0));
        QVERIFY(!IdentifierTextAllowed(QString(17, u'A'), 1));
        QVERIFY(!IdentifierTextAllowed(QStringLiteral("A_B"), 2));
        QVERIFY(!IdentifierTextAllowed(QStringLiteral("\u00c4"), 2));
        QVERIFY(IdentifierTextAllowed(QStringLiteral("a *-"), 2));

        // 3723000 ms is 3723 s, which is 1 h 2 min 3 s.
        QCOMPARE(ElapsedText(3723000), QStringLiteral("01:02:03"));
    }

    void instrumentClock()
    {
        const QDateTime now(QDate(2024, 3, 10), QTime(12, 0, 0));
        // The offset is the instrument's clock minus the PC's: half a day ahead.
        QCOMPARE(InstrumentClock(now, OleDate(0.5)).value(), QDateTime(QDate(2024, 3, 11), QTime(0, 0, 0)));
        QCOMPARE(InstrumentClock(now, OleDate(-0.25)).value(), QDateTime(QDate(2024, 3, 10), QTime(6, 0, 0)));
        // A NaN offset and one of 1e12 days both give no clock.
        QVERIFY(!InstrumentClock(now, OleDate(std::numeric_limits<double>::quiet_NaN())).has_value());
        QVERIFY(!InstrumentClock(now, OleDate(1e12)).has_value());
    }
};

QTEST_APPLESS_MAIN(tst_mainwindowrules)
#include "tst_mainwindowrules.moc"
