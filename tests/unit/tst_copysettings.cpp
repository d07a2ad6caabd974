// Copying settings between models group by group: a change travels with exactly its own flag, a
// full copy carries every group, and a working copy can start with no flag raised at all.

#include "support/ChangeFlags.h"

#include "model/CopySettings.h"
#include "model/clsInstrument.h"

#include <QtTest>

#include <functional>

namespace {

using Edit = std::function<void(clsInstrument &)>;

} // namespace

// Registers the std::function alias with the meta-type system so a lambda can be stored in a test
// column and fetched with QFETCH.
Q_DECLARE_METATYPE(Edit)

class tst_copysettings : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs an edit with the one change-flag name it must raise; the station, channel and
    // gas rows show that indexed groups are flagged per index.
    void onlyChangedCarriesExactlyTheEditedGroup_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<QString>("flag");
        QTest::newRow("alarm function") << Edit([](clsInstrument &m) { m.setAlarmOnOff(0); }) << "AlarmOnOff";
        QTest::newRow("calibration limit")
            << Edit([](clsInstrument &m) { m.setCalLimit(200); }) << "CalLimit";
        QTest::newRow("dummy serial")
            << Edit([](clsInstrument &m) { m.setDummySerial("AB-12"); }) << "DummySerial";
        QTest::newRow("spec no") << Edit([](clsInstrument &m) { m.setSpecNo("S9"); }) << "SpecNo";
        QTest::newRow("one station") << Edit([](clsInstrument &m) { m.setStationList(7, "  GATE"); })
                                     << "StationList(7)";
        QTest::newRow("a channel level")
            << Edit([](clsInstrument &m) { m.setWarning(2, 12.5F); }) << "Warn(2)";
        QTest::newRow("gas list") << Edit([](clsInstrument &m) { m.setLS_Name(1, "XY"); }) << "LSData(1)";
        QTest::newRow("bump time") << Edit([](clsInstrument &m) { m.setBumpTime(4); }) << "BumpTime";
    }

    void onlyChangedCarriesExactlyTheEditedGroup()
    {
        QFETCH(Edit, edit);
        QFETCH(QString, flag);
        clsInstrument target;
        target.setStationList(3, "KEEP");
        clsInstrument source;
        // The full copy makes source start equal to target, so values alone cannot show an extra
        // group being copied; only the flags raised on target can.
        CopySettings(source, target, false);
        ClearAllChangeFlags(source);
        // Clearing both models here leaves the edit's own flag as the only one that can be raised.
        ClearAllChangeFlags(target);
        edit(source);
        // The expected model is target with the same edit applied directly, used to compare values
        // after the copy.
        clsInstrument expected = target;
        edit(expected);

        // With true, only the groups whose flag is raised on source are copied into target.
        CopySettings(target, source, true);

        QCOMPARE(raisedFlags(target), QStringList{flag});
        QCOMPARE(target.AlarmOnOff(), expected.AlarmOnOff());
        QCOMPARE(target.CalLimit(), expected.CalLimit());
        QCOMPARE(target.StationList(7), expected.StationList(7));
        // Station 3 was set on target before the first copy and must still read KEEP.
        QCOMPARE(target.StationList(3), QStringLiteral("KEEP"));
        QCOMPARE(target.Warning(2), expected.Warning(2));
        QCOMPARE(target.LS_Name(1), expected.LS_Name(1));
    }

    void nothingChangedCopiesNothing()
    {
        clsInstrument target;
        target.setAlarmOnOff(0);
        target.setChange_C8(true); // raised before: stays as it was
        clsInstrument source;
        ClearAllChangeFlags(source);
        source.setAlarmOnOff(1); // a value without its flag does not travel
        // The value is set but its flag is lowered, so only the flag decides whether it travels.
        source.setChange_AlarmOnOff(false);

        CopySettings(target, source, true);

        QCOMPARE(target.AlarmOnOff(), qint16(0));
        // Target keeps the AlarmOnOff flag raised by its own setter and the hand-raised C8 flag,
        // so the copy neither clears nor adds flags here.
        QCOMPARE(raisedFlags(target), (QStringList{"AlarmOnOff", "C8"}));
    }

    void fullCopyCarriesEveryGroup()
    {
        clsInstrument source;
        source.setUserID("USER");
        source.setSpecNo("S1");
        source.setHcMode(2);
        source.setLcBuzzer(1);
        source.setFlowLevel(77);
        source.setStationList(127, "LAST");
        source.setGasName(4, "CH4");
        source.setGasEnabled(4, true);
        source.setTwa(3, 5.5F);
        source.setLI_Linear2_d(30, 1.25);
        source.setLS_Linear1_a(0, -2.5);
        source.setRomNumber(5213);
        // Flags are cleared after the setters so that any flag found on the copy was raised by
        // CopySettings itself, even though false asks for a full copy.
        ClearAllChangeFlags(source);

        clsInstrument copy;
        CopySettings(copy, source, false);

        QCOMPARE(copy.UserID(), QStringLiteral("USER"));
        QCOMPARE(copy.SpecNo(), QStringLiteral("S1"));
        QCOMPARE(copy.HcMode(), qint16(2));
        QCOMPARE(copy.LcBuzzer(), qint16(1));
        QCOMPARE(copy.FlowLevel(), 77);
        QCOMPARE(copy.StationList(127), QStringLiteral("LAST"));
        QCOMPARE(copy.GasName(4), QStringLiteral("CH4"));
        QVERIFY(copy.GasEnabled(4));
        QCOMPARE(copy.Twa(3), 5.5F);
        QCOMPARE(copy.LI_Linear2_d(30), 1.25);
        QCOMPARE(copy.LS_Linear1_a(0), -2.5);
        QCOMPARE(copy.RomNumber(), 5213);
        // Copied through the setters: the groups are marked for writing.
        for (const char *flag : {"UserID", "SpecNo", "HCMode", "FlowLevel", "StationList(127)", "LSData(0)",
                                 "GasEnable(4)", "Twa(3)"})
            QVERIFY2(raisedFlags(copy).contains(QLatin1String(flag)), flag);
    }

    void clearAllChangeFlagsLeavesNoneRaised()
    {
        clsInstrument m;
        // A default model is copied in first, with a fresh temporary as the source.
        CopySettings(m, clsInstrument(), false);
        m.setChange_C8(true);
        m.setChange_C2(true);
        // Flags are raised both directly and through a setter, and ClearAllChangeFlags must lower
        // both kinds.
        m.setIntervals(5);
        QVERIFY(!raisedFlags(m).isEmpty());
        ClearAllChangeFlags(m);
        QCOMPARE(raisedFlags(m), QStringList());
    }
};

// QCoreApplication main; the model tests need no widgets.
QTEST_GUILESS_MAIN(tst_copysettings)
#include "tst_copysettings.moc"
