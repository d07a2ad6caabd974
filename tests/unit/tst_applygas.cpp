/*
 * Checks ApplyGas, which gives a channel a gas whose definition comes from the instrument's lists
 * or from a CombustibleGasTable. The expected values in each row trace back to the source that was
 * used. table() gives entry e of kind k the warning 10*k+e, so a warning of 42 points at kind 4,
 * entry 2. instrument() gives LI entry e the full scale 200+e, so 218 points at LI18.
 */
#include "app/CombustibleGas.h"
#include "model/ApplyGas.h"
#include "model/clsInstrument.h"

#include <QtTest>

// Putting a gas on a channel: where the definition and the alarm points come from.
class tst_applygas : public QObject
{
    Q_OBJECT

    static CombustibleGas entry(const char *name, const char *unit, float warning)
    {
        CombustibleGas g;
        g.enabled = true;
        g.name = QString::fromLatin1(name);
        g.unit = QString::fromLatin1(unit);
        g.fullScale = 100;
        g.digit = 1;
        g.points = 0;
        g.warning = warning;
        g.alarm = warning * 2;
        g.stel = -101;
        g.twa = -101;
        g.ratio = 1.5f;
        g.autoCalib = 50;
        g.zero = 3;
        return g;
    }

    static CombustibleGasTable table()
    {
        CombustibleGasTable t{};
        for (int kind = 0; kind < CombustibleKinds; ++kind) {
            for (int e = 0; e < CombustibleEntries; ++e)
                t[kind][e] = entry("T", "%LEL", float(10 * kind + e));
        }
        // The one distinct entry, kind 1 entry 2, which the "ch1 connected" row expects even
        // though lists are offered.
        t[1][2] = entry("O2", "VOL%", 19.5f);
        return t;
    }

    // The instrument's lists: "LI" entry e is named "LIe", "LS" entries "LS0" and "LS1".
    static clsInstrument instrument()
    {
        clsInstrument m;
        for (int e = 0; e < clsInstrument::LIEntries; ++e) {
            m.setLI_Name(e, QStringLiteral("LI%1").arg(e));
            m.setLI_Unit(e, QStringLiteral("ppm"));
            m.setLI_FullScale(e, float(200 + e));
            m.setLI_Digit(e, 0.1f);
            m.setLI_Point(e, 1);
            m.setLI_Ratio(e, 2.0f);
        }
        for (int e = 0; e < clsInstrument::LSEntries; ++e) {
            // The LS names carry spaces on both sides; the expected "LS0" shows the name is
            // trimmed when applied.
            m.setLS_Name(e, QStringLiteral(" LS%1 ").arg(e));
            m.setLS_Unit(e, QStringLiteral("%LEL"));
            m.setLS_FullScale(e, 100);
            m.setLS_Digit(e, 1);
            m.setLS_Point(e, 0);
            m.setLS_Ratio(e, 0.75f);
        }
        // Clearing the change flags lets source() see only the flags ApplyGas itself sets.
        m.ClearChangeFlags();
        return m;
    }

private Q_SLOTS:
    void source_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("gas");
        QTest::addColumn<bool>("lists");
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("fullScale");
        QTest::addColumn<float>("warning"); // from table row ...
        // Gas 15 takes its name and full scale from LS0 but its warning of 0 from table kind 0,
        // entry 0.
        QTest::newRow("ch0 special gas from LS0, points of row 0")
            << 0 << 15 << true << "LS0" << 100.0f << 0.0f;
        QTest::newRow("ch4 gas 2 from LI18") << 4 << 2 << true << "LI18" << 218.0f << 42.0f;
        QTest::newRow("ch0 gas 3 from LI4") << 0 << 3 << true << "LI4" << 204.0f << 3.0f;
        QTest::newRow("ch1 connected: table") << 1 << 2 << true << "O2" << 100.0f << 19.5f;
        // Without lists, entry 5 of kind 0 supplies name T, full scale 100 and warning 5.
        QTest::newRow("ch0 not connected: table") << 0 << 5 << false << "T" << 100.0f << 5.0f;
    }
    void source()
    {
        QFETCH(int, channel);
        QFETCH(int, gas);
        QFETCH(bool, lists);
        clsInstrument m = instrument();
        ApplyGas(m, table(), channel, gas, lists);
        QVERIFY(m.GasEnabled(channel));
        QTEST(m.GasName(channel), "name");
        QTEST(m.GasFullScale(channel), "fullScale");
        QTEST(m.Warning(channel), "warning");
        // Every table entry carries 50 and 3, and each row expects them whichever source gave the
        // name.
        QCOMPARE(m.AutoCalib(channel), 50.0f);
        QCOMPARE(m.Zero(channel), qint16(3));
        // The next write carries the channel's new gas.
        QVERIFY(m.Change_GasEnable(channel) && m.Change_GasPoint(channel) && m.Change_Warn(channel) &&
                m.Change_Ratio(channel));
    }

    // A gas number beyond the tables changes nothing but the enabled mark.
    void gasOutsideTables()
    {
        clsInstrument m = instrument();
        // Channel 1 gets a name and warning first so that any overwrite by ApplyGas would show.
        m.setGasName(1, QStringLiteral("OLD"));
        m.setWarning(1, 7);
        ApplyGas(m, table(), 1, 17, false);
        QVERIFY(m.GasEnabled(1));
        QCOMPARE(m.GasName(1), QStringLiteral("OLD"));
        QCOMPARE(m.Warning(1), 7.0f);
        // Gas -1 with lists offered writes no name either: channel 0's name, never set, stays
        // empty.
        ApplyGas(m, table(), 0, -1, true);
        QCOMPARE(m.GasName(0), QString());
    }
};

QTEST_GUILESS_MAIN(tst_applygas)
#include "tst_applygas.moc"
