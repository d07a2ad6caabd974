/*
 * Tests ApplyOptionGridEdit and LevelsWritable on the four-channel instrument built by model().
 * ApplyOptionGridEdit takes the text typed into a grid cell. Columns 2 to 6 are warning, alarm,
 * STEL, TWA and auto calibration. On success it stores the value and returns the text the cell
 * shows; on refusal it returns nothing and leaves the model as it was. LevelsWritable then judges
 * a channel's warning and alarm together.
 */
#include "model/clsInstrument.h"
#include "ui/main/OptionGridEdit.h"

#include <QtTest>

// Values typed into the options grid: what is stored, what the cell shows, what is refused.
class tst_optiongridedit : public QObject
{
    Q_OBJECT

    // Channel 0 methane 100 %LEL step 1, channel 1 oxygen 40 % step 0.1 (warning 19.5, alarm 18),
    // channel 2 H2S 100 ppm step 0.5 with one decimal, channel 3 CO 500 ppm step 1.
    static clsInstrument model(qint16 alarmO2)
    {
        // Every channel starts with warning 10, alarm 20, TWA 5, auto calibration 50 and STEL
        // -101, the value the grid shows as "-----". Oxygen then gets a falling pair, with warning
        // 19.5 above alarm 18.
        clsInstrument m;
        const float fullScale[4] = {100, 40, 100, 500};
        const float step[4] = {1, 0.1f, 0.5f, 1};
        // The point count sets how many decimals a cell shows. For example, 15 on channel 2 shows
        // as "15.0", and 55 on channel 0 shows as "55".
        const qint16 points[4] = {0, 1, 1, 0};
        for (int ch = 0; ch < 4; ++ch) {
            m.setGasEnabled(ch, true);
            m.setGasFullScale(ch, fullScale[ch]);
            m.setGasDesit(ch, step[ch]);
            m.setGasPoint(ch, points[ch]);
            m.setWarning(ch, 10);
            m.setAlarm(ch, 20);
            m.setStel(ch, -101);
            m.setTwa(ch, 5);
            m.setAutoCalib(ch, 50);
        }
        m.setGasName(1, QStringLiteral("O2"));
        m.setWarning(1, 19.5f);
        m.setAlarm(1, 18);
        m.setAlarmO2(alarmO2);
        return m;
    }

    // Any column other than 2 to 5 reads auto calibration, so column 6 lands in the default
    // branch.
    static float valueOf(const clsInstrument &m, int channel, int column)
    {
        switch (column) {
        case 2: return m.Warning(channel);
        case 3: return m.Alarm(channel);
        case 4: return m.Stel(channel);
        case 5: return m.Twa(channel);
        default: return m.AutoCalib(channel);
        }
    }

private Q_SLOTS:
    void typedValue_data()
    {
        QTest::addColumn<int>("alarmO2");
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // empty: refused
        QTest::addColumn<float>("stored");
        // Channel 0: alarm at most 0.6 x full scale, taken as written (55 passes as well as 60).
        QTest::newRow("ch0 alarm 55") << 1 << 0 << 3 << "55"
                                      << "55" << 55.0f;
        QTest::newRow("ch0 alarm 60") << 1 << 0 << 3 << "60"
                                      << "60" << 60.0f;
        QTest::newRow("ch0 alarm 61") << 1 << 0 << 3 << "61"
                                      << "" << 0.0f;
        // Surrounding blanks are trimmed, and the value is snapped to the channel's step of 1, so
        // 12.4 is stored as 12.
        QTest::newRow("ch0 warning snapped") << 1 << 0 << 2 << " 12.4 "
                                             << "12" << 12.0f;
        QTest::newRow("ch0 warning text") << 1 << 0 << 2 << "abc"
                                          << "" << 0.0f;
        QTest::newRow("ch0 warning negative") << 1 << 0 << 2 << "-5"
                                              << "" << 0.0f;
        // 1e30 is a number but is refused, just as negative text is.
        QTest::newRow("ch0 warning 1e30") << 1 << 0 << 2 << "1e30"
                                          << "" << 0.0f;
        // Channel 0 refuses any STEL value, even one inside its full scale.
        QTest::newRow("ch0 stel refused") << 1 << 0 << 4 << "5"
                                          << "" << 0.0f;
        // Blank text clears the level: -101 is stored and the cell shows "-----".
        QTest::newRow("ch0 warning emptied") << 1 << 0 << 2 << "  "
                                             << "-----" << -101.0f;
        // Oxygen: the band depends on the alarm type.
        QTest::newRow("O2 type1 warning 21") << 1 << 1 << 2 << "21"
                                             << "" << 0.0f;
        QTest::newRow("O2 type1 warning 20.9") << 1 << 1 << 2 << "20.9"
                                               << "20.9" << 20.9f;
        QTest::newRow("O2 type0 warning 21") << 0 << 1 << 2 << "21"
                                             << "21.0" << 21.0f;
        QTest::newRow("O2 type0 alarm 25.1") << 0 << 1 << 3 << "25.1"
                                             << "" << 0.0f;
        QTest::newRow("O2 type2 warning above alarm") << 2 << 1 << 2 << "18.5"
                                                      << "" << 0.0f;
        QTest::newRow("O2 type3 refused") << 3 << 1 << 2 << "19"
                                          << "" << 0.0f;
        // Toxic channels: 0..full scale, on the resolution.
        QTest::newRow("ch2 stel 15") << 1 << 2 << 4 << "15"
                                     << "15.0" << 15.0f;
        // The step is 0.5, so 10.3 / 0.5 = 20.6, which rounds to 21 steps and stores 10.5.
        QTest::newRow("ch2 warning 10.3 to 10.5") << 1 << 2 << 2 << "10.3"
                                                  << "10.5" << 10.5f;
        QTest::newRow("ch2 twa over scale") << 1 << 2 << 5 << "150"
                                            << "" << 0.0f;
        QTest::newRow("ch3 twa emptied") << 1 << 3 << 5 << ""
                                         << "-----" << -101.0f;
        // Auto calibration: within full scale and at the warning level (oxygen: at or below it).
        QTest::newRow("ch0 autocal 50") << 1 << 0 << 6 << "50"
                                        << "50" << 50.0f;
        QTest::newRow("ch0 autocal below warning") << 1 << 0 << 6 << "5"
                                                   << "" << 0.0f;
        QTest::newRow("ch0 autocal over scale") << 1 << 0 << 6 << "150"
                                                << "" << 0.0f;
        QTest::newRow("O2 autocal 12") << 1 << 1 << 6 << "12"
                                       << "12.0" << 12.0f;
        QTest::newRow("O2 autocal 20.9") << 1 << 1 << 6 << "20.9"
                                         << "" << 0.0f;
        QTest::newRow("ch3 autocal emptied") << 1 << 3 << 6 << ""
                                             << "-----" << -101.0f;
    }
    void typedValue()
    {
        QFETCH(int, alarmO2);
        QFETCH(int, channel);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(float, stored);
        clsInstrument m = model(qint16(alarmO2));
        const float before = valueOf(m, channel, column);
        // Reading `before` first lets a refusal be checked to leave the stored value untouched.
        const std::optional<QString> result = ApplyOptionGridEdit(m, channel, column, typed);
        if (shown.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(valueOf(m, channel, column), before);
        } else {
            // value_or turns an unexpected refusal into a text that cannot equal a non-empty
            // `shown`, so the failure message stays readable.
            QCOMPARE(result.value_or(QStringLiteral("<refused>")), shown);
            QCOMPARE(valueOf(m, channel, column), stored);
        }
    }

    // The rows require the pair to run in the channel's direction: warning below alarm on channel
    // 0, and warning above alarm on falling oxygen. They also require channel 0's alarm to stay
    // within 60% of full scale and channel 3's levels to stay within full scale. Both levels at
    // -101 pass.
    void writable_data()
    {
        QTest::addColumn<int>("alarmO2");
        QTest::addColumn<int>("channel");
        QTest::addColumn<float>("warning");
        QTest::addColumn<float>("alarm");
        QTest::addColumn<bool>("writable");
        QTest::newRow("ch0 in order") << 1 << 0 << 10.0f << 50.0f << true;
        QTest::newRow("ch0 reversed") << 1 << 0 << 50.0f << 10.0f << false;
        QTest::newRow("ch0 alarm above 60%") << 1 << 0 << 10.0f << 70.0f << false;
        QTest::newRow("ch0 not used") << 1 << 0 << -101.0f << -101.0f << true;
        QTest::newRow("O2 falling in order") << 1 << 1 << 19.5f << 18.0f << true;
        QTest::newRow("O2 falling reversed") << 1 << 1 << 18.0f << 19.5f << false;
        QTest::newRow("ch3 over scale") << 1 << 3 << 10.0f << 600.0f << false;
    }
    void writable()
    {
        QFETCH(int, alarmO2);
        QFETCH(int, channel);
        QFETCH(float, warning);
        QFETCH(float, alarm);
        clsInstrument m = model(qint16(alarmO2));
        m.setWarning(channel, warning);
        m.setAlarm(channel, alarm);
        // QTEST fetches the "writable" column by name and compares it, so it needs no QFETCH.
        QTEST(LevelsWritable(m, channel), "writable");
    }
};

QTEST_GUILESS_MAIN(tst_optiongridedit)
#include "tst_optiongridedit.moc"
