/*
 * Implements the settings model's identity, configuration and change-flag handling. Each public
 * setter stores its value and raises the flag that marks it for writing; identity and station
 * setters also record the value as known. ClearDatas instead stores defaults directly and ends by
 * clearing the flags, so a fresh or cleared model has nothing to write. SetChangeFlags raises or
 * drops whole groups at once, settings and identity separately. Indexed accessors either ignore an
 * out-of-range index or throw TqError, depending on the member.
 */
#include "model/clsInstrument.h"

#include "app/TextFilters.h"
#include "app/TqError.h"
#include "protocol/FieldCodec.h"

// Identity, configuration, state, the change-flag sets and ClearDatas. The per-channel data and
// gas tables are in clsInstrumentChannels.cpp, the calibration texts in clsInstrumentCalibration.cpp.

namespace {

// Kinds of the shared dash placeholder: 0 and 1 give 16 dashes, 2 and 3 give 20.
enum IdentityKind { UserIDKind = 0, StationIDKind = 1, SerialNoKind = 2, DummySerialKind = 3 };

// Valid station indexes are 0..Stations-1.
bool isStation(int i)
{
    return i >= 0 && i < clsInstrument::Stations;
}

// Throws rather than returning. AnalogValue(10) with AnalogValues of 10 fails with "AnalogValue
// index 10 outside 0..9".
void checkIndex(int i, int count, const char *what)
{
    if (i < 0 || i >= count)
        throw TqError(
            TqError::SubscriptOutOfRange,
            QStringLiteral("%1 index %2 outside 0..%3").arg(QLatin1String(what)).arg(i).arg(count - 1));
}

} // namespace

clsInstrument::clsInstrument()
{
    // A new model starts from the same defaults and clear flags as after ClearDatas.
    ClearDatas();
}

// ---- Identity ------------------------------------------------------------------------------------

void clsInstrument::setUserID(const QString &v)
{
    // The text is stored after DashPlaceholder; the flag rises even when the stored text is
    // unchanged.
    m_UserID = DashPlaceholder(v, UserIDKind);
    m_Change_UserID = true;
    m_IdentityKnown[static_cast<size_t>(Identity::UserID)] = true;
}

void clsInstrument::setStationID(const QString &v)
{
    m_StationID = DashPlaceholder(v, StationIDKind);
    m_Change_StationID = true;
    m_IdentityKnown[static_cast<size_t>(Identity::StationID)] = true;
}

void clsInstrument::setSerialNo(const QString &v)
{
    m_SerialNo = DashPlaceholder(v, SerialNoKind);
    m_Change_SerialNo = true;
    m_IdentityKnown[static_cast<size_t>(Identity::SerialNo)] = true;
}

void clsInstrument::setDummySerial(const QString &v)
{
    m_DummySerial = DashPlaceholder(v, DummySerialKind);
    m_Change_DummySerial = true;
    m_IdentityKnown[static_cast<size_t>(Identity::DummySerial)] = true;
}

QString clsInstrument::StationList(int i) const
{
    // An index out of range gives an empty string, not an error.
    return isStation(i) ? m_StationList[i] : QString();
}

void clsInstrument::setStationList(int i, const QString &v)
{
    // An out-of-range index is ignored: nothing is stored, and no flag or known mark is set.
    if (!isStation(i))
        return;
    m_StationList[i] = v;
    m_Change_StationList[i] = true;
    m_StationKnown[static_cast<size_t>(i)] = true;
}

bool clsInstrument::StationKnown(int i) const
{
    return isStation(i) && m_StationKnown[static_cast<size_t>(i)];
}

bool clsInstrument::Change_StationList(int i) const
{
    return isStation(i) && m_Change_StationList[i];
}

void clsInstrument::setChange_StationList(int i, bool v)
{
    if (isStation(i))
        m_Change_StationList[i] = v;
}

// ---- Configuration and state -----------------------------------------------------------------------

void clsInstrument::setIntervals(qint16 v)
{
    // The grid re-stores the shown value on every edit; only a real change is worth a write.
    if (v != m_Intervals)
        m_Change_Interval = true;
    m_Intervals = v;
}

qint16 clsInstrument::AnalogValue(int i) const
{
    checkIndex(i, AnalogValues, "AnalogValue");
    return m_AnalogValue[i];
}

void clsInstrument::setAnalogValue(int i, qint16 v)
{
    checkIndex(i, AnalogValues, "AnalogValue");
    m_AnalogValue[i] = v;
}

float clsInstrument::LimitValue(int i) const
{
    checkIndex(i, LimitValues, "LimitValue");
    return m_LimitValue[i];
}

void clsInstrument::setLimitValue(int i, float v)
{
    checkIndex(i, LimitValues, "LimitValue");
    m_LimitValue[i] = v;
}

// ---- Flag sets ---------------------------------------------------------------------------------------

void clsInstrument::SetChangeFlags(bool settings, bool identity)
{
    m_Change_UserID = identity;
    m_Change_StationID = identity;
    m_Change_SerialNo = identity;
    m_Change_DummySerial = identity;
    for (int i = 0; i < Stations; ++i)
        m_Change_StationList[i] = identity;

    // Only these calibration groups follow `settings`; groups not listed keep their flags.
    for (const CalibGroup g : {C1, C2, CB, CE, CK, CC, CF, CM, CA, CD, CL, C3, C4, C5})
        m_calibChanged[g] = settings;
    m_Change_SpecNo = settings;
    m_Change_AlarmMode = settings;
    m_Change_Interval = settings;
    m_Change_pressOffset = settings;
    m_Change_DispCalLimit = settings;
    m_Change_CalCheck = settings;
    m_Change_CalLimit = settings;
    m_Change_Confirmation = settings;
    m_Change_LogOverWrite = settings;
    m_Change_LcdBackLight = settings;
    m_Change_autoBackLight = settings;
    m_Change_AlarmOnOff = settings;
    m_Change_LSData[0] = settings;
    m_Change_LSData[1] = settings;
    m_Change_AlarmO2 = settings;
    m_Change_SpecType = settings;
    // AutoZero is flagged only while m_AutoZeroKnown is set, so a model that never learned its
    // value does not write it.
    m_Change_AutoZero = settings && m_AutoZeroKnown;
    m_Change_DemandZero = settings;
    m_Change_UseUserPassword = settings;
    m_Change_UserPassword2 = settings;
    for (int i = 0; i < Channels; ++i) {
        m_Change_GasEnable[i] = settings;
        m_Change_GasPoint[i] = settings;
        m_Change_AutoCal[i] = settings;
        m_Change_Ratio[i] = settings;
        m_Change_Warn[i] = settings;
        m_Change_Alarm[i] = settings;
        m_Change_Zero[i] = settings;
        m_Change_OverScale[i] = settings;
    }
}

void clsInstrument::ClearDatas()
{
    // Values are stored directly: clearing is not a change to be written. Step 8 goes through the
    // setters like a read of an empty gas answer, and the last step drops the flags it raised.
    m_Key.clear();
    m_MessageString.clear();
    m_CommFlags = 0;

    // Identity texts start as runs of dashes of the lengths set for each kind.
    m_UserID = QString(UserIDDashes, QLatin1Char('-'));
    m_StationID = QString(StationIDDashes, QLatin1Char('-'));
    m_SerialNo = QString(SerialNoDashes, QLatin1Char('-'));
    m_DummySerial = QString(DummySerialDashes, QLatin1Char('-'));

    m_RomNumber = 0;
    m_SysDate = OleDate(0);
    m_SysDateOffset = OleDate(0);

    m_HcMode = 0;
    m_AlarmMode = 0;
    m_Intervals = 0;
    m_DispCalLimit = 0;
    m_CalLimit = 1;
    m_LcdBackLight = 1;
    m_AlarmO2 = 1;
    m_CalCheck = 0;
    m_LogOverWrite = 0;
    m_AutoZero = 0;
    m_AutoZeroKnown = false;
    // Dropping the known marks makes identity and stations count as not yet read.
    m_IdentityKnown.fill(false);
    m_StationKnown.fill(false);
    m_DemandZero = 0;
    m_UseUserPassword = 0;
    m_UserPassword2 = QStringLiteral("8261");
    m_BumpTime = 2;
    m_autoBackLight = 1;
    m_AlarmOnOff = 1;
    m_StelTwaOnOff = 1;
    m_BumpThreshold = 1;
    m_BumpFailAfter = 1;
    m_BumpFailCalTime = 0;
    m_LcBhMode = 0;
    m_BhTime = 0;
    m_LcBuzzer = 0;

    for (int i = 0; i < Stations; ++i)
        m_StationList[i] = QString(StationIDDashes, QLatin1Char('-'));
    // StationID takes the first station's placeholder, the same dash text.
    m_StationID = m_StationList[0];

    m_SpecType = QStringLiteral("0");

    for (int i = 0; i < Channels; ++i) {
        m_GasName[i].clear();
        m_AutoCalib[i] = FieldCodec::NoValue;
        m_GasDesit[i] = 0;
        m_GasEnabled[i] = false;
        m_GasPoint[i] = 0;
        m_Alarm[i] = m_Stel[i] = m_Twa[i] = m_Warning[i] = FieldCodec::NoValue;
        m_StelKnown[i] = m_TwaKnown[i] = false;
        m_CalibAfter[i] = m_CalibBefore[i] = FieldCodec::NoValue;
        m_CalibDate[i] = OleDate(FieldCodec::NoValue);
        m_Ratio[i] = FieldCodec::NoValue;
        m_Zero[i] = 0;
        m_OverScale[i] = 0;
    }
    // Must stay before ClearChangeFlags; moved after it, the flags this loop raises would remain
    // set.
    for (int i = 0; i < Channels; ++i)
        ApplyGasRecord(i, GasRecord::noSensor());

    ClearChangeFlags();
}
