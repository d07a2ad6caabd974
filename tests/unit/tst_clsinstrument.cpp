/*
 * Unit tests for clsInstrument. They cover how its setters store values and raise per-field change
 * flags, and the index bounds of its per-channel, per-level, per-station and table arrays. They
 * also cover the bulk routines SetChangeFlags, ClearChangeFlags and ClearDatas, using the helper
 * dirty to put values and raised flags across the model so each clearing test can see what a
 * routine resets and what it leaves. Table-driven identity tests pass setter, getter and flag
 * lambdas through QTest columns. Out-of-range indexes are ignored by some arrays and answered with
 * TqError SubscriptOutOfRange by others, and the tests pin which.
 */
#include "app/TqError.h"
#include "model/clsInstrument.h"

#include <QtTest>

#include <functional>

namespace {

using Setter = std::function<void(clsInstrument &, const QString &)>;
using Getter = std::function<QString(const clsInstrument &)>;
using Flag = std::function<bool(const clsInstrument &)>;

// Placeholder texts for empty or blank identity fields and for ClearDatas: 16 dashes for UserID,
// StationID and station-list entries, 20 for SerialNo and DummySerial.
const QString kDash16(16, QLatin1Char('-'));
const QString kDash20(20, QLatin1Char('-'));

// Raises every flag that a setter or a flag setter can raise, and puts values everywhere, so that
// a clearing routine has something to clear.
void dirty(clsInstrument &m)
{
    // SetChangeFlags(true, true) raises the settings and identity groups. The next three setters
    // raise flags outside those groups, which the clearing tests expect to stay up.
    m.SetChangeFlags(true, true);
    m.setChange_HCMode(true);
    m.setChange_C8(true);
    m.setChange_Stel(2, true);
    m.setUserID(QStringLiteral("USER"));
    m.setHcMode(3);
    m.setCalLimit(90);
    // Bump time 0 differs from the cleared default of 2, so the reset is observable.
    m.setBumpTime(0);
    m.setUserPassword2(QStringLiteral("x"));
    m.setSpecType(QStringLiteral("2"));
    m.setKey(QStringLiteral("k"));
    m.setMessageString(QStringLiteral("m"));
    m.setCommFlags(4);
    m.setRomNumber(1234);
    m.setSysDate(OleDate(45000.5));
    m.setStationList(7, QStringLiteral("S7"));
    // ApplyGasRecord also raises each channel's gas-enable and gas-point flags, which ClearDatas
    // must lower again.
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        m.ApplyGasRecord(i, GasRecord{true, QStringLiteral("CO"), 500, 1, 0, QStringLiteral("ppm")});
        m.setWarning(i, 25);
        m.setZero(i, 1);
        m.setCalibDate(i, OleDate(45000));
        m.setRatio(i, 2);
    }
}

} // namespace

// QTest columns can hold only registered metatypes, so the std::function aliases are declared to
// carry lambdas through rows.
Q_DECLARE_METATYPE(Setter)
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(Flag)

class tst_clsinstrument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row names one identity field by its setter, its getter and its change flag, then gives
    // an input and what is stored.
    void identityTrimmedOrDashes_data()
    {
        QTest::addColumn<Setter>("set");
        QTest::addColumn<Getter>("get");
        QTest::addColumn<Flag>("flag");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        const Setter user = [](clsInstrument &m, const QString &v) { m.setUserID(v); };
        const Getter userGet = [](const clsInstrument &m) { return m.UserID(); };
        const Flag userFlag = [](const clsInstrument &m) { return m.Change_UserID(); };
        const Setter station = [](clsInstrument &m, const QString &v) { m.setStationID(v); };
        const Getter stationGet = [](const clsInstrument &m) { return m.StationID(); };
        const Flag stationFlag = [](const clsInstrument &m) { return m.Change_StationID(); };
        const Setter serial = [](clsInstrument &m, const QString &v) { m.setSerialNo(v); };
        const Getter serialGet = [](const clsInstrument &m) { return m.SerialNo(); };
        const Flag serialFlag = [](const clsInstrument &m) { return m.Change_SerialNo(); };
        const Setter dummy = [](clsInstrument &m, const QString &v) { m.setDummySerial(v); };
        const Getter dummyGet = [](const clsInstrument &m) { return m.DummySerial(); };
        const Flag dummyFlag = [](const clsInstrument &m) { return m.Change_DummySerial(); };
        // Blank or empty input stores dashes. Other input is trimmed at both ends while inner
        // blanks stay, as "A B" shows.
        QTest::newRow("UserID '   '") << user << userGet << userFlag << "   " << kDash16;
        QTest::newRow("UserID ' AB '") << user << userGet << userFlag << " AB "
                                       << "AB";
        QTest::newRow("UserID ''") << user << userGet << userFlag << "" << kDash16;
        QTest::newRow("StationID ' '") << station << stationGet << stationFlag << " " << kDash16;
        QTest::newRow("StationID 'A B'") << station << stationGet << stationFlag << "A B"
                                         << "A B";
        QTest::newRow("SerialNo '  '") << serial << serialGet << serialFlag << "  " << kDash20;
        QTest::newRow("SerialNo ' 123 '") << serial << serialGet << serialFlag << " 123 "
                                          << "123";
        QTest::newRow("DummySerial ''") << dummy << dummyGet << dummyFlag << "" << kDash20;
    }
    void identityTrimmedOrDashes()
    {
        QFETCH(Setter, set);
        QFETCH(Getter, get);
        QFETCH(Flag, flag);
        QFETCH(QString, input);
        QFETCH(QString, stored);
        clsInstrument m;
        // A fresh model has the flag down, so the raised flag afterwards comes from this one call.
        QVERIFY(!flag(m));
        set(m, input);
        QCOMPARE(get(m), stored);
        QVERIFY(flag(m));
    }

    // These setters raise their flag even when the new value equals the old. setGasPoint raises
    // only its own channel's flag, and a C1 field setter raises the C1 group flag but not C2.
    void settersRaiseFlagUnconditionally()
    {
        clsInstrument m;
        m.setAlarmMode(m.AlarmMode()); // same value: raised all the same
        QVERIFY(m.Change_AlarmMode());
        m.setCalLimit(m.CalLimit());
        QVERIFY(m.Change_CalLimit());
        m.setGasPoint(1, m.GasPoint(1));
        QVERIFY(m.Change_GasPoint(1));
        QVERIFY(!m.Change_GasPoint(0));
        m.setC1_lel_span(QStringLiteral("12"));
        QVERIFY(m.Change_C1());
        QVERIFY(!m.Change_C2());
        // Values without tracking raise nothing.
        m.ClearChangeFlags();
        // RomNumber, FailLine and LimitValue have no change flag, and Change_AlarmMode serves as a
        // sample that stays down.
        m.setRomNumber(5);
        m.setFailLine(QStringLiteral("HC,R"));
        m.setLimitValue(5, 1.5f);
        QVERIFY(!m.Change_AlarmMode());
    }

    // setIntervals raises the flag only when the value differs from the stored one and never
    // lowers it. 0 equals a fresh model's value, and 5 after 5 leaves the flag as it was, up or
    // down.
    void intervalsFlagOnlyOnRealChange()
    {
        clsInstrument m;
        m.setIntervals(0); // the cleared value
        QVERIFY(!m.Change_Interval());
        m.setIntervals(5);
        QVERIFY(m.Change_Interval());
        QCOMPARE(m.Intervals(), qint16(5));
        m.setChange_Interval(false);
        m.setIntervals(5);
        QVERIFY(!m.Change_Interval());
        m.setChange_Interval(true);
        m.setIntervals(5); // an unchanged value leaves a raised flag raised
        QVERIFY(m.Change_Interval());
    }

    // The station list has slots 0 to 127, and text is stored untrimmed with no dashes for an
    // empty string. Outside that range, setters are ignored and reads give an empty string and a
    // lowered flag, with no error.
    void stationListBounds()
    {
        clsInstrument m;
        m.setStationList(5, QStringLiteral("  A "));
        QCOMPARE(m.StationList(5), QStringLiteral("  A ")); // stored unchanged
        QVERIFY(m.Change_StationList(5));
        m.setStationList(127, QString());
        QCOMPARE(m.StationList(127), QString()); // no dashes for stations
        for (int i : {-1, 128, 200}) {
            m.setStationList(i, QStringLiteral("X"));
            m.setChange_StationList(i, true);
            QCOMPARE(m.StationList(i), QString());
            QVERIFY(!m.Change_StationList(i));
        }
    }

    // Channel accessors ignore indexes outside 0 to 4 without throwing. Reads give empty, zero,
    // false or a default OleDate, and GasRecordOf answers the no-sensor record.
    void channelIndexOutsideIgnored()
    {
        clsInstrument m;
        for (int i : {-1, 5, 6}) {
            m.setGasName(i, QStringLiteral("X"));
            m.setGasFullScale(i, 3);
            m.setGasEnabled(i, true);
            m.setChange_GasEnable(i, true);
            m.setZero(i, 1);
            QCOMPARE(m.GasName(i), QString());
            QCOMPARE(m.GasFullScale(i), 0.0f);
            QVERIFY(!m.GasEnabled(i));
            QVERIFY(!m.Change_GasEnable(i));
            QVERIFY(!m.Change_Zero(i));
            QCOMPARE(m.CalibDate(i), OleDate());
        }
        QCOMPARE(m.GasRecordOf(5), GasRecord::noSensor());
    }

    // Warning, alarm, STEL and TWA arrays have six slots, one more than the channels, and both
    // read and write throw TqError outside 0 to 5.
    void levelIndexSixSlotsThenError()
    {
        clsInstrument m;
        m.setWarning(5, 3.0f);
        QCOMPARE(m.Warning(5), 3.0f);
        QVERIFY(m.Change_Warn(5));
        m.setTwa(0, 1.0f);
        QVERIFY(m.Change_Twa(0));
        for (int i : {-1, 6}) {
            QVERIFY_THROWS_EXCEPTION(TqError, m.Warning(i));
            QVERIFY_THROWS_EXCEPTION(TqError, m.setAlarm(i, 1));
            QVERIFY_THROWS_EXCEPTION(TqError, m.Stel(i));
            QVERIFY_THROWS_EXCEPTION(TqError, m.setChange_Twa(i, true));
        }
        // Checked here as well because QVERIFY_THROWS_EXCEPTION checks only the exception type,
        // not its code.
        try {
            m.Warning(6);
        } catch (const TqError &e) {
            QCOMPARE(e.code(), TqError::SubscriptOutOfRange);
        }
    }

    // The LS table has entries 0 and 1, the LI table 0 to 30, and AnalogValue(10) and
    // LimitValue(6) are past their ends. Each throws TqError beyond its range, and Change_LSData
    // is kept per entry.
    void tablesIndexError()
    {
        clsInstrument m;
        m.setLS_Name(1, QStringLiteral("CH4"));
        QVERIFY(m.Change_LSData(1));
        QVERIFY(!m.Change_LSData(0));
        m.setLI_Name(30, QStringLiteral("H2"));
        QCOMPARE(m.LI_Name(30), QStringLiteral("H2"));
        QVERIFY_THROWS_EXCEPTION(TqError, m.LS_Name(2));
        QVERIFY_THROWS_EXCEPTION(TqError, m.setLS_Ratio(-1, 1));
        QVERIFY_THROWS_EXCEPTION(TqError, m.Change_LSData(2));
        QVERIFY_THROWS_EXCEPTION(TqError, m.LI_Name(31));
        QVERIFY_THROWS_EXCEPTION(TqError, m.AnalogValue(10));
        QVERIFY_THROWS_EXCEPTION(TqError, m.setLimitValue(6, 1));
    }

    void lsEntryThroughSetters()
    {
        clsInstrument m;
        // The name keeps its trailing blank, and 70000 is wider than 16 bits.
        const GasTableEntry e{1, QStringLiteral("CH4 "), 100, 0.1f, 1, QStringLiteral("%LEL"), 70000, 1.5f};
        m.ApplyLSEntry(0, e);
        QCOMPARE(m.LSEntry(0), e);
        QVERIFY(m.Change_LSData(0));
        m.ApplyLIEntry(18, e);
        // The LS entry compares equal whole, 70000 included, while the LI table stores 70000 -
        // 65536 = 4464.
        QCOMPARE(m.LI_elem_vol(18), qint16(70000 - 65536)); // the LI element value is 16-bit
        QCOMPARE(m.LIEntry(18).name, QStringLiteral("CH4 "));
    }

    // ApplyGasRecord stores the record through the channel setters and so raises their flags.
    // GasRecordOf reports a disabled channel as the no-sensor record whatever else is stored.
    void gasRecordThroughSetters()
    {
        clsInstrument m;
        const GasRecord r{true, QStringLiteral("H2S"), 30, 0.1f, 1, QStringLiteral("ppm")};
        m.ApplyGasRecord(2, r);
        QCOMPARE(m.GasRecordOf(2), r);
        QVERIFY(m.Change_GasEnable(2));
        QVERIFY(m.Change_GasPoint(2));
        m.setGasEnabled(2, false);
        QCOMPARE(m.GasRecordOf(2), GasRecord::noSensor()); // a disabled channel goes as no sensor
    }

    // CalibFieldCount gives each calibration group's field count, or 0 for an unknown code.
    // HasCalibFlag says whether the group keeps its own change flag, as C1 and C5 do.
    void calibrationGroups()
    {
        clsInstrument m;
        QCOMPARE(clsInstrument::CalibFieldCount(QStringLiteral("C1")), 8);
        QCOMPARE(clsInstrument::CalibFieldCount(QStringLiteral("V2")), 7);
        QCOMPARE(clsInstrument::CalibFieldCount(QStringLiteral("CY")), 1);
        QCOMPARE(clsInstrument::CalibFieldCount(QStringLiteral("XX")), 0);
        QVERIFY(clsInstrument::HasCalibFlag(QStringLiteral("C5")));
        QVERIFY(!clsInstrument::HasCalibFlag(QStringLiteral("OG")));

        // Fields are stored as received and in order, so CalibFields returns the same list.
        const QStringList c1{"1", " 2", "3 ", "4", "5", "6", "7", "8"};
        m.setCalibFields(QStringLiteral("C1"), c1);
        QCOMPARE(m.C1_lel_zero(), QStringLiteral(" 2")); // as received, not trimmed
        QCOMPARE(m.C1_vol_span(), QStringLiteral("8"));
        QCOMPARE(m.CalibFields(QStringLiteral("C1")), c1);
        QVERIFY(m.Change_C1());
        QVERIFY(m.Change_Calib(QStringLiteral("C1")));
        m.setChange_Calib(QStringLiteral("C1"), false);
        QVERIFY(!m.Change_C1());

        // V2 stores its seven fields without raising a calibration flag.
        m.setCalibFields(QStringLiteral("V2"), {"a", "b", "c", "d", "e", "f", "g"});
        QCOMPARE(m.V2_co2_cn(), QStringLiteral("g"));
        QVERIFY(!m.Change_Calib(QStringLiteral("V2")));
        m.setCalibFields(QStringLiteral("CN"), {"1", "2"});
        QCOMPARE(m.CN_ir(), QStringLiteral("1"));
        QCOMPARE(m.CN_o2(), QStringLiteral("2"));

        // A list of the wrong length, or an unknown group, throws TqError, and the refused store
        // leaves the earlier fields.
        QVERIFY_THROWS_EXCEPTION(TqError, m.setCalibFields(QStringLiteral("C1"), {"1"}));
        QVERIFY_THROWS_EXCEPTION(TqError, m.CalibFields(QStringLiteral("ZZ")));
        QCOMPARE(m.C1_lel_zero(), QStringLiteral(" 2")); // a refused store changed nothing
    }

    // SetChangeFlags(true, false) raises the settings group, LS entries and channels 0 to 4
    // included, but not STEL, TWA or identity.
    void setChangeFlagsSettingsOnly()
    {
        clsInstrument m;
        m.SetChangeFlags(true, false);
        QVERIFY(m.Change_C1() && m.Change_C5() && m.Change_CL());
        QVERIFY(m.Change_SpecNo() && m.Change_Interval() && m.Change_pressOffset() && m.Change_AlarmOnOff());
        QVERIFY(m.Change_LSData(0) && m.Change_LSData(1) && m.Change_UserPassword2());
        for (int i = 0; i < clsInstrument::Channels; ++i) {
            QVERIFY(m.Change_GasEnable(i) && m.Change_GasPoint(i) && m.Change_AutoCal(i) &&
                    m.Change_Ratio(i));
            QVERIFY(m.Change_Warn(i) && m.Change_Alarm(i) && m.Change_Zero(i) && m.Change_OverScale(i));
            QVERIFY(!m.Change_Stel(i) && !m.Change_Twa(i));
        }
        QVERIFY(!m.Change_Warn(5)); // the sixth slot is no channel
        QVERIFY(!m.Change_UserID() && !m.Change_StationID() && !m.Change_StationList(0));
        // Groups the settings file and the write sequence never carry stay as they were.
        QVERIFY(!m.Change_HCMode() && !m.Change_StelTwaOnOff() && !m.Change_BumpTime() &&
                !m.Change_LcBuzzer());
        QVERIFY(!m.Change_FlowLevel() && !m.Change_C8() && !m.Change_CW() && !m.Change_CX());
    }

    // Auto-zero is marked for writing only once it was read or set; ClearDatas forgets that, and
    // which STEL/TWA levels are known.
    void knownValues()
    {
        clsInstrument m;
        m.SetChangeFlags(true, false);
        QVERIFY(!m.Change_AutoZero() && !m.AutoZeroKnown());
        QVERIFY(!m.StelKnown(2) && !m.TwaKnown(3));
        m.setAutoZero(0);
        m.setStel(2, 5);
        m.setTwa(3, 1);
        // Clearing and raising again shows that what setAutoZero, setStel and setTwa record as
        // known outlasts ClearChangeFlags, level by level.
        m.ClearChangeFlags();
        m.SetChangeFlags(true, false);
        QVERIFY(m.Change_AutoZero() && m.AutoZeroKnown());
        QVERIFY(m.StelKnown(2) && !m.StelKnown(3) && m.TwaKnown(3));
        // A copy carries the known markers along.
        const clsInstrument copy = m;
        QVERIFY(copy.AutoZeroKnown() && copy.StelKnown(2));
        m.ClearDatas();
        QVERIFY(!m.AutoZeroKnown() && !m.StelKnown(2) && !m.TwaKnown(3));
    }

    // SetChangeFlags(false, true) raises every identity flag, all Stations station-list entries
    // included, and nothing of the settings group.
    void setChangeFlagsIdentityOnly()
    {
        clsInstrument m;
        m.SetChangeFlags(false, true);
        QVERIFY(m.Change_UserID() && m.Change_StationID() && m.Change_SerialNo() && m.Change_DummySerial());
        for (int i = 0; i < clsInstrument::Stations; ++i)
            QVERIFY(m.Change_StationList(i));
        QVERIFY(!m.Change_AlarmMode() && !m.Change_C1() && !m.Change_GasEnable(0));
    }

    // After dirty, ClearChangeFlags lowers the sampled settings and identity flags, while the C8,
    // HC-mode, STEL and bump-time flags stay up.
    void clearChangeFlagsLeavesTheOthers()
    {
        clsInstrument m;
        dirty(m);
        m.ClearChangeFlags();
        QVERIFY(m.Change_C8());
        QVERIFY(m.Change_HCMode());
        QVERIFY(m.Change_Stel(2));
        QVERIFY(m.Change_BumpTime());
        QVERIFY(!m.Change_UserID() && !m.Change_CalLimit() && !m.Change_GasEnable(0) && !m.Change_Warn(0));
        QVERIFY(!m.Change_StationList(7) && !m.Change_LSData(0) && !m.Change_Ratio(4));
    }

    // ClearDatas resets values and lowers the SetChangeFlags groups. Numeric channel values go to
    // -101 (Zero to 0), gas texts go empty, identity and stations go to dashes, and fields such as
    // CalLimit 1 and BumpTime 2 take fixed defaults.
    void clearDatasDefaults()
    {
        clsInstrument m;
        dirty(m);
        m.ClearDatas();
        QCOMPARE(m.Key(), QString());
        QCOMPARE(m.MessageString(), QString());
        QCOMPARE(m.CommFlags(), qint16(0));
        QCOMPARE(m.UserID(), kDash16);
        QCOMPARE(m.StationID(), kDash16);
        QCOMPARE(m.SerialNo(), kDash20);
        QCOMPARE(m.DummySerial(), kDash20);
        QCOMPARE(m.RomNumber(), 0);
        QCOMPARE(m.SysDate(), OleDate(0));
        QCOMPARE(m.SysDateOffset(), OleDate(0));
        QCOMPARE(m.HcMode(), qint16(0));
        QCOMPARE(m.CalLimit(), qint16(1));
        QCOMPARE(m.BumpTime(), qint16(2));
        QCOMPARE(m.AlarmOnOff(), qint16(1));
        QCOMPARE(m.LcdBackLight(), qint16(1));
        QCOMPARE(m.UserPassword2(), QStringLiteral("8261"));
        QCOMPARE(m.SpecType(), QStringLiteral("0"));
        QCOMPARE(m.StationList(7), kDash16);
        for (int i = 0; i < clsInstrument::Channels; ++i) {
            QCOMPARE(m.GasName(i), QString());
            QCOMPARE(m.GasEnabled(i), false);
            QCOMPARE(m.GasFullScale(i), -101.0f);
            QCOMPARE(m.GasPoint(i), qint16(-101));
            QCOMPARE(m.GasDesit(i), 0.0f);
            QCOMPARE(m.GasUnit(i), QString());
            QCOMPARE(m.Warning(i), -101.0f);
            QCOMPARE(m.Stel(i), -101.0f);
            QCOMPARE(m.AutoCalib(i), -101.0f);
            QCOMPARE(m.Ratio(i), -101.0f);
            QCOMPARE(m.CalibBefore(i), -101.0f);
            QCOMPARE(m.CalibDate(i), OleDate(-101));
            QCOMPARE(m.Zero(i), qint16(0));
            // Every flag of SetChangeFlags is down, even those the record step raised.
            QVERIFY(!m.Change_GasEnable(i) && !m.Change_GasPoint(i) && !m.Change_Warn(i) &&
                    !m.Change_Zero(i));
        }
        QVERIFY(!m.Change_UserID() && !m.Change_StationList(7) && !m.Change_CalLimit() &&
                !m.Change_LSData(0));
        // Clearing is no change of its own: the flags outside SetChangeFlags keep their state.
        QVERIFY(m.Change_C8() && m.Change_HCMode() && m.Change_Stel(2));
        // Fresh models have these flags down, so the raised ones above are dirty's, kept through
        // ClearDatas.
        QVERIFY(!clsInstrument().Change_HCMode() && !clsInstrument().Change_BumpTime());
    }

    // ClearDatas leaves all of these alone, including table entries, log values and the C8 span.
    void clearDatasKeeps()
    {
        clsInstrument m;
        m.setConfirmation(1);
        m.setSpecNo(QStringLiteral("SPEC"));
        m.setFlowLevel(70000);
        m.setpressOffset(-3);
        m.setFlowValue(9);
        m.setImportFlag(-1);
        m.setFailLine(QStringLiteral("HC,R"));
        m.setSUM(QStringLiteral("ABCD"));
        m.setAnalogValue(9, 77);
        m.setLimitValue(0, 1.5f);
        m.setC8_span(QStringLiteral("99"));
        m.setLS_Name(0, QStringLiteral("CH4"));
        m.setLI_Ratio(3, 2.0f);
        m.setLogMax(1, 42.0f);
        m.setLogMaxDate(1, OleDate(45000));
        m.ClearDatas();
        QCOMPARE(m.Confirmation(), qint16(1));
        QCOMPARE(m.SpecNo(), QStringLiteral("SPEC"));
        QCOMPARE(m.FlowLevel(), 70000);
        QCOMPARE(m.pressOffset(), qint16(-3));
        QCOMPARE(m.FlowValue(), qint16(9));
        QCOMPARE(m.ImportFlag(), qint16(-1));
        QCOMPARE(m.FailLine(), QStringLiteral("HC,R"));
        QCOMPARE(m.SUM(), QStringLiteral("ABCD"));
        QCOMPARE(m.AnalogValue(9), qint16(77));
        QCOMPARE(m.LimitValue(0), 1.5f);
        QCOMPARE(m.C8_span(), QStringLiteral("99"));
        QCOMPARE(m.LS_Name(0), QStringLiteral("CH4"));
        QCOMPARE(m.LI_Ratio(3), 2.0f);
        QCOMPARE(m.LogMax(1), 42.0f);
        QCOMPARE(m.LogMaxDate(1), OleDate(45000));
    }

    // Copy construction and assignment give independent models. Changes to working do not reach
    // shared until assigned, and assignment brings the change flags too.
    void copiesAreIndependent()
    {
        clsInstrument shared;
        shared.setUserID(QStringLiteral("A"));
        clsInstrument working = shared;
        working.setUserID(QStringLiteral("B"));
        working.setC1_lel_zero(QStringLiteral("z"));
        working.setStationList(3, QStringLiteral("S"));
        QCOMPARE(shared.UserID(), QStringLiteral("A"));
        QCOMPARE(shared.C1_lel_zero(), QString());
        QCOMPARE(shared.StationList(3), kDash16);
        QVERIFY(!shared.Change_C1());
        shared = working;
        QCOMPARE(shared.UserID(), QStringLiteral("B"));
        QVERIFY(shared.Change_C1());
    }
};

// Runs the private slots as a test executable without a GUI application object.
QTEST_GUILESS_MAIN(tst_clsinstrument)
#include "tst_clsinstrument.moc"
