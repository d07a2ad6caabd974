/*
 * Describes instrument commands by their two-character code. A table built once maps each code to
 * a subject, a default operation, a field layout and optional texts of its own. The public
 * functions look codes up to give a command's meaning, its operation, whether a write echoes its
 * fields, and request or answer fields turned into named Fields with units for the exchange log. A
 * code is read as two characters, a comma and an access letter (R, W, C or E), as in "HC,W".
 * learnUnits fills the per-channel units from five gas records, and perChannel then uses them.
 */
#include "analysis/CommandCatalogue.h"

#include "model/SettingsCatalogue.h"
#include "protocol/FieldCodec.h"

#include <QDateTime>
#include <QHash>

using namespace FieldCodec;
using Field = LogExchange::Field;

namespace {

// How the fields of a command read.
enum class Layout {
    // None shows no fields at all: fieldsOf adds nothing for it.
    None,
    Model, // the whole answer text is the model name
    Text,  // one text field
    Dec,   // one decimal number
    // Dec32 and Hex32 go through readDec32 and readHex32, whose optional qint32 goes straight to
    // numberOr. Dec and Hex go through readDec and readHex16 and are converted first.
    Dec32,
    Hex, // one hexadecimal number
    Hex32,
    Flag,   // "1" on, anything else off
    OnOff,  // a decimal 1 ON / 0 OFF
    Date12, // "YYMMDDhhnnss"
    Levels, // five alarm points, one per channel
    // One gas record per field, shown by gasRecordText.
    GasRecords,
    Analog,     // up to ten hexadecimal values
    Readings,   // five live readings
    History,    // five latest calibrations
    Station,    // "****" and the station identifier, or a station number and its name
    GasList,    // two gas-list entries of seven fields
    GasLibrary, // a block number and two entries of six fields
    Block,      // a flash block number
    Constants,  // calibration constants, named by `names`
    Fields,     // fields shown as they are
};

// The add calls fill an Entry by position: subject, op, layout, name, key, names, then the read,
// write, check and execute texts. unit and operation are left for add to fill.
struct Entry
{
    const char *subject; // "warning levels"
    const char *op;      // the operation it belongs to by default
    Layout layout = Layout::None;
    const char *name = ""; // the field's name (one-field layouts, or the prefix of per-channel ones)
    const char *key = "";  // the settings catalogue's key, for the unit
    // Only the Constants layout uses this list: one name per answer field, in order.
    QStringList names = {};
    // Texts of their own for some accesses ("Start zero calibration"); empty: from the subject.
    const char *read = "";
    // The texts for the access letters W, C and E, in that order. meaningOf picks one by the
    // code's fourth character.
    const char *write = "";
    const char *check = "";
    const char *execute = "";
    QString unit = {};      // filled from `key`
    QString operation = {}; // `op` as text
};

// Two code characters as one number: looked up without building a string.
quint32 keyOf(QStringView code)
{
    // 'A' goes into the high 16 bits and 'F' into the low ones for "AF". A code shorter than two
    // characters gives 0, which no two-character table code can produce, so the lookup finds
    // nothing.
    return code.size() < 2 ? 0 : (quint32(code.at(0).unicode()) << 16) | code.at(1).unicode();
}

// Read and Update are used as op values, and operation() compares them as text.
const char *const Read = "read";
const char *const Update = "Update";

// For example, constants("OG", {"lo", "hi"}) gives "OG_lo" and "OG_hi".
QStringList constants(const char *code, std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QLatin1String(code) + u'_' + QLatin1String(n);
    return out;
}

const QHash<quint32, Entry> &table()
{
    // The table is a function-local static built on the first call and never changed afterwards.
    static const QHash<quint32, Entry> t = [] {
        QHash<quint32, Entry> h;
        // A setting's unit is taken only when the key is non-empty and the settings catalogue
        // knows it. Otherwise unit stays empty.
        const auto add = [&h](const char *code, Entry e) {
            // The unit of a setting comes from the settings catalogue, once.
            if (*e.key)
                if (const SettingsCatalogue::Row *row = SettingsCatalogue::find(QString::fromLatin1(e.key)))
                    e.unit = QString::fromLatin1(row->unit);
            e.operation = QString::fromLatin1(e.op);
            // QHash::insert replaces any entry that has the same key, so each code keeps only its
            // last add.
            h.insert(keyOf(QString::fromLatin1(code)), e);
        };
        add("RC", {"model", "connect", Layout::Model, "Model", "", {}, "Ask the instrument's model"});
        add("VP", {"ROM number", Read, Layout::Dec32, "ROM number"});
        add("XZ", {"user ID", Read, Layout::Text, "User ID", "UserID"});
        add("XS", {"station", Read, Layout::Station});
        add("IN", {"serial number", Read, Layout::Text, "Serial number", "SerialNo"});
        add("HN", {"second serial number", Read, Layout::Text, "Second serial number", "DummySerial"});
        // Only the read and write texts are given, and operation() sends "HC,W" to "clock" instead
        // of the Update.
        add("HC", {"instrument clock",
                   Read,
                   Layout::Date12,
                   "Clock",
                   "",
                   {},
                   "Read the instrument clock",
                   "Set the instrument clock"});
        add("AP", {"alarm mode", Read, Layout::Dec, "Alarm mode", "AlarmMode"});
        add("XP", {"logging interval", Read, Layout::Hex, "Logging interval", "Intervals"});
        add("SD", {"calibration-due display", Read, Layout::Flag, "Show calibration due", "DispCalLimit"});
        add("SM", {"calibration check", Read, Layout::Dec, "Calibration check", "CalCheck"});
        add("SC", {"calibration interval", Read, Layout::Hex, "Calibration interval", "CalLimit"});
        add("XB", {"confirmation", Read, Layout::Hex, "Confirmation", "Confirmation"});
        add("XW", {"log overwrite", Read, Layout::Dec, "Log overwrite", "LogOverWrite"});
        add("XT", {"LCD backlight time", Read, Layout::Hex, "LCD backlight time", "LcdBackLight"});
        add("HF", {"pressure offset", Read, Layout::Hex, "Pressure offset", "pressOffset"});
        add("GJ", {"gases of the channels", Read, Layout::GasRecords, "Channel"});
        add("A1", {"warning levels", Read, Layout::Levels, "Warning"});
        add("A2", {"alarm levels", Read, Layout::Levels, "Alarm"});
        add("AS", {"STEL levels", Read, Layout::Levels, "STEL"});
        add("AW", {"TWA levels", Read, Layout::Levels, "TWA"});
        add("HA", {"analog values", Read, Layout::Analog, "Analog"});
        add("VS", {"program checksum", Read, Layout::Text, "Checksum"});
        add("AT", {"oxygen alarm type", Read, Layout::Dec, "Oxygen alarm type", "AlarmO2"});
        add("SG", {"zero on demand", Read, Layout::Flag, "Zero on demand", "DemandZero"});
        add("SJ", {"auto zero", Read, Layout::Flag, "Auto zero", "AutoZero"});
        add("CP", {"pump flow level", Read, Layout::Hex32, "Flow level", "FlowLevel"});
        add("UQ", {"automatic backlight", Read, Layout::Dec, "Automatic backlight", "autoBackLight"});
        add("AF", {"alarm function",
                   "alarm switch",
                   Layout::OnOff,
                   "Alarm function",
                   "",
                   {},
                   "Read the alarm function",
                   "Switch alarm function"});
        add("BS", {"type number", Read, Layout::Text, "Type number", "SpecNo"});
        add("LS", {"gas list", Read, Layout::GasList});
        add("LI", {"gas library block", Read, Layout::GasLibrary});
        // With the Read op, "DW,W" is listed under "Update".
        add("DW", {"settings", Update, Layout::None, "", "", {}, "", "Store the written settings"});
        // Calibration constants, carried as text.
        const auto lelVol = {"lel_zero_f", "lel_zero", "lel_span_f", "lel_span",
                             "vol_zero_f", "vol_zero", "vol_span_f", "vol_span"};
        const auto sqTh = {"lel_sq", "lel_th", "vol_sq", "vol_th"};
        // Each code gets names prefixed with itself, such as "C1_lel_zero_f" and "C2_lel_zero_f".
        for (const char *code : {"C1", "C2"})
            add(code, {"calibration constants", Read, Layout::Constants, "", "", constants(code, lelVol)});
        add("C8", {"calibration constants", Read, Layout::Constants, "", "",
                   constants("C8", {"zero_f", "zero", "span_f", "span"})});
        add("C5", {"calibration constants", Read, Layout::Constants, "", "",
                   constants("C5", {"lel_zero_f", "lel_zero", "vol_zero_f", "vol_zero"})});
        for (const char *code : {"CW", "CV"})
            add(code,
                {"calibration constants", Read, Layout::Constants, "", "", constants(code, {"sq", "th"})});
        for (const char *code : {"CB", "CC", "CA", "C3", "C4"})
            add(code, {"calibration constants", Read, Layout::Constants, "", "", constants(code, sqTh)});
        for (const char *code : {"CY", "CX", "CE", "CK", "CF", "CM", "CD", "CL"})
            add(code, {"span constant", Read, Layout::Constants, "", "", constants(code, {"span"})});
        add("OG", {"oxygen gain", Read, Layout::Constants, "", "", constants("OG", {"lo", "hi"})});
        add("VG", {"gain", Read, Layout::Constants, "", "", constants("VG", {"lo", "hi"})});
        add("V2", {"CO2 constants", Read, Layout::Constants, "", "",
                   constants("V2", {"lo_sq", "lo_th", "lo_cn", "hi_sq", "hi_th", "hi_cn", "co2_cn"})});
        add("CN", {"sensor kinds", Read, Layout::Fields, "Sensor kinds"});
        // Operations.
        add("SO", {"latest calibrations", Read, Layout::History, "Channel"});
        add("DN", {"live readings", "live readings", Layout::Readings, "Reading"});
        add("LP", {"calibration mode", "calibration", Layout::Dec, "Calibration mode"});
        add("SA", {"auto-calibration values", "calibration", Layout::Fields});
        // No read text is given, so "XC,R" falls back to "Read data log", while "XC,W" and "XC,C"
        // use the texts given here.
        add("XC", {"data log",
                   "clear data",
                   Layout::None,
                   "",
                   "",
                   {},
                   "",
                   "Clear the data log",
                   "Ask whether the data log is cleared"});
        add("XY", {"power log",
                   "clear power log",
                   Layout::None,
                   "",
                   "",
                   {},
                   "",
                   "Clear the power log",
                   "Ask whether the power log is cleared"});
        add("UX", {"factory defaults",
                   "factory defaults",
                   Layout::None,
                   "",
                   "",
                   {},
                   "",
                   "Restore the factory defaults",
                   "Ask whether the factory defaults are restored"});
        add("RO", {"power", "power off", Layout::None, "", "", {}, "", "Switch the instrument off"});
        // Only the execute text is set, so "XH,E" reads "Write the check data" and the other
        // accesses are built from the subject.
        add("XH", {"check data", "check data", Layout::None, "", "", {}, "", "", "", "Write the check data"});
        add("UD", {"UD command", "other", Layout::Fields});
        add("UP", {"UP command", "other", Layout::Fields});
        add("BP", {"pump", "pump", Layout::Fields, "Pump", "", {}, "Read the pump", "Set the pump"});
        add("SZ", {"zero calibration",
                   "zero calibration",
                   Layout::Fields,
                   "Zero",
                   "",
                   {},
                   "Read the zero calibration values",
                   "Start zero calibration",
                   "Ask for the zero calibration result"});
        add("SN", {"zero calibration step",
                   "zero calibration",
                   Layout::Fields,
                   "Step",
                   "",
                   {},
                   "",
                   "Zero calibration step"});
        add("S1", {"span calibration",
                   "span calibration",
                   Layout::Fields,
                   "Span",
                   "",
                   {},
                   "Read the span calibration values",
                   "Start span calibration"});
        add("S2", {"span calibration",
                   "span calibration",
                   Layout::Fields,
                   "Span",
                   "",
                   {},
                   "",
                   "Span calibration with gas values"});
        add("EP", {"flash block", "flash dump", Layout::Block, "Block"});
        add("EF", {"memory listing", "memory listing", Layout::Fields});
        add("ES", {"memory listing", "memory listing", Layout::Fields});
        // Understood though the program does not ask for them.
        add("AM", {"STEL/TWA function", Read, Layout::Dec, "STEL/TWA function", "StelTwaOnOff"});
        add("BU", {"bump test settings", Read, Layout::Fields});
        add("WB", {"backlight and buzzer settings", Read, Layout::Fields});
        add("UG", {"UG settings", Read, Layout::Fields});
        add("UJ", {"type code", Read, Layout::Text, "Type code"});
        add("UZ", {"zero flags", Read, Layout::Text, "Zero flags"});
        add("AO", {"over-scale flags", Read, Layout::Text, "Over-scale flags"});
        return h;
    }();
    return t;
}

// The pointer refers into the static table, so it stays valid for as long as the program runs.
const Entry *entryOf(QStringView code)
{
    const auto &t = table();
    const auto it = t.constFind(keyOf(code));
    return it == t.constEnd() ? nullptr : &*it;
}

// Used when a code has no access letter: "AF" gives "Alarm function".
QString capitalized(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

const QString &unitOf(const Entry &e)
{
    return e.unit;
}

QString notRead(const QString &field)
{
    return QStringLiteral("\"%1\" (unreadable)").arg(field);
}

// A number is shown as it is. A level code becomes a word. "*****", after trimming, is an unused
// channel. Anything else is marked unreadable.
QString levelText(const QString &field)
{
    if (const auto n = readReal(field))
        return QString::number(double(*n));
    // readLevel's result is turned into an int so that it can be compared with the Level
    // constants.
    switch (static_cast<int>(readLevel(field))) {
    case LevelNormal: return QStringLiteral("normal");
    case LevelWarning: return QStringLiteral("warning");
    case LevelAlarm: return QStringLiteral("alarm");
    case LevelStel: return QStringLiteral("STEL alarm");
    case LevelTwa: return QStringLiteral("TWA alarm");
    case LevelOver: return QStringLiteral("over range");
    default: break;
    }
    return field.trimmed() == QLatin1String("*****") ? QStringLiteral("not used") : notRead(field);
}

QString gasRecordText(const QString &field)
{
    const auto r = readGasRecord(field);
    if (!r)
        return notRead(field);
    // A record that reads but is not enabled is a channel without a sensor. Its name and scale are
    // not shown.
    if (!r->enabled)
        return QStringLiteral("no sensor");
    return QStringLiteral("%1, full scale %2 %3, resolution %4")
        .arg(r->name, QString::number(double(r->fullScale)), r->unit, QString::number(double(r->resolution)));
}

QString numberOr(const QString &field, std::optional<qint32> v)
{
    return v ? QString::number(*v) : notRead(field);
}

// Only the first field is shown, and any further fields are ignored. When there is no field at
// all, value(0) gives an empty string.
void oneField(const Entry &e, const QStringList &f, QList<Field> &out)
{
    const QString field = f.value(0);
    const QString name = QLatin1String(e.name);
    const QString unit = unitOf(e);
    switch (e.layout) {
    case Layout::Text: out.append({name, readText(field), unit}); break;
    case Layout::Dec: {
        const auto v = readDec(field);
        out.append({name, numberOr(field, v ? std::optional<qint32>(*v) : std::nullopt), unit});
        break;
    }
    case Layout::Dec32: out.append({name, numberOr(field, readDec32(field)), unit}); break;
    case Layout::Hex: {
        const auto v = readHex16(field);
        out.append({name, numberOr(field, v ? std::optional<qint32>(*v) : std::nullopt), unit});
        break;
    }
    case Layout::Hex32: out.append({name, numberOr(field, readHex32(field)), unit}); break;
    case Layout::Flag:
        out.append({name, readFlag(field) ? QStringLiteral("on") : QStringLiteral("off"), unit});
        break;
    // "1" gives ON and "0" gives OFF. "2" is shown as 2, and a field that is no decimal number is
    // marked unreadable.
    case Layout::OnOff: {
        const auto v = readDec(field);
        out.append({name,
                    !v        ? notRead(field)
                    : *v == 1 ? QStringLiteral("ON")
                    : *v == 0 ? QStringLiteral("OFF")
                              : QString::number(*v),
                    unit});
        break;
    }
    case Layout::Date12: {
        const auto d = readDate12(field);
        out.append({name,
                    d ? d->toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : notRead(field),
                    unit});
        break;
    }
    // A block number has no unit, whatever the entry's key says.
    case Layout::Block: {
        const auto v = readHex32(field);
        out.append({name, numberOr(field, v), QString()});
        break;
    }
    default: break;
    }
}

// Each field becomes "<name> N". At most ten fields are shown and the rest are ignored. Units are
// looked up for channels 1 to 5 only.
void perChannel(const Entry &e, const QStringList &f, const CommandCatalogue::Units &units, QList<Field> &out)
{
    const QString prefix = QLatin1String(e.name);
    for (int ch = 0; ch < f.size() && ch < 10; ++ch) {
        // For ch 0 this gives "Warning 1" for A1. For ch 9 it spells out "10", because '1' + 9 is
        // no longer a digit.
        const QString name =
            ch < 9 ? prefix + u' ' + QChar(char16_t(u'1' + ch)) : prefix + QStringLiteral(" 10");
        const QString &field = f.at(ch);
        switch (e.layout) {
        case Layout::Levels: {
            const QString text = levelText(field);
            const bool number = readReal(field).has_value();
            // The channel unit goes only with a number. Words such as "alarm" or "not used" get
            // none.
            out.append({name, text, number && ch < 5 ? units.channel[ch] : QString()});
            break;
        }
        case Layout::GasRecords: out.append({name, gasRecordText(field), QString()}); break;
        case Layout::Analog: {
            const auto v = readHex32(field);
            out.append({name, numberOr(field, v), QString()});
            break;
        }
        case Layout::Readings: {
            const auto v = readReal(field);
            out.append({name, v ? QString::number(double(*v)) : notRead(field),
                        v && ch < 5 ? units.channel[ch] : QString()});
            break;
        }
        case Layout::History: {
            // date12 of the calibration, then the values before and after it.
            const auto d = readDate12(field.left(12));
            out.append({name,
                        QStringLiteral("%1, before %2, after %3")
                            .arg(d ? d->toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                   : notRead(field.left(12)),
                                 field.mid(12, 5).trimmed(), field.mid(17, 5).trimmed()),
                        QString()});
            break;
        }
        default: break;
        }
    }
}

// Shows up to two entries and stops at the first one whose fields run past the list. Each entry
// ends in four fields read in this order: name, full scale, resolution, unit. With seven fields
// per entry, the leading field is skipped. GasList entry 2 starts at 7 and its name is at 8.
// GasLibrary entry 1 starts at 1 and its name is at 1.
void gasEntries(const QStringList &f, int first, int fieldsPerEntry, QList<Field> &out)
{
    for (int entry = 0; entry < 2; ++entry) {
        const int at = first + entry * fieldsPerEntry;
        if (at + fieldsPerEntry > f.size())
            break;
        const int nameAt = at + fieldsPerEntry - 6;
        out.append({QStringLiteral("Entry %1").arg(entry + 1),
                    QStringLiteral("%1, full scale %2 %3, resolution %4")
                        .arg(f.at(nameAt).trimmed(), f.at(nameAt + 1).trimmed(), f.at(nameAt + 3).trimmed(),
                             f.at(nameAt + 2).trimmed()),
                    QString()});
    }
}

// An unknown code or an empty field list gives no fields.
QList<Field> fieldsOf(QStringView code, const QStringList &f, const CommandCatalogue::Units &units)
{
    QList<Field> out;
    const Entry *e = entryOf(code);
    if (!e || f.isEmpty())
        return out;
    switch (e->layout) {
    case Layout::None: break;
    // The fields are joined back with commas because the whole answer text is the model name.
    case Layout::Model: out.append({QStringLiteral("Model"), f.join(u','), QString()}); break;
    case Layout::Text:
    case Layout::Dec:
    case Layout::Dec32:
    case Layout::Hex:
    case Layout::Hex32:
    case Layout::Flag:
    case Layout::OnOff:
    case Layout::Date12:
    case Layout::Block: oneField(*e, f, out); break;
    case Layout::Levels:
    case Layout::GasRecords:
    case Layout::Analog:
    case Layout::Readings:
    case Layout::History: perChannel(*e, f, units, out); break;
    case Layout::Station:
        // "****" first means the second field is the station identifier. Otherwise the first field
        // is a hexadecimal station number and the second its name.
        if (f.at(0) == QLatin1String("****")) {
            if (f.size() > 1)
                out.append({QStringLiteral("Station ID"), readText(f.at(1)), QString()});
        } else {
            const auto n = readHex16(f.at(0));
            out.append(
                {QStringLiteral("Station number"), n ? QString::number(*n) : notRead(f.at(0)), QString()});
            if (f.size() > 1)
                out.append({QStringLiteral("Station name"), readText(f.at(1)), QString()});
        }
        break;
    case Layout::GasList: gasEntries(f, 0, 7, out); break;
    case Layout::GasLibrary:
        // The block number is shown as sent, not parsed.
        out.append({QStringLiteral("Block"), f.at(0), QString()});
        gasEntries(f, 1, 6, out);
        break;
    case Layout::Constants:
        // Answer fields beyond the named ones are shown as "Field N", counting from 1.
        for (int i = 0; i < f.size(); ++i)
            out.append({i < e->names.size() ? e->names.at(i) : QStringLiteral("Field %1").arg(i + 1), f.at(i),
                        QString()});
        break;
    case Layout::Fields:
        for (int i = 0; i < f.size(); ++i)
            out.append({QStringLiteral("Field %1").arg(i + 1), f.at(i), QString()});
        break;
    }
    return out;
}

} // namespace

bool CommandCatalogue::knows(QStringView code)
{
    return entryOf(code) != nullptr;
}

// True only for a write access whose layout shows single values, levels or constants. "A1,W" gives
// true, while "A1,R" and "GJ,W" give false. The third character is not checked.
bool CommandCatalogue::echoes(QStringView code)
{
    const Entry *e = entryOf(code);
    if (!e || code.size() < 4 || code.at(3) != u'W')
        return false;
    switch (e->layout) {
    case Layout::Text:
    case Layout::Dec:
    case Layout::Dec32:
    case Layout::Hex:
    case Layout::Hex32:
    case Layout::Flag:
    case Layout::OnOff:
    case Layout::Date12:
    case Layout::Levels:
    case Layout::Constants: return true;
    default: break;
    }
    return false;
}

// The cache key holds the two code characters and the access letter. Only exact four-character
// codes with a comma are cached, because for an unknown code meaningOf quotes the whole text,
// which a longer code would not share with its key. Past 4096 entries the text is worked out on
// every call.
QString CommandCatalogue::meaning(QStringView code)
{
    // The same few texts over and over: made once per code and access.
    static QHash<quint64, QString> cache;
    const quint64 key = (quint64(keyOf(code)) << 16) | (code.size() > 3 ? code.at(3).unicode() : 0);
    if (code.size() == 4 && code.at(2) == u',') {
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
        if (cache.size() < 4096)
            return cache[key] = meaningOf(code);
    }
    return meaningOf(code);
}

// A text of the entry's own for the access wins. Otherwise the text is built from the subject and
// the access letter, and a code with no access letter gives the subject capitalized. "SZ,C" gives
// "Ask for the zero calibration result", while "SZ,E" gives "Apply zero calibration".
QString CommandCatalogue::meaningOf(QStringView code)
{
    const Entry *e = entryOf(code);
    const QChar access = code.size() > 3 ? code.at(3) : QChar();
    if (!e)
        return QStringLiteral("Command %1").arg(code);
    const char *own = access == u'R'   ? e->read
                      : access == u'W' ? e->write
                      : access == u'C' ? e->check
                      : access == u'E' ? e->execute
                                       : "";
    if (*own)
        return QLatin1String(own);
    const QString subject = QLatin1String(e->subject);
    switch (access.unicode()) {
    case u'R': return QStringLiteral("Read ") + subject;
    case u'W': return QStringLiteral("Write ") + subject;
    case u'C': return QStringLiteral("Ask how the %1 is going").arg(subject);
    case u'E': return QStringLiteral("Apply ") + subject;
    default: break;
    }
    return capitalized(subject);
}

QString CommandCatalogue::operation(QStringView code)
{
    const Entry *e = entryOf(code);
    if (!e)
        return QStringLiteral("other");
    const QString &op = e->operation;
    // This check has to come before the rule below, because HC's op is Read and "HC,W" would
    // otherwise fall under Update.
    if (code == u"HC,W")
        return QStringLiteral("clock"); // set on its own, never by the Update
    // Settings are read by the read list and written by the Update sequence.
    if (op == QLatin1String(Read) && code.size() > 3 && code.at(3) == u'W')
        return QLatin1String(Update);
    // For example, "A1,E" gives "calibration", while "A1,R" keeps "read".
    if (op == QLatin1String(Read) && code.size() > 3 && code.at(3) == u'E')
        return QStringLiteral("calibration");
    return op;
}

// Requests and answers are decoded by the same layout, so a write's request fields read like its
// answer.
QList<LogExchange::Field> CommandCatalogue::requestFields(QStringView code, const QStringList &fields,
                                                          const Units &units)
{
    return fieldsOf(code, fields, units);
}

QList<LogExchange::Field> CommandCatalogue::answerFields(QStringView code, const QStringList &fields,
                                                         const Units &units)
{
    return fieldsOf(code, fields, units);
}

void CommandCatalogue::learnUnits(const QStringList &records, Units &units)
{
    // Anything but exactly five records leaves the Units untouched.
    if (records.size() != 5)
        return;
    for (int ch = 0; ch < 5; ++ch) {
        const auto r = readGasRecord(records.at(ch));
        // A channel whose record is unreadable or has no sensor gets an empty unit, so its
        // readings and levels are shown without one.
        units.channel[ch] = r && r->enabled ? r->unit : QString();
    }
}
