#pragma once

#include "app/OleDate.h"
#include "protocol/GasRecord.h"
#include "protocol/GasTableEntry.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <array>

// One instrument's settings. Passive: filled by the link's answer decoder, written back by the
// write sequence, read and changed by the windows and the settings files. It never talks to the
// instrument. A plain value type: copies serve as the default settings and as dialog working copies.
//
// Change tracking: a value that a write can send belongs to a group with a change flag. Its setter
// raises the flag unconditionally (the old value is not compared), except Intervals, which raises
// Change_Interval only on a real change. The decoder clears the flag of every group it has just read
// and the write sequence clears it once the instrument confirmed the write. Every flag has its own
// setter too. Values without a flag have no change tracking.
//
// Naming: getter X(), setter setX(v), flag Change_G() / setChange_G(bool); indexed ones take the
// index first. -101 (FieldCodec::NoValue) means "no value present".
//
// Indexes:
// - Channels 0..4. The per-channel properties ignore any other index: the setter does nothing and
//   the getter returns 0, "" or false. The level properties Warning, Alarm, Stel, Twa and their
//   flags accept 0..5 (a sixth slot) and throw TqError(SubscriptOutOfRange) for any other index.
// - StationList and Change_StationList: 0..127, other indexes ignored ("" / false).
// - AnalogValue 0..9, LimitValue 0..5, "LS" entries 0..1, "LI" entries 0..30: any other index
//   throws TqError(SubscriptOutOfRange).
//
// Lifecycle: created cleared (ClearDatas); ClearDatas again at the start of every full read.
class clsInstrument
{
public:
    static constexpr int Channels = 5;      // gas channels 0..4
    static constexpr int LevelSlots = 6;    // Warning/Alarm/Stel/Twa accept 0..5
    static constexpr int Stations = 128;    // StationList 0..127
    static constexpr int AnalogValues = 10; // AnalogValue 0..9
    static constexpr int LimitValues = 6;   // LimitValue 0..5
    static constexpr int LSEntries = 2;     // "LS" table 0..1
    static constexpr int LIEntries = 31;    // "LI" table 0..30
    static constexpr int UserIDDashes = 16, StationIDDashes = 16, SerialNoDashes = 20, DummySerialDashes = 20;

    clsInstrument();
    // The accessor tables stay one line per property: the formatter would spread each setter over
    // five lines and hide the pattern.
    // clang-format off

    // ---- Identity: stored trimmed; a text blank after trimming becomes a row of dashes ----------
    QString UserID() const { return m_UserID; }
    void setUserID(const QString &v);
    QString StationID() const { return m_StationID; }
    void setStationID(const QString &v);
    QString SerialNo() const { return m_SerialNo; }
    void setSerialNo(const QString &v);
    QString DummySerial() const { return m_DummySerial; }
    void setDummySerial(const QString &v);
    // Station names, stored unchanged (no trimming, no dashes).
    QString StationList(int i) const;
    void setStationList(int i, const QString &v);
    // Whether an identity value or station name was read or set since ClearDatas: its dashes
    // otherwise stand for nothing known, and are never written.
    enum class Identity { UserID, StationID, SerialNo, DummySerial };
    bool IdentityKnown(Identity which) const { return m_IdentityKnown[static_cast<size_t>(which)]; }
    bool StationKnown(int i) const;

    // ---- Configuration ---------------------------------------------------------------------------
    qint16 HcMode() const { return m_HcMode; }
    void setHcMode(qint16 v) { m_HcMode = v; m_Change_HCMode = true; }
    qint16 AlarmMode() const { return m_AlarmMode; }
    void setAlarmMode(qint16 v) { m_AlarmMode = v; m_Change_AlarmMode = true; }
    qint16 Intervals() const { return m_Intervals; }
    void setIntervals(qint16 v); // raises Change_Interval only when v differs
    qint16 DispCalLimit() const { return m_DispCalLimit; }
    void setDispCalLimit(qint16 v) { m_DispCalLimit = v; m_Change_DispCalLimit = true; }
    qint16 CalLimit() const { return m_CalLimit; }
    void setCalLimit(qint16 v) { m_CalLimit = v; m_Change_CalLimit = true; }
    qint16 CalCheck() const { return m_CalCheck; }
    void setCalCheck(qint16 v) { m_CalCheck = v; m_Change_CalCheck = true; }
    qint16 Confirmation() const { return m_Confirmation; }
    void setConfirmation(qint16 v) { m_Confirmation = v; m_Change_Confirmation = true; }
    qint16 LogOverWrite() const { return m_LogOverWrite; }
    void setLogOverWrite(qint16 v) { m_LogOverWrite = v; m_Change_LogOverWrite = true; }
    qint16 LcdBackLight() const { return m_LcdBackLight; }
    void setLcdBackLight(qint16 v) { m_LcdBackLight = v; m_Change_LcdBackLight = true; }
    qint16 autoBackLight() const { return m_autoBackLight; }
    void setautoBackLight(qint16 v) { m_autoBackLight = v; m_Change_autoBackLight = true; }
    // Alarm function: 1 on, 0 off ("AF").
    qint16 AlarmOnOff() const { return m_AlarmOnOff; }
    void setAlarmOnOff(qint16 v) { m_AlarmOnOff = v; m_Change_AlarmOnOff = true; }
    qint16 StelTwaOnOff() const { return m_StelTwaOnOff; }
    void setStelTwaOnOff(qint16 v) { m_StelTwaOnOff = v; m_Change_StelTwaOnOff = true; }
    qint16 BumpTime() const { return m_BumpTime; }
    void setBumpTime(qint16 v) { m_BumpTime = v; m_Change_BumpTime = true; }
    qint16 BumpThreshold() const { return m_BumpThreshold; }
    void setBumpThreshold(qint16 v) { m_BumpThreshold = v; m_Change_BumpThreshold = true; }
    qint16 BumpFailCalTime() const { return m_BumpFailCalTime; }
    void setBumpFailCalTime(qint16 v) { m_BumpFailCalTime = v; m_Change_BumpFailCalTime = true; }
    qint16 BumpFailAfter() const { return m_BumpFailAfter; }
    void setBumpFailAfter(qint16 v) { m_BumpFailAfter = v; m_Change_BumpFailAfter = true; }
    qint16 LcBhMode() const { return m_LcBhMode; }
    void setLcBhMode(qint16 v) { m_LcBhMode = v; m_Change_LcBhMode = true; }
    qint16 BhTime() const { return m_BhTime; }
    void setBhTime(qint16 v) { m_BhTime = v; m_Change_BhTime = true; }
    qint16 LcBuzzer() const { return m_LcBuzzer; }
    void setLcBuzzer(qint16 v) { m_LcBuzzer = v; m_Change_LcBuzzer = true; }
    qint16 AlarmO2() const { return m_AlarmO2; }
    void setAlarmO2(qint16 v) { m_AlarmO2 = v; m_Change_AlarmO2 = true; }
    qint16 AutoZero() const { return m_AutoZero; }
    void setAutoZero(qint16 v) { m_AutoZero = v; m_Change_AutoZero = true; m_AutoZeroKnown = true; }
    // True once AutoZero was read from the instrument or set since the last ClearDatas: only then
    // does SetChangeFlags mark it for writing, so an instrument whose auto-zero was never read does
    // not get the program's default.
    bool AutoZeroKnown() const { return m_AutoZeroKnown; }
    qint16 DemandZero() const { return m_DemandZero; }
    void setDemandZero(qint16 v) { m_DemandZero = v; m_Change_DemandZero = true; }
    qint16 UseUserPassword() const { return m_UseUserPassword; }
    void setUseUserPassword(qint16 v) { m_UseUserPassword = v; m_Change_UseUserPassword = true; }
    QString UserPassword2() const { return m_UserPassword2; }
    void setUserPassword2(const QString &v) { m_UserPassword2 = v; m_Change_UserPassword2 = true; }
    QString SpecType() const { return m_SpecType; }
    void setSpecType(const QString &v) { m_SpecType = v; m_Change_SpecType = true; }
    QString SpecNo() const { return m_SpecNo; }
    void setSpecNo(const QString &v) { m_SpecNo = v; m_Change_SpecNo = true; }
    qint32 FlowLevel() const { return m_FlowLevel; }
    void setFlowLevel(qint32 v) { m_FlowLevel = v; m_Change_FlowLevel = true; }
    qint16 pressOffset() const { return m_pressOffset; }
    void setpressOffset(qint16 v) { m_pressOffset = v; m_Change_pressOffset = true; }

    // ---- Instrument state and exchange results (no change flags) ---------------------------------
    qint32 RomNumber() const { return m_RomNumber; }
    void setRomNumber(qint32 v) { m_RomNumber = v; }
    QString SUM() const { return m_SUM; }
    void setSUM(const QString &v) { m_SUM = v; }
    OleDate SysDate() const { return m_SysDate; }
    void setSysDate(OleDate v) { m_SysDate = v; }
    // Instrument clock minus PC clock at reading, in days (a difference kept as a date value).
    OleDate SysDateOffset() const { return m_SysDateOffset; }
    void setSysDateOffset(OleDate v) { m_SysDateOffset = v; }
    qint16 AnalogValue(int i) const;
    void setAnalogValue(int i, qint16 v);
    float LimitValue(int i) const;
    void setLimitValue(int i, float v);
    qint16 FlowValue() const { return m_FlowValue; }
    void setFlowValue(qint16 v) { m_FlowValue = v; }
    qint16 CommFlags() const { return m_CommFlags; }
    void setCommFlags(qint16 v) { m_CommFlags = v; }
    qint16 ImportFlag() const { return m_ImportFlag; }
    void setImportFlag(qint16 v) { m_ImportFlag = v; }
    QString Key() const { return m_Key; }
    void setKey(const QString &v) { m_Key = v; }
    // Progress text of the running read; the link relays and empties it while it waits.
    QString MessageString() const { return m_MessageString; }
    void setMessageString(const QString &v) { m_MessageString = v; }
    // The command text that made the last read fail ("" when none).
    QString FailLine() const { return m_FailLine; }
    void setFailLine(const QString &v) { m_FailLine = v; }

    // ---- Sensor identity and calibration constants: texts stored exactly as received --------------
    // Generic access by command code, for the decoder and the settings dialog. Groups: C1, C2 (8
    // fields), C8, C5, CB, CC, CA, C3, C4 (4), CW, CV (2), CY, CX, CE, CK, CF, CM, CD, CL (1) with a
    // change flag each; CN (2: CN_ir, CN_o2), OG, VG (2), V2 (7) without.
    // CalibFieldCount: 0 for a code that is no group. The others throw TqError(InvalidCall) for such
    // a code; setCalibFields also when the field count differs. setCalibFields raises the group flag.
    static int CalibFieldCount(const QString &code);
    static bool HasCalibFlag(const QString &code);
    QStringList CalibFields(const QString &code) const;
    void setCalibFields(const QString &code, const QStringList &fields);
    bool Change_Calib(const QString &code) const;        // false for a group without a flag
    void setChange_Calib(const QString &code, bool v); // ignored for a group without a flag

#define TQ_CALIB_TEXT(Name, Group, Field)                                                          \
    QString Name() const { return calibField(Group, Field); }                                      \
    void set##Name(const QString &v) { setCalibField(Group, Field, v); }
#define TQ_CALIB_FLAG(Group)                                                                        \
    bool Change_##Group() const { return m_calibChanged[Group]; }                                  \
    void setChange_##Group(bool v) { m_calibChanged[Group] = v; }

    TQ_CALIB_TEXT(CN_ir, CN, 0) TQ_CALIB_TEXT(CN_o2, CN, 1)
    TQ_CALIB_TEXT(OG_lo, OG, 0) TQ_CALIB_TEXT(OG_hi, OG, 1)
    TQ_CALIB_TEXT(VG_lo, VG, 0) TQ_CALIB_TEXT(VG_hi, VG, 1)
    TQ_CALIB_TEXT(V2_lo_sq, V2, 0) TQ_CALIB_TEXT(V2_lo_th, V2, 1) TQ_CALIB_TEXT(V2_lo_cn, V2, 2)
    TQ_CALIB_TEXT(V2_hi_sq, V2, 3) TQ_CALIB_TEXT(V2_hi_th, V2, 4) TQ_CALIB_TEXT(V2_hi_cn, V2, 5)
    TQ_CALIB_TEXT(V2_co2_cn, V2, 6)

    TQ_CALIB_TEXT(C1_lel_zero_f, C1, 0) TQ_CALIB_TEXT(C1_lel_zero, C1, 1)
    TQ_CALIB_TEXT(C1_lel_span_f, C1, 2) TQ_CALIB_TEXT(C1_lel_span, C1, 3)
    TQ_CALIB_TEXT(C1_vol_zero_f, C1, 4) TQ_CALIB_TEXT(C1_vol_zero, C1, 5)
    TQ_CALIB_TEXT(C1_vol_span_f, C1, 6) TQ_CALIB_TEXT(C1_vol_span, C1, 7) TQ_CALIB_FLAG(C1)
    TQ_CALIB_TEXT(C2_lel_zero_f, C2, 0) TQ_CALIB_TEXT(C2_lel_zero, C2, 1)
    TQ_CALIB_TEXT(C2_lel_span_f, C2, 2) TQ_CALIB_TEXT(C2_lel_span, C2, 3)
    TQ_CALIB_TEXT(C2_vol_zero_f, C2, 4) TQ_CALIB_TEXT(C2_vol_zero, C2, 5)
    TQ_CALIB_TEXT(C2_vol_span_f, C2, 6) TQ_CALIB_TEXT(C2_vol_span, C2, 7) TQ_CALIB_FLAG(C2)
    TQ_CALIB_TEXT(C8_zero_f, C8, 0) TQ_CALIB_TEXT(C8_zero, C8, 1)
    TQ_CALIB_TEXT(C8_span_f, C8, 2) TQ_CALIB_TEXT(C8_span, C8, 3) TQ_CALIB_FLAG(C8)
    TQ_CALIB_TEXT(CW_sq, CW, 0) TQ_CALIB_TEXT(CW_th, CW, 1) TQ_CALIB_FLAG(CW)
    TQ_CALIB_TEXT(CY_span, CY, 0) TQ_CALIB_FLAG(CY)
    TQ_CALIB_TEXT(CV_sq, CV, 0) TQ_CALIB_TEXT(CV_th, CV, 1) TQ_CALIB_FLAG(CV)
    TQ_CALIB_TEXT(CX_span, CX, 0) TQ_CALIB_FLAG(CX)
    TQ_CALIB_TEXT(CB_lel_sq, CB, 0) TQ_CALIB_TEXT(CB_lel_th, CB, 1)
    TQ_CALIB_TEXT(CB_vol_sq, CB, 2) TQ_CALIB_TEXT(CB_vol_th, CB, 3) TQ_CALIB_FLAG(CB)
    TQ_CALIB_TEXT(CE_span, CE, 0) TQ_CALIB_FLAG(CE)
    TQ_CALIB_TEXT(CK_span, CK, 0) TQ_CALIB_FLAG(CK)
    TQ_CALIB_TEXT(CC_lel_sq, CC, 0) TQ_CALIB_TEXT(CC_lel_th, CC, 1)
    TQ_CALIB_TEXT(CC_vol_sq, CC, 2) TQ_CALIB_TEXT(CC_vol_th, CC, 3) TQ_CALIB_FLAG(CC)
    TQ_CALIB_TEXT(CF_span, CF, 0) TQ_CALIB_FLAG(CF)
    TQ_CALIB_TEXT(CM_span, CM, 0) TQ_CALIB_FLAG(CM)
    TQ_CALIB_TEXT(CA_lel_sq, CA, 0) TQ_CALIB_TEXT(CA_lel_th, CA, 1)
    TQ_CALIB_TEXT(CA_vol_sq, CA, 2) TQ_CALIB_TEXT(CA_vol_th, CA, 3) TQ_CALIB_FLAG(CA)
    TQ_CALIB_TEXT(CD_span, CD, 0) TQ_CALIB_FLAG(CD)
    TQ_CALIB_TEXT(CL_span, CL, 0) TQ_CALIB_FLAG(CL)
    TQ_CALIB_TEXT(C3_lel_sq, C3, 0) TQ_CALIB_TEXT(C3_lel_th, C3, 1)
    TQ_CALIB_TEXT(C3_vol_sq, C3, 2) TQ_CALIB_TEXT(C3_vol_th, C3, 3) TQ_CALIB_FLAG(C3)
    TQ_CALIB_TEXT(C4_lel_sq, C4, 0) TQ_CALIB_TEXT(C4_lel_th, C4, 1)
    TQ_CALIB_TEXT(C4_vol_sq, C4, 2) TQ_CALIB_TEXT(C4_vol_th, C4, 3) TQ_CALIB_FLAG(C4)
    TQ_CALIB_TEXT(C5_lel_zero_f, C5, 0) TQ_CALIB_TEXT(C5_lel_zero, C5, 1)
    TQ_CALIB_TEXT(C5_vol_zero_f, C5, 2) TQ_CALIB_TEXT(C5_vol_zero, C5, 3) TQ_CALIB_FLAG(C5)
#undef TQ_CALIB_TEXT
#undef TQ_CALIB_FLAG

    // ---- Per-channel gas data (channels 0..4; see the index rules above) --------------------------
    QString GasName(int i) const;
    void setGasName(int i, const QString &v);
    float GasFullScale(int i) const;
    void setGasFullScale(int i, float v);
    float GasDesit(int i) const; // resolution
    void setGasDesit(int i, float v);
    qint16 GasPoint(int i) const; // decimal places
    void setGasPoint(int i, qint16 v);
    QString GasUnit(int i) const;
    void setGasUnit(int i, const QString &v);
    bool GasEnabled(int i) const;
    void setGasEnabled(int i, bool v);
    // Levels: index 0..5, anything else throws TqError(SubscriptOutOfRange).
    float Warning(int i) const;
    void setWarning(int i, float v);
    float Alarm(int i) const;
    void setAlarm(int i, float v);
    float Stel(int i) const;
    void setStel(int i, float v);
    float Twa(int i) const;
    void setTwa(int i, float v);
    // True once the channel's STEL (TWA) level was read or set since the last ClearDatas; a level
    // write goes out only when every channel's value is known.
    bool StelKnown(int i) const;
    bool TwaKnown(int i) const;
    OleDate CalibDate(int i) const;
    void setCalibDate(int i, OleDate v);
    float CalibBefore(int i) const;
    void setCalibBefore(int i, float v);
    float CalibAfter(int i) const;
    void setCalibAfter(int i, float v);
    float AutoCalib(int i) const;
    void setAutoCalib(int i, float v);
    qint16 Zero(int i) const;
    void setZero(int i, qint16 v);
    qint16 OverScale(int i) const;
    void setOverScale(int i, qint16 v);
    float Ratio(int i) const;
    void setRatio(int i, float v);
    float LogMax(int i) const;
    void setLogMax(int i, float v);
    float LogMin(int i) const;
    void setLogMin(int i, float v);
    float LogAvr(int i) const;
    void setLogAvr(int i, float v);
    OleDate LogMaxDate(int i) const;
    void setLogMaxDate(int i, OleDate v);
    OleDate LogMinDate(int i) const;
    void setLogMinDate(int i, OleDate v);

    // The channel's gas record as written on the wire (a disabled channel gives the no-sensor
    // record), and a record stored through the setters in the order name, enabled, full scale,
    // resolution, points, unit. An index outside 0..4 gives the no-sensor record / does nothing.
    GasRecord GasRecordOf(int i) const;
    void ApplyGasRecord(int i, const GasRecord &record);

    // ---- "LS" table: entries 0..1; every setter raises Change_LSData(entry) ------------------------
    qint16 LS_No(int e) const;
    void setLS_No(int e, qint16 v);
    QString LS_Name(int e) const;
    void setLS_Name(int e, const QString &v);
    float LS_FullScale(int e) const;
    void setLS_FullScale(int e, float v);
    float LS_Digit(int e) const;
    void setLS_Digit(int e, float v);
    qint16 LS_Point(int e) const;
    void setLS_Point(int e, qint16 v);
    QString LS_Unit(int e) const;
    void setLS_Unit(int e, const QString &v);
    qint32 LS_elem_vol(int e) const;
    void setLS_elem_vol(int e, qint32 v);
    float LS_Ratio(int e) const;
    void setLS_Ratio(int e, float v);
    double LS_Linear1_a(int e) const;
    void setLS_Linear1_a(int e, double v);
    double LS_Linear1_b(int e) const;
    void setLS_Linear1_b(int e, double v);
    double LS_Linear1_c(int e) const;
    void setLS_Linear1_c(int e, double v);
    double LS_Linear1_d(int e) const;
    void setLS_Linear1_d(int e, double v);
    double LS_Linear2_a(int e) const;
    void setLS_Linear2_a(int e, double v);
    double LS_Linear2_b(int e) const;
    void setLS_Linear2_b(int e, double v);
    double LS_Linear2_c(int e) const;
    void setLS_Linear2_c(int e, double v);
    double LS_Linear2_d(int e) const;
    void setLS_Linear2_d(int e, double v);
    // The wire fields of an entry (no linear coefficients), and an entry stored through the setters.
    GasTableEntry LSEntry(int e) const;
    void ApplyLSEntry(int e, const GasTableEntry &entry);

    // ---- "LI" table: entries 0..30, no change flag ---------------------------------------------------
    QString LI_Name(int e) const;
    void setLI_Name(int e, const QString &v);
    float LI_FullScale(int e) const;
    void setLI_FullScale(int e, float v);
    float LI_Digit(int e) const;
    void setLI_Digit(int e, float v);
    qint16 LI_Point(int e) const;
    void setLI_Point(int e, qint16 v);
    QString LI_Unit(int e) const;
    void setLI_Unit(int e, const QString &v);
    qint16 LI_elem_vol(int e) const;
    void setLI_elem_vol(int e, qint16 v);
    float LI_Ratio(int e) const;
    void setLI_Ratio(int e, float v);
    double LI_Linear1_a(int e) const;
    void setLI_Linear1_a(int e, double v);
    double LI_Linear1_b(int e) const;
    void setLI_Linear1_b(int e, double v);
    double LI_Linear1_c(int e) const;
    void setLI_Linear1_c(int e, double v);
    double LI_Linear1_d(int e) const;
    void setLI_Linear1_d(int e, double v);
    double LI_Linear2_a(int e) const;
    void setLI_Linear2_a(int e, double v);
    double LI_Linear2_b(int e) const;
    void setLI_Linear2_b(int e, double v);
    double LI_Linear2_c(int e) const;
    void setLI_Linear2_c(int e, double v);
    double LI_Linear2_d(int e) const;
    void setLI_Linear2_d(int e, double v);
    // The wire fields of an entry; the element value is cut to 16 bits on storing.
    GasTableEntry LIEntry(int e) const;
    void ApplyLIEntry(int e, const GasTableEntry &entry);

    // ---- Change flags ---------------------------------------------------------------------------
    bool Change_UserID() const { return m_Change_UserID; }
    void setChange_UserID(bool v) { m_Change_UserID = v; }
    bool Change_StationID() const { return m_Change_StationID; }
    void setChange_StationID(bool v) { m_Change_StationID = v; }
    bool Change_SerialNo() const { return m_Change_SerialNo; }
    void setChange_SerialNo(bool v) { m_Change_SerialNo = v; }
    bool Change_DummySerial() const { return m_Change_DummySerial; }
    void setChange_DummySerial(bool v) { m_Change_DummySerial = v; }
    bool Change_HCMode() const { return m_Change_HCMode; }
    void setChange_HCMode(bool v) { m_Change_HCMode = v; }
    bool Change_AlarmMode() const { return m_Change_AlarmMode; }
    void setChange_AlarmMode(bool v) { m_Change_AlarmMode = v; }
    bool Change_Interval() const { return m_Change_Interval; }
    void setChange_Interval(bool v) { m_Change_Interval = v; }
    bool Change_DispCalLimit() const { return m_Change_DispCalLimit; }
    void setChange_DispCalLimit(bool v) { m_Change_DispCalLimit = v; }
    bool Change_CalLimit() const { return m_Change_CalLimit; }
    void setChange_CalLimit(bool v) { m_Change_CalLimit = v; }
    bool Change_CalCheck() const { return m_Change_CalCheck; }
    void setChange_CalCheck(bool v) { m_Change_CalCheck = v; }
    bool Change_Confirmation() const { return m_Change_Confirmation; }
    void setChange_Confirmation(bool v) { m_Change_Confirmation = v; }
    bool Change_LogOverWrite() const { return m_Change_LogOverWrite; }
    void setChange_LogOverWrite(bool v) { m_Change_LogOverWrite = v; }
    bool Change_LcdBackLight() const { return m_Change_LcdBackLight; }
    void setChange_LcdBackLight(bool v) { m_Change_LcdBackLight = v; }
    bool Change_autoBackLight() const { return m_Change_autoBackLight; }
    void setChange_autoBackLight(bool v) { m_Change_autoBackLight = v; }
    bool Change_AlarmOnOff() const { return m_Change_AlarmOnOff; }
    void setChange_AlarmOnOff(bool v) { m_Change_AlarmOnOff = v; }
    bool Change_StelTwaOnOff() const { return m_Change_StelTwaOnOff; }
    void setChange_StelTwaOnOff(bool v) { m_Change_StelTwaOnOff = v; }
    bool Change_BumpTime() const { return m_Change_BumpTime; }
    void setChange_BumpTime(bool v) { m_Change_BumpTime = v; }
    bool Change_BumpThreshold() const { return m_Change_BumpThreshold; }
    void setChange_BumpThreshold(bool v) { m_Change_BumpThreshold = v; }
    bool Change_BumpFailAfter() const { return m_Change_BumpFailAfter; }
    void setChange_BumpFailAfter(bool v) { m_Change_BumpFailAfter = v; }
    bool Change_BumpFailCalTime() const { return m_Change_BumpFailCalTime; }
    void setChange_BumpFailCalTime(bool v) { m_Change_BumpFailCalTime = v; }
    bool Change_LcBhMode() const { return m_Change_LcBhMode; }
    void setChange_LcBhMode(bool v) { m_Change_LcBhMode = v; }
    bool Change_BhTime() const { return m_Change_BhTime; }
    void setChange_BhTime(bool v) { m_Change_BhTime = v; }
    bool Change_LcBuzzer() const { return m_Change_LcBuzzer; }
    void setChange_LcBuzzer(bool v) { m_Change_LcBuzzer = v; }
    bool Change_AlarmO2() const { return m_Change_AlarmO2; }
    void setChange_AlarmO2(bool v) { m_Change_AlarmO2 = v; }
    bool Change_AutoZero() const { return m_Change_AutoZero; }
    void setChange_AutoZero(bool v) { m_Change_AutoZero = v; }
    bool Change_DemandZero() const { return m_Change_DemandZero; }
    void setChange_DemandZero(bool v) { m_Change_DemandZero = v; }
    bool Change_UseUserPassword() const { return m_Change_UseUserPassword; }
    void setChange_UseUserPassword(bool v) { m_Change_UseUserPassword = v; }
    bool Change_UserPassword2() const { return m_Change_UserPassword2; }
    void setChange_UserPassword2(bool v) { m_Change_UserPassword2 = v; }
    bool Change_SpecType() const { return m_Change_SpecType; }
    void setChange_SpecType(bool v) { m_Change_SpecType = v; }
    bool Change_SpecNo() const { return m_Change_SpecNo; }
    void setChange_SpecNo(bool v) { m_Change_SpecNo = v; }
    bool Change_FlowLevel() const { return m_Change_FlowLevel; }
    void setChange_FlowLevel(bool v) { m_Change_FlowLevel = v; }
    bool Change_pressOffset() const { return m_Change_pressOffset; }
    void setChange_pressOffset(bool v) { m_Change_pressOffset = v; }
    // Indexed flags follow the index rules of their properties.
    bool Change_StationList(int i) const;
    void setChange_StationList(int i, bool v);
    bool Change_LSData(int e) const; // 0..1, else TqError(SubscriptOutOfRange)
    void setChange_LSData(int e, bool v);
    bool Change_GasEnable(int i) const;
    void setChange_GasEnable(int i, bool v);
    bool Change_GasPoint(int i) const;
    void setChange_GasPoint(int i, bool v);
    bool Change_Warn(int i) const; // 0..5, else TqError(SubscriptOutOfRange)
    void setChange_Warn(int i, bool v);
    bool Change_Alarm(int i) const; // 0..5
    void setChange_Alarm(int i, bool v);
    bool Change_Stel(int i) const; // 0..5
    void setChange_Stel(int i, bool v);
    bool Change_Twa(int i) const; // 0..5
    void setChange_Twa(int i, bool v);
    bool Change_AutoCal(int i) const;
    void setChange_AutoCal(int i, bool v);
    bool Change_Zero(int i) const;
    void setChange_Zero(int i, bool v);
    bool Change_OverScale(int i) const;
    void setChange_OverScale(int i, bool v);
    bool Change_Ratio(int i) const;
    void setChange_Ratio(int i, bool v);

    // Sets a fixed set of flags at once: `identity` to the identity and station flags, `settings`
    // to the settings groups the write sequence and the settings file carry. Not touched: HCMode,
    // StelTwaOnOff, the bump and backlight-mode flags, FlowLevel, C8, CW, CY, CV, CX, Stel, Twa.
    // Change_AutoZero is raised only when AutoZeroKnown().
    void SetChangeFlags(bool settings, bool identity);
    // SetChangeFlags(false, false): the flags above that it does not touch keep their state.
    void ClearChangeFlags() { SetChangeFlags(false, false); }
    // Back to "nothing read": the defaults of a fresh model, every channel without a sensor, the
    // flags of SetChangeFlags cleared. Confirmation, SpecNo, FlowLevel, pressOffset, FlowValue,
    // ImportFlag, FailLine, SUM, AnalogValue, LimitValue, the calibration texts, the gas tables and
    // the log values keep what they had, and so do the flags that ClearChangeFlags leaves alone.
    void ClearDatas();

    // Every value and flag the same (floats compared as numbers, so a NaN differs from itself).
    friend bool operator==(const clsInstrument &, const clsInstrument &) = default;

    // clang-format on
private:
    enum CalibGroup {
        C1,
        C2,
        C8,
        CW,
        CY,
        CV,
        CX,
        CB,
        CE,
        CK,
        CC,
        CF,
        CM,
        CA,
        CD,
        CL,
        C3,
        C4,
        C5,
        CN,
        OG,
        VG,
        V2,
        CalibGroupCount
    };
    static constexpr int CalibMaxFields = 8;
    static int calibGroupIndex(const QString &code); // -1 when no group
    QString calibField(CalibGroup group, int field) const
    {
        return m_calib[group][field];
    }
    void setCalibField(CalibGroup group, int field, const QString &v)
    {
        m_calib[group][field] = v;
        m_calibChanged[group] = true;
    }

    struct LSData
    {
        qint16 No = 0;
        QString Name;
        float FullScale = 0, Digit = 0;
        qint16 Point = 0;
        QString Unit;
        qint32 elem_vol = 0;
        float Ratio = 0;
        double Linear1_a = 0, Linear1_b = 0, Linear1_c = 0, Linear1_d = 0;
        double Linear2_a = 0, Linear2_b = 0, Linear2_c = 0, Linear2_d = 0;
        friend bool operator==(const LSData &, const LSData &) = default;
    };
    struct LIData
    {
        QString Name;
        float FullScale = 0, Digit = 0;
        qint16 Point = 0;
        QString Unit;
        qint16 elem_vol = 0;
        float Ratio = 0;
        double Linear1_a = 0, Linear1_b = 0, Linear1_c = 0, Linear1_d = 0;
        double Linear2_a = 0, Linear2_b = 0, Linear2_c = 0, Linear2_d = 0;
        friend bool operator==(const LIData &, const LIData &) = default;
    };
    LSData &lsEntry(int e);
    const LSData &lsEntry(int e) const;
    LIData &liEntry(int e);
    const LIData &liEntry(int e) const;

    template <typename T> using PerChannel = std::array<T, LevelSlots>;

    // Identity
    QString m_UserID, m_StationID, m_SerialNo, m_DummySerial;
    std::array<QString, Stations + 1> m_StationList; // slot 128 exists but is never reachable
    std::array<bool, Stations + 1> m_Change_StationList{};

    // Configuration
    qint16 m_HcMode = 0, m_AlarmMode = 0, m_Intervals = 0, m_DispCalLimit = 0, m_CalLimit = 1, m_CalCheck = 0;
    qint16 m_Confirmation = 0, m_LogOverWrite = 0, m_LcdBackLight = 1, m_autoBackLight = 1, m_AlarmOnOff = 1;
    qint16 m_StelTwaOnOff = 1, m_BumpTime = 2, m_BumpThreshold = 1, m_BumpFailCalTime = 0,
           m_BumpFailAfter = 1;
    qint16 m_LcBhMode = 0, m_BhTime = 0, m_LcBuzzer = 0, m_AlarmO2 = 1, m_AutoZero = 0, m_DemandZero = 0;
    qint16 m_UseUserPassword = 0, m_pressOffset = 0;
    QString m_UserPassword2, m_SpecType, m_SpecNo;
    qint32 m_FlowLevel = 0;

    // State
    qint32 m_RomNumber = 0;
    QString m_SUM;
    OleDate m_SysDate, m_SysDateOffset;
    std::array<qint16, AnalogValues> m_AnalogValue{};
    std::array<float, LimitValues> m_LimitValue{};
    qint16 m_FlowValue = 0, m_CommFlags = 0, m_ImportFlag = 0;
    QString m_Key, m_MessageString, m_FailLine;

    // Calibration texts
    std::array<std::array<QString, CalibMaxFields>, CalibGroupCount> m_calib;
    std::array<bool, CalibGroupCount> m_calibChanged{};

    // Channels
    PerChannel<QString> m_GasName, m_GasUnit;
    PerChannel<float> m_GasFullScale{}, m_GasDesit{}, m_Warning{}, m_Alarm{}, m_Stel{}, m_Twa{};
    PerChannel<float> m_CalibBefore{}, m_CalibAfter{}, m_AutoCalib{}, m_Ratio{}, m_LogMax{}, m_LogMin{},
        m_LogAvr{};
    PerChannel<qint16> m_GasPoint{}, m_Zero{}, m_OverScale{};
    PerChannel<bool> m_GasEnabled{};
    PerChannel<OleDate> m_CalibDate, m_LogMaxDate, m_LogMinDate;
    PerChannel<bool> m_Change_GasEnable{}, m_Change_GasPoint{}, m_Change_Warn{}, m_Change_Alarm{},
        m_Change_Stel{}, m_Change_Twa{}, m_Change_AutoCal{}, m_Change_Zero{}, m_Change_OverScale{},
        m_Change_Ratio{};

    // Gas tables
    std::array<LSData, LSEntries> m_LS;
    std::array<bool, LSEntries> m_Change_LSData{};
    std::array<LIData, LIEntries> m_LI;

    // Scalar flags
    bool m_Change_UserID = false, m_Change_StationID = false, m_Change_SerialNo = false;
    bool m_Change_DummySerial = false, m_Change_HCMode = false, m_Change_AlarmMode = false;
    bool m_Change_Interval = false, m_Change_DispCalLimit = false, m_Change_CalLimit = false;
    bool m_Change_CalCheck = false, m_Change_Confirmation = false, m_Change_LogOverWrite = false;
    bool m_Change_LcdBackLight = false, m_Change_autoBackLight = false, m_Change_AlarmOnOff = false;
    bool m_Change_StelTwaOnOff = false, m_Change_BumpTime = false, m_Change_BumpThreshold = false;
    bool m_Change_BumpFailAfter = false, m_Change_BumpFailCalTime = false, m_Change_LcBhMode = false;
    bool m_Change_BhTime = false, m_Change_LcBuzzer = false, m_Change_AlarmO2 = false;
    bool m_Change_AutoZero = false, m_Change_DemandZero = false, m_Change_UseUserPassword = false;
    bool m_Change_UserPassword2 = false, m_Change_SpecType = false, m_Change_SpecNo = false;
    bool m_Change_FlowLevel = false, m_Change_pressOffset = false;

    // Values read or set since ClearDatas (see AutoZeroKnown, StelKnown, TwaKnown).
    bool m_AutoZeroKnown = false;
    PerChannel<bool> m_StelKnown{}, m_TwaKnown{};
    std::array<bool, 4> m_IdentityKnown{};
    std::array<bool, Stations> m_StationKnown{};
};
