// Answer rules of read answers.
//
// A read rule checks the fields, stores them through the model's setters (which raise the change
// flags) and then clears the flag of every group or index it stored, so that freshly read values
// count as unchanged. Conversions go through FieldCodec; a rule returns false to reject the answer,
// which the engine then repeats.

#include "link/LinkReading.h"

#include "link/LinkEngine.h"

#include "app/NumberText.h"
#include "app/OleDate.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

#include <QDateTime>
#include <QHash>

#include <optional>

using namespace FieldCodec;

namespace {

// --- One-field reads that are no setting of the catalogue ---------------------------------------
// Each stores field 0; false when the field does not read in its encoding.
using StoreField = bool (*)(clsInstrument &, const QString &);
using Flag = void (clsInstrument::*)(bool);

template <void (clsInstrument::*Set)(qint16), Flag Clear> bool storeDec(clsInstrument &m, const QString &f)
{
    const auto v = readDec(f);
    if (!v)
        return false;
    (m.*Set)(*v);
    (m.*Clear)(false);
    return true;
}

bool storeRomNumber(clsInstrument &m, const QString &f)
{
    const auto v = readDec32(f);
    if (v)
        m.setRomNumber(*v);
    return v.has_value();
}

bool storeSum(clsInstrument &m, const QString &f)
{
    m.setSUM(f);
    return true;
}

const QHash<QString, StoreField> &oneFieldReads()
{
    using M = clsInstrument;
    static const QHash<QString, StoreField> table = {
        {QStringLiteral("VP,R"), &storeRomNumber},
        {QStringLiteral("VS,R"), &storeSum},
        {QStringLiteral("LP,R"), &storeDec<&M::setHcMode, &M::setChange_HCMode>},
        {QStringLiteral("AM,R"), &storeDec<&M::setStelTwaOnOff, &M::setChange_StelTwaOnOff>},
    };
    return table;
}

// A small setting carried as a decimal field and stored only within its range.
template <void (clsInstrument::*Set)(qint16), Flag Clear>
void storeInRange(clsInstrument &m, const QString &f, qint16 highest)
{
    const auto v = readDec(f);
    if (!v || *v < 0 || *v > highest)
        return;
    (m.*Set)(*v);
    (m.*Clear)(false);
}

// A calibration-history value: −101 when it holds "-" or is no number.
float historyValue(const QString &text)
{
    if (text.contains(QLatin1Char('-')) || !IsNumeric(text))
        return NoValue;
    return static_cast<float>(ToNumber(text));
}

bool allNumeric(const QString &text, std::initializer_list<int> starts)
{
    for (const int at : starts) {
        if (!IsNumeric(text.mid(at, 2)))
            return false;
    }
    return true;
}

} // namespace

void LinkReading::addRules()
{
    using L = LinkReading;
    m_link.addRules<L>(this, {
                                 {"VP,R", &L::answerScalar_R},
                                 {"XS,R", &L::answerXS_R},
                                 {"HC,R", &L::answerHC_R},
                                 {"GJ,R", &L::answerGJ_R},
                                 {"HA,R", &L::answerHA_R},
                                 {"VS,R", &L::answerScalar_R},
                                 {"LP,R", &L::answerScalar_R},
                                 {"AM,R", &L::answerScalar_R},
                                 {"LS,R", &L::answerLS_R},
                                 {"LI,R", &L::answerLI_R},
                                 {"CN,R", &L::answerCN_R},
                                 {"SO,R", &L::answerSO_R},
                                 {"BU,R", &L::answerBU_R},
                                 {"WB,R", &L::answerWB_R},
                                 {"UJ,R", &L::answerUJ_R},
                                 {"UZ,R", &L::answerChannelFlags_R},
                                 {"AO,R", &L::answerChannelFlags_R},
                             });
    // The settings, by their catalogue rows. An instrument without an optional feature refuses its
    // read: the value is left unread (IsOptionalRead).
    for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows()) {
        if (row.wire.slot < 0 || row.wire.sharedRules)
            continue;
        const auto refusal =
            row.wire.optional ? LinkEngine::Refusal::LeavesUnread : LinkEngine::Refusal::Rejects;
        const SettingsCatalogue::Row *r = &row;
        LinkEngine::AnswerRule rule = [this, r](const LinkAnswer &a) {
            return SettingsCatalogue::readWire(*r, a.field(0), model());
        };
        if (row.rule == SettingsCatalogue::Rule::Level)
            rule = [this, r](const LinkAnswer &a) { return answerLevels_R(*r, a); };
        m_link.addRule(QLatin1String(row.code) + QStringLiteral(",R"), rule, refusal);
    }
    // Calibration constants and sensor identity.
    for (const char *code :
         {"C1,R", "C2,R", "C8,R", "C5,R", "CW,R", "CV,R", "CB,R", "CC,R", "CA,R", "C3,R", "C4,R",
          "CY,R", "CX,R", "CE,R", "CK,R", "CF,R", "CM,R", "CD,R", "CL,R", "OG,R", "VG,R", "V2,R"})
        m_link.addRule(QLatin1String(code), [this](const LinkAnswer &a) { return answerCalib_R(a); });
}

bool LinkReading::formatError()
{
    m_link.AddLog(QStringLiteral("<<< Format error >>>"));
    return false;
}

bool LinkReading::answerScalar_R(const LinkAnswer &a)
{
    const StoreField store = oneFieldReads().value(a.code);
    return store && store(model(), a.field(0));
}

// "****" and the station ID, or a station number (hex) and its name kept as received.
bool LinkReading::answerXS_R(const LinkAnswer &a)
{
    if (a.field(0) == QLatin1String("****")) {
        model().setStationID(readText(a.field(1)));
        model().setChange_StationID(false);
        return true;
    }
    const auto n = readHex16(a.field(0));
    if (!n || *n < 0 || *n >= clsInstrument::Stations)
        return false;
    model().setStationList(*n, a.field(1));
    model().setChange_StationList(*n, false);
    return true;
}

// The instrument clock "YYMMDDhhnnss". A twelve-character text that is no date makes the read
// fail with FailLine "HC,R", so the windows can ask for the clock to be set.
bool LinkReading::answerHC_R(const LinkAnswer &a)
{
    const QString field = a.field(0);
    if (field.size() != 12)
        return false;
    const auto date = readDate12(field);
    if (!date) {
        model().setFailLine(QStringLiteral("HC,R"));
        m_link.AddLog(QStringLiteral("<<< improper date at HC >>> ") + field);
        return false;
    }
    model().setSysDate(*date);
    model().setSysDateOffset(OleDate(*date - OleDate::fromDateTime(QDateTime::currentDateTime())));
    return true;
}

// Five gas records. All five must read before any is stored. Only Change_GasEnable is cleared:
// Change_GasPoint, raised by storing the point count, stays set for the settings dialog.
bool LinkReading::answerGJ_R(const LinkAnswer &a)
{
    if (a.tokens.size() != clsInstrument::Channels)
        return formatError();
    std::array<GasRecord, clsInstrument::Channels> records;
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        const auto r = readGasRecord(a.field(i));
        if (!r)
            return false;
        records[static_cast<size_t>(i)] = *r;
    }
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        model().ApplyGasRecord(i, records[static_cast<size_t>(i)]);
        model().setChange_GasEnable(i, false);
    }
    return true;
}

// Five levels of one kind (warning, alarm, STEL, TWA). A field that is neither a number nor
// "*****" rejects the answer; the good channels are stored all the same.
bool LinkReading::answerLevels_R(const SettingsCatalogue::Row &row, const LinkAnswer &a)
{
    if (a.tokens.size() != clsInstrument::Channels)
        return false;
    bool accepted = true;
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        if (!isLevelField(a.field(i))) {
            accepted = false;
            continue;
        }
        row.access.set(model(), i, readLevel(a.field(i)));
        row.access.setChanged(model(), i, false);
    }
    return accepted;
}

// Analog values: stored while the fields are hex numbers; always accepted.
bool LinkReading::answerHA_R(const LinkAnswer &a)
{
    for (int i = 0; i < clsInstrument::AnalogValues && i < a.tokens.size(); ++i) {
        const auto v = readHex16(a.field(i));
        if (!v)
            break;
        model().setAnalogValue(i, *v);
    }
    return true;
}

// Two entries of seven fields; both must read before either is stored.
bool LinkReading::answerLS_R(const LinkAnswer &a)
{
    if (a.tokens.size() != 14)
        return formatError();
    std::array<GasTableEntry, clsInstrument::LSEntries> entries;
    for (int e = 0; e < clsInstrument::LSEntries; ++e) {
        const auto entry = readGasTableEntry(a.tokens.mid(qsizetype{7} * e, 7), GasTable::LS);
        if (!entry)
            return false;
        entries[static_cast<size_t>(e)] = *entry;
    }
    for (int e = 0; e < clsInstrument::LSEntries; ++e) {
        model().ApplyLSEntry(e, entries[static_cast<size_t>(e)]);
        model().setChange_LSData(e, false);
    }
    return true;
}

// A block number (hex) and two entries of six fields, going to indexes block and block + 15.
bool LinkReading::answerLI_R(const LinkAnswer &a)
{
    if (a.tokens.size() != 13)
        return formatError();
    const auto block = readHex16(a.field(0));
    if (!block || *block < 0 || *block + 15 >= clsInstrument::LIEntries)
        return false;
    std::array<GasTableEntry, 2> entries;
    for (int e = 0; e < 2; ++e) {
        const auto entry = readGasTableEntry(a.tokens.mid(1 + 6 * e, 6), GasTable::LI);
        if (!entry)
            return false;
        entries[static_cast<size_t>(e)] = *entry;
    }
    for (int e = 0; e < 2; ++e)
        model().ApplyLIEntry(*block + 15 * e, entries[static_cast<size_t>(e)]);
    return true;
}

// Calibration constants and sensor identity: texts stored exactly as received, the group's flag
// cleared. The single-field spans must be numbers.
bool LinkReading::answerCalib_R(const LinkAnswer &a)
{
    const QString code = a.code.left(2);
    const int count = clsInstrument::CalibFieldCount(code);
    if (count == 0)
        return false;
    if (a.tokens.size() != count)
        return formatError();
    if (count == 1 && !IsNumeric(a.field(0)))
        return false;
    model().setCalibFields(code, a.tokens);
    model().setChange_Calib(code, false);
    return true;
}

// Two characters: the IR sensor code and the O2 sensor code.
bool LinkReading::answerCN_R(const LinkAnswer &a)
{
    const QString field = a.field(0);
    if (field.size() != 2)
        return false;
    model().setCalibFields(QStringLiteral("CN"), {field.left(1), field.mid(1, 1)});
    return true;
}

// Latest calibration per channel: 22 characters, "YYMMDDhhnnss", the value before (5) and the
// value after (5). Every channel of the right length is stored; the answer is accepted only when
// all five were.
bool LinkReading::answerSO_R(const LinkAnswer &a)
{
    if (a.tokens.size() != clsInstrument::Channels)
        return false;
    bool accepted = true;
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        const QString f = a.field(i);
        if (f.size() != 22) {
            accepted = false;
            continue;
        }
        // The time belongs to the date beside it; without a date there is nothing to add it to.
        if (allNumeric(f, {0, 2, 4})) {
            if (const auto date = OleDate::fromParts(2000 + f.mid(0, 2).toInt(), f.mid(2, 2).toInt(),
                                                     f.mid(4, 2).toInt())) {
                OleDate when = *date;
                if (allNumeric(f, {6, 8, 10}))
                    when = when.addTime(f.mid(6, 2).toInt(), f.mid(8, 2).toInt(), f.mid(10, 2).toInt());
                model().setCalibDate(i, when);
            }
        }
        model().setCalibBefore(i, historyValue(f.mid(12, 5)));
        model().setCalibAfter(i, historyValue(f.mid(17, 5)));
    }
    return accepted;
}

// Bump test settings; each is stored only within its range. Accepted when there are four fields.
bool LinkReading::answerBU_R(const LinkAnswer &a)
{
    using M = clsInstrument;
    if (a.tokens.size() != 4)
        return false;
    storeInRange<&M::setBumpTime, &M::setChange_BumpTime>(model(), a.field(0), 3);
    storeInRange<&M::setBumpThreshold, &M::setChange_BumpThreshold>(model(), a.field(1), 4);
    storeInRange<&M::setBumpFailCalTime, &M::setChange_BumpFailCalTime>(model(), a.field(2), 2);
    storeInRange<&M::setBumpFailAfter, &M::setChange_BumpFailAfter>(model(), a.field(3), 1);
    return true;
}

// Backlight mode, backlight time and buzzer; each is stored only within its range.
bool LinkReading::answerWB_R(const LinkAnswer &a)
{
    using M = clsInstrument;
    if (a.tokens.size() != 3)
        return formatError();
    storeInRange<&M::setLcBhMode, &M::setChange_LcBhMode>(model(), a.field(0), 3);
    storeInRange<&M::setBhTime, &M::setChange_BhTime>(model(), a.field(1), 2);
    storeInRange<&M::setLcBuzzer, &M::setChange_LcBuzzer>(model(), a.field(2), 1);
    return true;
}

bool LinkReading::answerUJ_R(const LinkAnswer &a)
{
    const QString v = a.field(0);
    if (v != QLatin1String("0") && v != QLatin1String("1") && v != QLatin1String("2"))
        return false;
    model().setSpecType(v);
    model().setChange_SpecType(false);
    return true;
}

// "UZ" zero and "AO" over-scale: one character per channel 0..3, "1" on, another digit off. A
// character that is no digit leaves its channel and rejects the answer.
bool LinkReading::answerChannelFlags_R(const LinkAnswer &a)
{
    const QString field = a.field(0);
    if (field.size() != 4)
        return formatError();
    const bool zero = a.code.startsWith(u"UZ");
    bool accepted = true;
    for (int i = 0; i < 4; ++i) {
        const QChar c = field.at(i);
        if (!c.isDigit() || c.unicode() > 127) {
            accepted = false;
            continue;
        }
        const qint16 on = c == u'1' ? 1 : 0;
        if (zero) {
            model().setZero(i, on);
            model().setChange_Zero(i, false);
        } else {
            model().setOverScale(i, on);
            model().setChange_OverScale(i, false);
        }
    }
    return accepted;
}
