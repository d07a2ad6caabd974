/*
 * Tests for the gas reading helpers: formatting a reading for display and parsing text back,
 * building a gas label from name, unit and full scale, parsing a fixed-width gas info field into a
 * clsInstrument channel, and deciding whether a reading reaches the warning level. Some negative
 * and large values act as fixed codes that format as dash, star, question-mark or status text
 * rather than as numbers. Several tests first set up a clsInstrument through its setters or
 * ApplyGasRecord and then call the helper on that model. A channel outside the accepted range
 * throws TqError.
 */
#include "app/TqError.h"
#include "model/GasValues.h"
#include "model/clsInstrument.h"

#include <QtTest>

class tst_gasvalues : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void formatReading_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("points");
        QTest::addColumn<bool>("convert");
        QTest::addColumn<QString>("text");
        // The code values format the same whatever the number of points and whether conversion is
        // on, as the second -101 row shows.
        QTest::newRow("-----  (-101, 2)") << -101.0f << 2 << false << "-----";
        QTest::newRow("-----  (-101, 0, converted)") << -101.0f << 0 << true << "-----";
        QTest::newRow("-----  (65535)") << 65535.0f << 1 << false << "-----";
        QTest::newRow("*****  (56797)") << 56797.0f << 1 << false << "*****";
        QTest::newRow("*****  (-121)") << -121.0f << 1 << false << "*****";
        QTest::newRow("?????  (65287)") << 65287.0f << 1 << false << "?????";
        QTest::newRow("NORMAL") << -102.0f << 1 << false << "NORMAL";
        QTest::newRow("ALARM") << -104.0f << 1 << false << "ALARM";
        QTest::newRow("OVER") << -107.0f << 1 << false << "OVER";
        QTest::newRow("Fail(Air)") << -130.0f << 1 << false << "Fail(Air)";
        QTest::newRow("Fail(CLO.)") << -157.0f << 1 << false << "Fail(CLO.)";
        QTest::newRow("CAL ON") << -170.0f << 1 << false << "CAL ON";
        QTest::newRow("AIR") << -180.0f << 1 << false << "AIR";
        // 12.345f is stored as about 12.3450003, so rounding to two points gives 12.35.
        QTest::newRow("12.35 (12.345, 2)") << 12.345f << 2 << false << "12.35";
        // Four points are not honoured: the value is printed with no decimals.
        QTest::newRow("12 (12.345, 4: no decimals)") << 12.345f << 4 << false << "12";
        QTest::newRow("5.0") << 5.0f << 1 << false << "5.0";
        // Negative values that are not codes, such as -3.5 and -100, print as plain numbers.
        QTest::newRow("-3.5 (not a code)") << -3.5f << 1 << false << "-3.5";
        QTest::newRow("-100 (not a code)") << -100.0f << 0 << false << "-100";
        // With convert on, the value is multiplied by the factor passed in: 50 x 0.05 = 2.5, shown
        // with one point.
        QTest::newRow("2.5 (50 x 0.05)") << 50.0f << 1 << true << "2.5";
    }
    void formatReading()
    {
        QFETCH(float, value);
        QFETCH(int, points);
        QFETCH(bool, convert);
        QFETCH(QString, text);
        // Every row uses the same conversion factor, 0.05.
        QCOMPARE(FormatReading(value, qint16(points), convert, 0.05f), text);
    }

    void readingFromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<float>("value");
        QTest::newRow("12.5") << "12.5" << 12.5f;
        // Parsing accepts status words in any case and with blanks around them. "ALARM" is not
        // among the accepted words and gives -101, the same as the dash text.
        QTest::newRow("ALRM") << "ALRM" << -104.0f;
        QTest::newRow("ALARM (ALA is no status word)") << "ALARM" << -101.0f;
        QTest::newRow("over") << "over" << -107.0f;
        QTest::newRow(" WARNING ") << " WARNING " << -103.0f;
        QTest::newRow("-----") << "-----" << -101.0f;
    }
    void readingFromText()
    {
        QFETCH(QString, text);
        QFETCH(float, value);
        QCOMPARE(ReadingFromText(text), value);
    }

    void gasLabelFromValues_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<float>("fullScale");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("label");
        QTest::newRow("CO(500ppm)") << "CO"
                                    << "ppm" << 500.0f << 0 << "CO(500ppm)";
        QTest::newRow("CH4(100.0%LEL)") << "CH4"
                                        << "%LEL" << 100.0f << 1 << "CH4(100.0%LEL)";
        QTest::newRow("X(1.0000u)") << "X"
                                    << "u" << 1.0f << 4 << "X(1.0000u)";
        // A full scale of -1 drops the number but keeps the name and the unit in brackets.
        QTest::newRow("CO(ppm) (full scale -1)") << "CO"
                                                 << "ppm" << -1.0f << 0 << "CO(ppm)";
        // A name of only blanks gives the fixed placeholder, whatever the unit and full scale.
        QTest::newRow("----(---) (blank name)") << "   "
                                                << "ppm" << 500.0f << 0 << "----(---)";
    }
    void gasLabelFromValues()
    {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(float, fullScale);
        QFETCH(int, points);
        QFETCH(QString, label);
        QCOMPARE(GasLabel(name, unit, fullScale, qint16(points)), label);
    }

    void gasLabelOfChannel()
    {
        clsInstrument m;
        for (int i : {0, 4})
            m.ApplyGasRecord(i, GasRecord{true, QStringLiteral("CH4"), 100, 1, 1, QStringLiteral("%LEL")});
        QCOMPARE(GasLabel(m, 0, true), QStringLiteral("CH4(100.0%LEL)"));
        // The third argument decides whether the full scale appears.
        QCOMPARE(GasLabel(m, 0, false), QStringLiteral("CH4(%LEL)"));
        QCOMPARE(GasLabel(m, 4, true), QStringLiteral("CH4(%LEL)")); // channel 4 never shows it
        // Channel 1 never received a record, so it shows the placeholder.
        QCOMPARE(GasLabel(m, 1, true), QStringLiteral("----(---)"));
    }

    void gasInfoField()
    {
        clsInstrument m;
        // The field is exactly 25 characters wide and holds the name, the full scale, a second
        // value read back as GasDesit, and the unit; applying it returns true.
        QVERIFY(ApplyGasInfoField(QStringLiteral("H2S        30.00 0.10ppm "), m, 2));
        QVERIFY(m.GasEnabled(2));
        QCOMPARE(m.GasName(2), QStringLiteral("H2S"));
        QCOMPARE(m.GasFullScale(2), 30.0f);
        QCOMPARE(m.GasDesit(2), 0.1f);
        QCOMPARE(m.GasPoint(2), qint16(2));
        QCOMPARE(m.GasUnit(2), QStringLiteral("ppm"));

        // A field of 25 stars disables the channel and resets its name, full scale and point.
        QVERIFY(ApplyGasInfoField(QString(25, QLatin1Char('*')), m, 2));
        QVERIFY(!m.GasEnabled(2));
        QCOMPARE(m.GasName(2), QString());
        QCOMPARE(m.GasFullScale(2), -101.0f);
        QCOMPARE(m.GasPoint(2), qint16(-101));

        // Channel 3 gets a known record first, so the rejected field below can be seen to leave it
        // untouched.
        m.ApplyGasRecord(3, GasRecord{true, QStringLiteral("CO"), 500, 1, 0, QStringLiteral("ppm")});
        QVERIFY(!ApplyGasInfoField(QStringLiteral("CO           500    1ppm"), m, 3)); // 24 characters
        QCOMPARE(m.GasName(3), QStringLiteral("CO"));                                  // untouched
    }

    void warningLevel_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("warning");
        QTest::addColumn<int>("alarmO2");
        QTest::addColumn<float>("reading");
        QTest::addColumn<bool>("reached");
        // On channel 1 with the name O2 or OXY, a reading counts as reached at or below the
        // warning; other channels count it as reached at or above.
        QTest::newRow("O2 warning 18, reading 18") << 1 << "O2" << 18.0f << 1 << 18.0f << true;
        QTest::newRow("O2 warning 18, reading 18.1") << 1 << "O2" << 18.0f << 1 << 18.1f << false;
        QTest::newRow("OXY warning 18, reading 17") << 1 << "OXY" << 18.0f << 1 << 17.0f << true;
        // A warning of -101 falls back to a built-in level: 19.5 here, 25 for H2S on channel 3,
        // and 0 on channel 5.
        QTest::newRow("O2 no warning, built-in 19.5") << 1 << "O2" << -101.0f << 1 << 19.5f << true;
        QTest::newRow("O2 no warning, 19.6") << 1 << "O2" << -101.0f << 1 << 19.6f << false;
        // AlarmO2 of 2 ignores the set warning of 18 and uses the built-in 19.5, so a reading of
        // 19.0 is reached.
        QTest::newRow("O2 AlarmO2 2 uses built-in") << 1 << "O2" << 18.0f << 2 << 19.0f << true;
        // The name match is case-sensitive, so "o2" is treated like any other gas: 17 is below 18
        // and is not reached.
        QTest::newRow("o2 is no oxygen") << 1 << "o2" << 18.0f << 1 << 17.0f << false;
        QTest::newRow("CO warning 50, reading 50") << 2 << "CO" << 50.0f << 1 << 50.0f << true;
        QTest::newRow("CO warning 50, reading 49.9") << 2 << "CO" << 50.0f << 1 << 49.9f << false;
        QTest::newRow("H2S no warning, built-in 25") << 3 << "H2S" << -101.0f << 1 << 25.0f << true;
        QTest::newRow("H2S no warning, 24.9") << 3 << "H2S" << -101.0f << 1 << 24.9f << false;
        // A negative reading counts as reached even on a channel that otherwise needs the reading
        // at or above the warning.
        QTest::newRow("negative reading") << 2 << "CO" << 50.0f << 1 << -104.0f << true;
        QTest::newRow("channel 5 built-in 0") << 5 << "" << -101.0f << 1 << 0.0f << true;
    }
    void warningLevel()
    {
        QFETCH(int, channel);
        QFETCH(QString, name);
        QFETCH(float, warning);
        QFETCH(int, alarmO2);
        QFETCH(float, reading);
        QFETCH(bool, reached);
        clsInstrument m;
        m.setGasName(channel, name);
        m.setWarning(channel, warning);
        m.setAlarmO2(qint16(alarmO2));
        // The model has only the name and warning of this one channel and the AlarmO2 value set.
        QCOMPARE(IsWarningLevel(m, channel, reading), reached);
    }

    void warningLevelChannelOutside()
    {
        clsInstrument m;
        // Channel 6 is outside what IsWarningLevel accepts, so it must throw TqError rather than
        // return a result.
        QVERIFY_THROWS_EXCEPTION(TqError, IsWarningLevel(m, 6, 1.0f));
    }
};

// QCoreApplication main; no widgets are needed.
QTEST_GUILESS_MAIN(tst_gasvalues)
#include "tst_gasvalues.moc"
