/*
 * Holds each channel's gas settings, the alarm levels and the LS and LI gas tables of an
 * instrument, each behind getters and setters. A bad channel index is tolerated: the getter
 * returns an empty or zero value and the setter does nothing. A bad level slot or table entry
 * index throws SubscriptOutOfRange through checkIndex. Some setters also raise a Change_ mark for
 * their index, which stays set until the matching setChange_ call clears it. GasRecordOf,
 * ApplyGasRecord and the LSEntry and LIEntry pairs convert between the stored fields and the
 * record types that FieldCodec reads and writes.
 */
#include "model/clsInstrument.h"

#include "app/TqError.h"

// Per-channel gas data, the gas records and the "LS" / "LI" gas tables.

namespace {

// Shared by every channel accessor; when it is false, getters fall back to a default value and
// setters return without writing or marking.
bool isChannel(int i)
{
    return i >= 0 && i < clsInstrument::Channels;
}

// Throws instead of clamping. The message names the accessor and the valid range, e.g. Warning
// with index 6 and 6 slots gives "Warning index 6 outside 0..5".
void checkIndex(int i, int count, const char *what)
{
    if (i < 0 || i >= count)
        throw TqError(
            TqError::SubscriptOutOfRange,
            QStringLiteral("%1 index %2 outside 0..%3").arg(QLatin1String(what)).arg(i).arg(count - 1));
}

} // namespace

// ---- Channels 0..4: other indexes are ignored ---------------------------------------------------

QString clsInstrument::GasName(int i) const
{
    // An out-of-range channel reads as an empty name, the same as a channel whose name is empty.
    return isChannel(i) ? m_GasName[i] : QString();
}

void clsInstrument::setGasName(int i, const QString &v)
{
    if (!isChannel(i))
        return;
    // The name, full scale, resolution, unit, calibration and log values have no change mark; only
    // the point, enable, auto calibration, zero, over-scale and ratio setters mark their channel.
    m_GasName[i] = v;
}

float clsInstrument::GasFullScale(int i) const
{
    return isChannel(i) ? m_GasFullScale[i] : 0.0f;
}

void clsInstrument::setGasFullScale(int i, float v)
{
    if (!isChannel(i))
        return;
    m_GasFullScale[i] = v;
}

float clsInstrument::GasDesit(int i) const
{
    return isChannel(i) ? m_GasDesit[i] : 0.0f;
}

void clsInstrument::setGasDesit(int i, float v)
{
    if (!isChannel(i))
        return;
    m_GasDesit[i] = v;
}

qint16 clsInstrument::GasPoint(int i) const
{
    return isChannel(i) ? m_GasPoint[i] : qint16(0);
}

void clsInstrument::setGasPoint(int i, qint16 v)
{
    if (!isChannel(i))
        return;
    m_GasPoint[i] = v;
    // The mark is raised even when v equals the stored value, so every assignment counts as an
    // edit.
    m_Change_GasPoint[i] = true;
}

QString clsInstrument::GasUnit(int i) const
{
    return isChannel(i) ? m_GasUnit[i] : QString();
}

void clsInstrument::setGasUnit(int i, const QString &v)
{
    if (!isChannel(i))
        return;
    m_GasUnit[i] = v;
}

bool clsInstrument::GasEnabled(int i) const
{
    return isChannel(i) ? m_GasEnabled[i] : false;
}

void clsInstrument::setGasEnabled(int i, bool v)
{
    if (!isChannel(i))
        return;
    m_GasEnabled[i] = v;
    // ApplyGasRecord calls this for every record it applies, so applying a record always marks the
    // enable state, even an unchanged one.
    m_Change_GasEnable[i] = true;
}

OleDate clsInstrument::CalibDate(int i) const
{
    return isChannel(i) ? m_CalibDate[i] : OleDate();
}

void clsInstrument::setCalibDate(int i, OleDate v)
{
    if (!isChannel(i))
        return;
    m_CalibDate[i] = v;
}

float clsInstrument::CalibBefore(int i) const
{
    return isChannel(i) ? m_CalibBefore[i] : 0.0f;
}

void clsInstrument::setCalibBefore(int i, float v)
{
    if (!isChannel(i))
        return;
    m_CalibBefore[i] = v;
}

float clsInstrument::CalibAfter(int i) const
{
    return isChannel(i) ? m_CalibAfter[i] : 0.0f;
}

void clsInstrument::setCalibAfter(int i, float v)
{
    if (!isChannel(i))
        return;
    m_CalibAfter[i] = v;
}

float clsInstrument::AutoCalib(int i) const
{
    return isChannel(i) ? m_AutoCalib[i] : 0.0f;
}

void clsInstrument::setAutoCalib(int i, float v)
{
    if (!isChannel(i))
        return;
    m_AutoCalib[i] = v;
    // Marks the auto calibration value for this channel only; the other channels keep their marks.
    m_Change_AutoCal[i] = true;
}

qint16 clsInstrument::Zero(int i) const
{
    return isChannel(i) ? m_Zero[i] : qint16(0);
}

void clsInstrument::setZero(int i, qint16 v)
{
    if (!isChannel(i))
        return;
    m_Zero[i] = v;
    // Like the other marked setters, the value and its mark are written together, so a mark is
    // never seen without the value it covers.
    m_Change_Zero[i] = true;
}

qint16 clsInstrument::OverScale(int i) const
{
    return isChannel(i) ? m_OverScale[i] : qint16(0);
}

void clsInstrument::setOverScale(int i, qint16 v)
{
    if (!isChannel(i))
        return;
    m_OverScale[i] = v;
    // Raises the over-scale mark for this channel even if v is the same value.
    m_Change_OverScale[i] = true;
}

float clsInstrument::Ratio(int i) const
{
    return isChannel(i) ? m_Ratio[i] : 0.0f;
}

void clsInstrument::setRatio(int i, float v)
{
    if (!isChannel(i))
        return;
    m_Ratio[i] = v;
    // Raises the ratio mark; setChange_Ratio is the only way to clear it.
    m_Change_Ratio[i] = true;
}

float clsInstrument::LogMax(int i) const
{
    return isChannel(i) ? m_LogMax[i] : 0.0f;
}

void clsInstrument::setLogMax(int i, float v)
{
    if (!isChannel(i))
        return;
    // The logged maximum, minimum and average and their dates are stored with no change mark.
    m_LogMax[i] = v;
}

float clsInstrument::LogMin(int i) const
{
    return isChannel(i) ? m_LogMin[i] : 0.0f;
}

void clsInstrument::setLogMin(int i, float v)
{
    if (!isChannel(i))
        return;
    m_LogMin[i] = v;
}

float clsInstrument::LogAvr(int i) const
{
    return isChannel(i) ? m_LogAvr[i] : 0.0f;
}

void clsInstrument::setLogAvr(int i, float v)
{
    if (!isChannel(i))
        return;
    m_LogAvr[i] = v;
}

OleDate clsInstrument::LogMaxDate(int i) const
{
    return isChannel(i) ? m_LogMaxDate[i] : OleDate();
}

void clsInstrument::setLogMaxDate(int i, OleDate v)
{
    if (!isChannel(i))
        return;
    m_LogMaxDate[i] = v;
}

OleDate clsInstrument::LogMinDate(int i) const
{
    return isChannel(i) ? m_LogMinDate[i] : OleDate();
}

void clsInstrument::setLogMinDate(int i, OleDate v)
{
    if (!isChannel(i))
        return;
    m_LogMinDate[i] = v;
}

bool clsInstrument::Change_GasEnable(int i) const
{
    // An out-of-range channel reads as unchanged.
    return isChannel(i) && m_Change_GasEnable[i];
}

void clsInstrument::setChange_GasEnable(int i, bool v)
{
    // Setting or clearing a mark on an out-of-range channel is ignored, like the value setters.
    if (isChannel(i))
        m_Change_GasEnable[i] = v;
}

bool clsInstrument::Change_GasPoint(int i) const
{
    return isChannel(i) && m_Change_GasPoint[i];
}

void clsInstrument::setChange_GasPoint(int i, bool v)
{
    if (isChannel(i))
        m_Change_GasPoint[i] = v;
}

bool clsInstrument::Change_AutoCal(int i) const
{
    return isChannel(i) && m_Change_AutoCal[i];
}

void clsInstrument::setChange_AutoCal(int i, bool v)
{
    if (isChannel(i))
        m_Change_AutoCal[i] = v;
}

bool clsInstrument::Change_Zero(int i) const
{
    return isChannel(i) && m_Change_Zero[i];
}

void clsInstrument::setChange_Zero(int i, bool v)
{
    if (isChannel(i))
        m_Change_Zero[i] = v;
}

bool clsInstrument::Change_OverScale(int i) const
{
    return isChannel(i) && m_Change_OverScale[i];
}

void clsInstrument::setChange_OverScale(int i, bool v)
{
    if (isChannel(i))
        m_Change_OverScale[i] = v;
}

bool clsInstrument::Change_Ratio(int i) const
{
    return isChannel(i) && m_Change_Ratio[i];
}

void clsInstrument::setChange_Ratio(int i, bool v)
{
    if (isChannel(i))
        m_Change_Ratio[i] = v;
}

// ---- Levels: 0..5, other indexes are an error of the caller ----------------------------------------

float clsInstrument::Warning(int i) const
{
    // Unlike the channel accessors, a level index outside the slots throws instead of returning a
    // default.
    checkIndex(i, LevelSlots, "Warning");
    return m_Warning[i];
}

void clsInstrument::setWarning(int i, float v)
{
    checkIndex(i, LevelSlots, "Warning");
    m_Warning[i] = v;
    // The warning mark is raised on every write, even one that does not change the value.
    m_Change_Warn[i] = true;
}

bool clsInstrument::Change_Warn(int i) const
{
    checkIndex(i, LevelSlots, "Change_Warn");
    return m_Change_Warn[i];
}

void clsInstrument::setChange_Warn(int i, bool v)
{
    checkIndex(i, LevelSlots, "Change_Warn");
    m_Change_Warn[i] = v;
}

float clsInstrument::Alarm(int i) const
{
    checkIndex(i, LevelSlots, "Alarm");
    return m_Alarm[i];
}

void clsInstrument::setAlarm(int i, float v)
{
    checkIndex(i, LevelSlots, "Alarm");
    m_Alarm[i] = v;
    m_Change_Alarm[i] = true;
}

bool clsInstrument::Change_Alarm(int i) const
{
    checkIndex(i, LevelSlots, "Change_Alarm");
    return m_Change_Alarm[i];
}

void clsInstrument::setChange_Alarm(int i, bool v)
{
    checkIndex(i, LevelSlots, "Change_Alarm");
    m_Change_Alarm[i] = v;
}

float clsInstrument::Stel(int i) const
{
    checkIndex(i, LevelSlots, "Stel");
    return m_Stel[i];
}

void clsInstrument::setStel(int i, float v)
{
    checkIndex(i, LevelSlots, "Stel");
    m_Stel[i] = v;
    m_Change_Stel[i] = true;
    // StelKnown records that a value was written at some point; setChange_Stel only touches the
    // change mark, so clearing that mark leaves StelKnown set.
    m_StelKnown[i] = true;
}

bool clsInstrument::StelKnown(int i) const
{
    // Reports errors under the label "Stel", the same label the value accessors use.
    checkIndex(i, LevelSlots, "Stel");
    return m_StelKnown[i];
}

bool clsInstrument::Change_Stel(int i) const
{
    checkIndex(i, LevelSlots, "Change_Stel");
    return m_Change_Stel[i];
}

void clsInstrument::setChange_Stel(int i, bool v)
{
    checkIndex(i, LevelSlots, "Change_Stel");
    m_Change_Stel[i] = v;
}

float clsInstrument::Twa(int i) const
{
    checkIndex(i, LevelSlots, "Twa");
    return m_Twa[i];
}

void clsInstrument::setTwa(int i, float v)
{
    checkIndex(i, LevelSlots, "Twa");
    m_Twa[i] = v;
    m_Change_Twa[i] = true;
    // As with Stel, TwaKnown is set here and is not cleared by setChange_Twa.
    m_TwaKnown[i] = true;
}

bool clsInstrument::TwaKnown(int i) const
{
    checkIndex(i, LevelSlots, "Twa");
    // Reports errors under the label "Twa", like the value accessors.
    return m_TwaKnown[i];
}

bool clsInstrument::Change_Twa(int i) const
{
    checkIndex(i, LevelSlots, "Change_Twa");
    return m_Change_Twa[i];
}

void clsInstrument::setChange_Twa(int i, bool v)
{
    checkIndex(i, LevelSlots, "Change_Twa");
    m_Change_Twa[i] = v;
}

// ---- Gas records -----------------------------------------------------------------------------------

GasRecord clsInstrument::GasRecordOf(int i) const
{
    // A disabled channel and an out-of-range index both give the no-sensor record, so the name and
    // scale still stored for a disabled channel are not reported.
    if (!isChannel(i) || !m_GasEnabled[i])
        return GasRecord::noSensor();
    GasRecord r;
    r.enabled = true;
    r.name = m_GasName[i];
    r.fullScale = m_GasFullScale[i];
    // The record's resolution is the channel's m_GasDesit value.
    r.resolution = m_GasDesit[i];
    r.points = m_GasPoint[i];
    r.unit = m_GasUnit[i];
    return r;
}

void clsInstrument::ApplyGasRecord(int i, const GasRecord &record)
{
    // Goes through the public setters, so the out-of-range rule and the change marks apply. A
    // record with enabled false still overwrites the name, scales, points and unit with what it
    // carries.
    setGasName(i, record.name);
    setGasEnabled(i, record.enabled);
    setGasFullScale(i, record.fullScale);
    setGasDesit(i, record.resolution);
    setGasPoint(i, record.points);
    setGasUnit(i, record.unit);
}

// ---- Gas tables: an index outside the table is an error of the caller ------------------------------

clsInstrument::LSData &clsInstrument::lsEntry(int e)
{
    // Returns a reference, so a setter writes straight into the stored entry after the index
    // check.
    checkIndex(e, LSEntries, "LS");
    return m_LS[e];
}

const clsInstrument::LSData &clsInstrument::lsEntry(int e) const
{
    checkIndex(e, LSEntries, "LS");
    return m_LS[e];
}

clsInstrument::LIData &clsInstrument::liEntry(int e)
{
    checkIndex(e, LIEntries, "LI");
    return m_LI[e];
}

const clsInstrument::LIData &clsInstrument::liEntry(int e) const
{
    checkIndex(e, LIEntries, "LI");
    return m_LI[e];
}

bool clsInstrument::Change_LSData(int e) const
{
    checkIndex(e, LSEntries, "Change_LSData");
    return m_Change_LSData[e];
}

void clsInstrument::setChange_LSData(int e, bool v)
{
    checkIndex(e, LSEntries, "Change_LSData");
    m_Change_LSData[e] = v;
}

qint16 clsInstrument::LS_No(int e) const
{
    return lsEntry(e).No;
}

void clsInstrument::setLS_No(int e, qint16 v)
{
    lsEntry(e).No = v;
    // Any field written marks the whole entry; there is one mark per entry, not per field.
    m_Change_LSData[e] = true;
}

QString clsInstrument::LS_Name(int e) const
{
    return lsEntry(e).Name;
}

void clsInstrument::setLS_Name(int e, const QString &v)
{
    lsEntry(e).Name = v;
    m_Change_LSData[e] = true;
}

float clsInstrument::LS_FullScale(int e) const
{
    return lsEntry(e).FullScale;
}

void clsInstrument::setLS_FullScale(int e, float v)
{
    lsEntry(e).FullScale = v;
    m_Change_LSData[e] = true;
}

float clsInstrument::LS_Digit(int e) const
{
    return lsEntry(e).Digit;
}

void clsInstrument::setLS_Digit(int e, float v)
{
    lsEntry(e).Digit = v;
    m_Change_LSData[e] = true;
}

qint16 clsInstrument::LS_Point(int e) const
{
    return lsEntry(e).Point;
}

void clsInstrument::setLS_Point(int e, qint16 v)
{
    lsEntry(e).Point = v;
    m_Change_LSData[e] = true;
}

QString clsInstrument::LS_Unit(int e) const
{
    return lsEntry(e).Unit;
}

void clsInstrument::setLS_Unit(int e, const QString &v)
{
    lsEntry(e).Unit = v;
    m_Change_LSData[e] = true;
}

qint32 clsInstrument::LS_elem_vol(int e) const
{
    return lsEntry(e).elem_vol;
}

void clsInstrument::setLS_elem_vol(int e, qint32 v)
{
    lsEntry(e).elem_vol = v;
    m_Change_LSData[e] = true;
}

float clsInstrument::LS_Ratio(int e) const
{
    return lsEntry(e).Ratio;
}

void clsInstrument::setLS_Ratio(int e, float v)
{
    lsEntry(e).Ratio = v;
    m_Change_LSData[e] = true;
}

double clsInstrument::LS_Linear1_a(int e) const
{
    return lsEntry(e).Linear1_a;
}

void clsInstrument::setLS_Linear1_a(int e, double v)
{
    lsEntry(e).Linear1_a = v;
    m_Change_LSData[e] = true;
}

double clsInstrument::LS_Linear1_b(int e) const
{
    return lsEntry(e).Linear1_b;
}

void clsInstrument::setLS_Linear1_b(int e, double v)
{
    lsEntry(e).Linear1_b = v;
    m_Change_LSData[e] = true;
}

double clsInstrument::LS_Linear1_c(int e) const
{
    return lsEntry(e).Linear1_c;
}

void clsInstrument::setLS_Linear1_c(int e, double v)
{
    lsEntry(e).Linear1_c = v;
    m_Change_LSData[e] = true;
}

double clsInstrument::LS_Linear1_d(int e) const
{
    return lsEntry(e).Linear1_d;
}

void clsInstrument::setLS_Linear1_d(int e, double v)
{
    lsEntry(e).Linear1_d = v;
    m_Change_LSData[e] = true;
}

double clsInstrument::LS_Linear2_a(int e) const
{
    return lsEntry(e).Linear2_a;
}

void clsInstrument::setLS_Linear2_a(int e, double v)
{
    lsEntry(e).Linear2_a = v;
    m_Change_LSData[e] = true;
}

double clsInstrument::LS_Linear2_b(int e) const
{
    return lsEntry(e).Linear2_b;
}

void clsInstrument::setLS_Linear2_b(int e, double v)
{
    lsEntry(e).Linear2_b = v;
    m_Change_LSData[e] = true;
}

double clsInstrument::LS_Linear2_c(int e) const
{
    return lsEntry(e).Linear2_c;
}

void clsInstrument::setLS_Linear2_c(int e, double v)
{
    lsEntry(e).Linear2_c = v;
    m_Change_LSData[e] = true;
}

double clsInstrument::LS_Linear2_d(int e) const
{
    return lsEntry(e).Linear2_d;
}

void clsInstrument::setLS_Linear2_d(int e, double v)
{
    lsEntry(e).Linear2_d = v;
    m_Change_LSData[e] = true;
}

QString clsInstrument::LI_Name(int e) const
{
    return liEntry(e).Name;
}

void clsInstrument::setLI_Name(int e, const QString &v)
{
    // The LI setters raise no mark; no change mark exists for the LI table.
    liEntry(e).Name = v;
}

float clsInstrument::LI_FullScale(int e) const
{
    return liEntry(e).FullScale;
}

void clsInstrument::setLI_FullScale(int e, float v)
{
    liEntry(e).FullScale = v;
}

float clsInstrument::LI_Digit(int e) const
{
    return liEntry(e).Digit;
}

void clsInstrument::setLI_Digit(int e, float v)
{
    liEntry(e).Digit = v;
}

qint16 clsInstrument::LI_Point(int e) const
{
    return liEntry(e).Point;
}

void clsInstrument::setLI_Point(int e, qint16 v)
{
    liEntry(e).Point = v;
}

QString clsInstrument::LI_Unit(int e) const
{
    return liEntry(e).Unit;
}

void clsInstrument::setLI_Unit(int e, const QString &v)
{
    liEntry(e).Unit = v;
}

qint16 clsInstrument::LI_elem_vol(int e) const
{
    return liEntry(e).elem_vol;
}

void clsInstrument::setLI_elem_vol(int e, qint16 v)
{
    liEntry(e).elem_vol = v;
}

float clsInstrument::LI_Ratio(int e) const
{
    return liEntry(e).Ratio;
}

void clsInstrument::setLI_Ratio(int e, float v)
{
    liEntry(e).Ratio = v;
}

double clsInstrument::LI_Linear1_a(int e) const
{
    return liEntry(e).Linear1_a;
}

void clsInstrument::setLI_Linear1_a(int e, double v)
{
    liEntry(e).Linear1_a = v;
}

double clsInstrument::LI_Linear1_b(int e) const
{
    return liEntry(e).Linear1_b;
}

void clsInstrument::setLI_Linear1_b(int e, double v)
{
    liEntry(e).Linear1_b = v;
}

double clsInstrument::LI_Linear1_c(int e) const
{
    return liEntry(e).Linear1_c;
}

void clsInstrument::setLI_Linear1_c(int e, double v)
{
    liEntry(e).Linear1_c = v;
}

double clsInstrument::LI_Linear1_d(int e) const
{
    return liEntry(e).Linear1_d;
}

void clsInstrument::setLI_Linear1_d(int e, double v)
{
    liEntry(e).Linear1_d = v;
}

double clsInstrument::LI_Linear2_a(int e) const
{
    return liEntry(e).Linear2_a;
}

void clsInstrument::setLI_Linear2_a(int e, double v)
{
    liEntry(e).Linear2_a = v;
}

double clsInstrument::LI_Linear2_b(int e) const
{
    return liEntry(e).Linear2_b;
}

void clsInstrument::setLI_Linear2_b(int e, double v)
{
    liEntry(e).Linear2_b = v;
}

double clsInstrument::LI_Linear2_c(int e) const
{
    return liEntry(e).Linear2_c;
}

void clsInstrument::setLI_Linear2_c(int e, double v)
{
    liEntry(e).Linear2_c = v;
}

double clsInstrument::LI_Linear2_d(int e) const
{
    return liEntry(e).Linear2_d;
}

void clsInstrument::setLI_Linear2_d(int e, double v)
{
    liEntry(e).Linear2_d = v;
}

GasTableEntry clsInstrument::LSEntry(int e) const
{
    const LSData &d = lsEntry(e);
    // Only the fields that the codec carries are copied; the Linear1 and Linear2 coefficients are
    // not part of the entry.
    return {d.No, d.Name, d.FullScale, d.Digit, d.Point, d.Unit, d.elem_vol, d.Ratio};
}

void clsInstrument::ApplyLSEntry(int e, const GasTableEntry &entry)
{
    // Each setter repeats the index check and raises the same entry mark. An out-of-range e throws
    // at this first setter, before anything is written.
    setLS_No(e, entry.number);
    setLS_Name(e, entry.name);
    setLS_FullScale(e, entry.fullScale);
    setLS_Digit(e, entry.digit);
    setLS_Point(e, entry.point);
    setLS_Unit(e, entry.unit);
    setLS_elem_vol(e, entry.elemVol);
    setLS_Ratio(e, entry.ratio);
}

GasTableEntry clsInstrument::LIEntry(int e) const
{
    const LIData &d = liEntry(e);
    // LI entries carry no number, so it reads as 0.
    return {0, d.Name, d.FullScale, d.Digit, d.Point, d.Unit, d.elem_vol, d.Ratio};
}

void clsInstrument::ApplyLIEntry(int e, const GasTableEntry &entry)
{
    setLI_Name(e, entry.name);
    setLI_FullScale(e, entry.fullScale);
    setLI_Digit(e, entry.digit);
    setLI_Point(e, entry.point);
    setLI_Unit(e, entry.unit);
    // The cast keeps the low 16 bits, e.g. 0x1234 stays 0x1234. LI values that come from
    // readGasTableEntry are read with readHex16, so they already fit.
    setLI_elem_vol(e, static_cast<qint16>(entry.elemVol));
    setLI_Ratio(e, entry.ratio);
}
