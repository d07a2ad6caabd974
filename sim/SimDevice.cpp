/*
 * Simulates the instrument's side of the text protocol, where each frame looks like
 * "CC,A,request": a two-letter code, an access letter (R, W, C or E), then the request. handle()
 * checks the frame shape and hands it to the read, write, check or execute answer. Stored fields
 * live in m_fields, keyed by code and seeded from the factory table. Writes are checked against
 * the rule table before they are stored, so later reads return what was written. The XC, XY, UX
 * and SZ writes start a countdown that check polls run down before the action finishes. Fields,
 * stations, zero errors and the no-sensor mask can be saved to and restored from a versioned
 * QDataStream blob.
 */
#include "SimDevice.h"

#include "SimFrame.h"

#include <QDataStream>
#include <QDateTime>
#include <QIODevice>

#include <algorithm>
#include <cmath>

namespace {

// The form in which a write carries its fields, checked before the value is stored.
enum class Form {
    // Stored as sent, with no check, just like Any.
    Text,
    Dec,
    Hex,
    // Must be exactly "0" or "1", untrimmed.
    Flag,
    // Written as a decimal, stored as four uppercase hex digits of its low 16 bits.
    DecToHex,
    // Written as a decimal, stored as "1" if it is nonzero and "0" otherwise.
    DecToFlag,
    // Five fields, each either "*****" or a number.
    Levels,
    // Five fields, each exactly as long as one 25-character gas record.
    GasRecords,
    // Fourteen fields, that is two entries of seven, whose entry numbers are kept from the stored
    // value.
    LsEntries,
    // The field count must equal WriteRule::count.
    Count,
    // A single field that parses as a double.
    Numeric,
    // Exactly "0", "1" or "2".
    Choice,
    Any
};

struct WriteRule
{
    const char *code;
    Form form;
    int count; // fields for Form::Count
};

// writeRule() searches this table, and the first matching code wins. A code not listed here, and
// not handled earlier in answerWrite, is answered with NAK. A listed code that has no factory
// value, such as "UG", gets a stored field on its first accepted write and can be read after that.
const WriteRule kWriteRules[] = {
    {"XZ", Form::Text, 0},      {"IN", Form::Text, 0},       {"HN", Form::Text, 0},
    {"BS", Form::Text, 0},      {"AP", Form::Dec, 0},        {"XP", Form::Hex, 0},
    {"SD", Form::Flag, 0},      {"SM", Form::Dec, 0},        {"SC", Form::Hex, 0},
    {"XB", Form::DecToHex, 0},  {"XW", Form::Dec, 0},        {"XT", Form::Hex, 0},
    {"HF", Form::Hex, 0},       {"GJ", Form::GasRecords, 0}, {"A1", Form::Levels, 0},
    {"A2", Form::Levels, 0},    {"AS", Form::Levels, 0},     {"AW", Form::Levels, 0},
    {"AT", Form::Dec, 0},       {"SG", Form::DecToFlag, 0},  {"SJ", Form::DecToFlag, 0},
    {"CP", Form::Hex, 0},       {"UQ", Form::Dec, 0},        {"AF", Form::Dec, 0},
    {"LS", Form::LsEntries, 0}, {"LP", Form::Dec, 0},        {"AM", Form::Dec, 0},
    {"UJ", Form::Choice, 0},    {"BP", Form::Any, 0},        {"UZ", Form::Any, 0},
    {"UG", Form::Any, 0},       {"BU", Form::Count, 4},      {"WB", Form::Count, 3},
    {"C1", Form::Count, 8},     {"C2", Form::Count, 8},      {"C8", Form::Count, 4},
    {"C5", Form::Count, 4},     {"CW", Form::Count, 2},      {"CV", Form::Count, 2},
    {"CB", Form::Count, 4},     {"CC", Form::Count, 4},      {"CA", Form::Count, 4},
    {"C3", Form::Count, 4},     {"C4", Form::Count, 4},      {"CY", Form::Numeric, 0},
    {"CX", Form::Numeric, 0},   {"CE", Form::Numeric, 0},    {"CK", Form::Numeric, 0},
    {"CF", Form::Numeric, 0},   {"CM", Form::Numeric, 0},    {"CD", Form::Numeric, 0},
    {"CL", Form::Numeric, 0},
};

// Linear search over the table; returns nullptr for a code it does not know.
const WriteRule *writeRule(const QByteArray &code)
{
    for (const WriteRule &r : kWriteRules) {
        if (code == r.code)
            return &r;
    }
    return nullptr;
}

// Factory values of every command that answers with stored fields, as they go on the wire.
const QList<QPair<QByteArray, QByteArray>> &factoryFields()
{
    // Each GJ record is 25 characters wide. Characters 16 to 20 hold the resolution that
    // decimals() reads, so "  0.1" gives one decimal for the O2 channel.
    static const QList<QPair<QByteArray, QByteArray>> fields = {
        {"VP", "20417"},
        {"XZ", "TQ SERVICE      "},
        {"IN", "TQ5K-24A-000123     "},
        {"HN", "DUMMY-000123        "},
        {"AP", "1"},
        {"XP", "003C"},
        {"SD", "1"},
        {"SM", "0"},
        {"SC", "0014"},
        {"XB", "0001"},
        {"XW", "1"},
        {"XT", "000A"},
        {"HF", "80"},
        {"GJ", "CH4          100    1%LEL,"
               "O2          25.0  0.1vol%,"
               "H2S         30.0  0.1ppm ,"
               "CO           500    1ppm ,"
               "CH4        100.0  0.1vol%"},
        {"A1", "   10, 19.5,  5.0,   25, 10.0"},
        {"A2", "   50, 18.0, 10.0,   50, 50.0"},
        {"AS", "*****,*****, 15.0,  200,*****"},
        {"AW", "*****,*****,  1.0,   25,*****"},
        {"HA", "0312,0F8A,07D0,0000,0C35,0A10,0001,0800,0FFF,0123"},
        {"VS", "A5C3"},
        {"AT", "1"}, // falling oxygen alarm: warning 19.5 above alarm 18.0
        {"SG", "1"},
        {"SJ", "0"},
        {"CP", "00C8"},
        {"UQ", "1"},
        {"AF", "1"},
        {"BS", "STD-01    "},
        {"LS", "0,Methane   ,100,1,%LEL,0001,3F800000,"
               "1,Propane   ,100.0,0.1,vol%,0002,3FC00000"},
        {"OG", "0800,0F00"},
        {"VG", "0810,0F10"},
        {"V2", "0100,0200,0300,0110,0210,0310,0400"},
        {"C1", "1,0200,1,1F40,1,0210,1,1E00"},
        {"C2", "1,0204,1,1F20,1,0214,1,1E10"},
        {"C8", "1,0300,1,2A00"},
        {"C5", "1,0180,1,0190"},
        {"CW", "0123,0456"},
        {"CV", "0124,0457"},
        {"CB", "0010,0020,0030,0040"},
        {"CC", "0011,0021,0031,0041"},
        {"CA", "0012,0022,0032,0042"},
        {"C3", "0013,0023,0033,0043"},
        {"C4", "0014,0024,0034,0044"},
        {"CY", "100"},
        {"CX", "250"},
        {"CE", "50"},
        {"CK", "1000"},
        {"CF", "20.9"},
        {"CM", "500"},
        {"CD", "25"},
        {"CL", "75"},
        {"CN", "12"},
        {"SO", "240115093012  2.0  0.0,240115093105 20.7 20.9,240115093150  0.3  0.0,"
               "240115093233    2    0,240115093318 0.05 0.00"},
        {"SA", "   50, 20.9, 25.0,   50, 50.0"},
        {"LP", "0"},
        {"BP", "01"},
        {"AM", "0"},
        {"UJ", "0"},
        {"UZ", "0000"},
        {"AO", "0000"},
        {"BU", "1,2,1,0"},
        {"WB", "1,1,1"},
        {"SZ", "0,0,0,0"},
        {"S1", "0,0,0,0"},
    };
    return fields;
}

QByteArray factoryValue(const QByteArray &code)
{
    // Returns an empty value for a code that is not in the factory table.
    for (const auto &[c, fields] : factoryFields()) {
        if (c == code)
            return fields;
    }
    return {};
}

// Gas-library blocks of "LI,R,nn": two entries of six fields each.
const QByteArray kLibrary[] = {
    "Methane   ,100,1,%LEL,0001,3F800000,Propane   ,100,1,%LEL,0002,3FC00000",
    "Isobutane ,100,1,%LEL,0003,3FD9999A,Hydrogen  ,100,1,%LEL,0004,3F4CCCCD",
    "Ethanol   ,100,1,%LEL,0005,3FA66666,Toluene   ,100,1,%LEL,0006,40000000",
};

// Twenty-five asterisks fill one whole GJ record and mark a channel that has no sensor;
// hasSensor() compares against this.
const QByteArray kNoSensor(25, '*');
// Five asterisks stand in for a level or a reading on a channel without a sensor.
const QByteArray kNoLevel("*****");

bool isDec(const QByteArray &t)
{
    bool ok = false;
    t.trimmed().toLongLong(&ok, 10);
    return ok;
}

// The value is trimmed and parsed as hex, so "003c" passes and is stored as "003C". A blank value
// is refused explicitly.
bool isHex(const QByteArray &t)
{
    bool ok = false;
    t.trimmed().toULongLong(&ok, 16);
    return ok && !t.trimmed().isEmpty();
}

bool isNumeric(const QByteArray &t)
{
    bool ok = false;
    t.trimmed().toDouble(&ok);
    return ok;
}

// One trailing empty field is dropped, so "1,2," gives two fields. An empty request still gives
// one empty field, because the list then has only one element.
QList<QByteArray> splitFields(const QByteArray &fields)
{
    QList<QByteArray> list = fields.split(',');
    if (list.size() > 1 && list.last().isEmpty())
        list.removeLast(); // a write whose every field is followed by ","
    return list;
}

// A value the way the instrument prints it: `dec` decimals, right-aligned in five characters.
QByteArray num5(double v, int dec)
{
    // For example, 20.7 with one decimal prints as " 20.7", and 2.0 with no decimals prints as "
    // 2".
    return QByteArray::number(v, 'f', dec).rightJustified(5, ' ').right(5);
}

QByteArray nakText(const QByteArray &text)
{
    // The first four characters are the code, the comma and the access letter, so "AF,W,5" is
    // refused as "AF,W," followed by NAK. Text shorter than four characters gets the placeholder
    // head instead.
    const QByteArray head = text.size() >= 4 ? text.left(4) : QByteArray("??,?");
    return head + ',' + SimFrame::NAK;
}

QByteArray ackText(const QByteArray &code, char access)
{
    return code + ',' + access + ',' + SimFrame::ACK;
}

SimReply one(const QByteArray &text)
{
    SimReply r;
    r.texts.append(text);
    return r;
}

// Readings in clean air, the zero error a fresh instrument shows, and how far the readings wander.
constexpr double kCleanAir[SimDevice::Channels] = {0.0, 20.9, 0.0, 0.0, 0.0};
// A reading before zero calibration is the clean-air value plus this error, so O2 reads 20.7. Zero
// calibration then sets the channel's error to 0.
constexpr double kZeroError[SimDevice::Channels] = {2.0, -0.2, 0.3, 2.0, 0.05};
constexpr double kWander[SimDevice::Channels] = {1.0, 0.1, 0.1, 1.0, 0.02};

} // namespace

// The flash image is built only here. factoryReset() leaves it alone, so a UX reset keeps the
// flash.
SimDevice::SimDevice()
{
    buildFlash();
    factoryReset();
}

// This replaces every stored field, the station names, the station id and the zero errors.
// m_noSensor is not cleared, so channels marked as having no sensor stay that way after a reset,
// because applyNoSensor() runs again at the end.
void SimDevice::factoryReset()
{
    m_fields.clear();
    for (const auto &[code, fields] : factoryFields())
        m_fields.insert(code, fields);
    m_stationId = "STATION-A       ";
    m_stations.clear();
    // For n = 0 the name is "Point 001", padded with spaces to 16 characters.
    for (int n = 0; n < Stations; ++n)
        m_stations.append(QByteArray("Point ")
                              .append(QByteArray::number(n + 1).rightJustified(3, '0'))
                              .leftJustified(16, ' '));
    for (int i = 0; i < Channels; ++i)
        m_zeroError[i] = kZeroError[i];
    m_zeroResult = "00000";
    applyNoSensor();
}

namespace {
constexpr quint32 kStateMagic = 0x54513553; // "TQ5S"
constexpr qint32 kStateVersion = 1;
} // namespace

// The values are written in the order restoreState() reads them, using a fixed stream version;
// changing one side without the other breaks every saved blob.
QByteArray SimDevice::saveState() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kStateMagic << kStateVersion << m_fields << m_stations << m_stationId << m_zeroResult
        << m_noSensor;
    for (const double e : m_zeroError)
        out << e;
    return bytes;
}

// Everything is read into locals first and only copied into the device once all checks pass. On a
// false return the device is unchanged, and SimBench then factory resets it. An empty blob reads a
// zero magic and fails.
bool SimDevice::restoreState(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 version = 0;
    in >> magic >> version;
    if (magic != kStateMagic || version != kStateVersion)
        return false;
    QHash<QByteArray, QByteArray> fields;
    QList<QByteArray> stations;
    QByteArray stationId;
    QByteArray zeroResult;
    unsigned noSensor = 0;
    double zeroError[Channels] = {};
    in >> fields >> stations >> stationId >> zeroResult >> noSensor;
    for (double &e : zeroError)
        in >> e;
    // The blob is refused if the stream failed, if the station count is not Stations, or if there
    // are no fields.
    if (in.status() != QDataStream::Ok || stations.size() != Stations || fields.isEmpty())
        return false;
    m_fields = fields;
    m_stations = stations;
    m_stationId = stationId;
    m_zeroResult = zeroResult;
    m_noSensor = noSensor;
    std::copy(std::begin(zeroError), std::end(zeroError), std::begin(m_zeroError));
    return true;
}

// A channel out of range is ignored. Each channel has one bit in m_noSensor, and applyNoSensor()
// rewrites the fields to match the mask.
void SimDevice::setNoSensor(int channel, bool none)
{
    if (channel < 0 || channel >= Channels)
        return;
    if (none)
        m_noSensor |= 1u << channel;
    else
        m_noSensor &= ~(1u << channel);
    applyNoSensor();
}

// Presence comes from the stored GJ record, not from the mask, so writing a GJ record of 25
// asterisks also removes the sensor. A channel out of range counts as having none.
bool SimDevice::hasSensor(int channel) const
{
    const QList<QByteArray> records = m_fields.value("GJ").split(',');
    return channel >= 0 && channel < records.size() && records.at(channel) != kNoSensor;
}

// For each masked channel in GJ, the level fields and SO, the entry is replaced with its
// placeholder. In GJ only, an unmasked channel that still holds asterisks gets its factory record
// back; level and history entries are not restored. A field with fewer than five entries is
// changed only in the entries it has.
void SimDevice::applyNoSensor()
{
    const QList<QByteArray> factory = factoryValue("GJ").split(',');
    for (const char *code : {"GJ", "A1", "A2", "AS", "AW", "SO"}) {
        QList<QByteArray> list = m_fields.value(code).split(',');
        for (int ch = 0; ch < Channels && ch < list.size(); ++ch) {
            const bool none = m_noSensor & (1u << ch);
            if (qstrcmp(code, "GJ") == 0) {
                if (none)
                    list[ch] = kNoSensor;
                else if (list[ch] == kNoSensor)
                    list[ch] = factory.at(ch);
            } else if (qstrcmp(code, "SO") == 0) {
                if (none)
                    list[ch] = QByteArray(12, ' ') + "----------";
            } else if (none) {
                list[ch] = kNoLevel;
            }
        }
        m_fields.insert(code, list.join(','));
    }
}

// The shortest frame that passes is five characters, such as "AF,R,". For "AF,W,1" the code is
// "AF", the access letter is 'W' and the request is "1".
SimReply SimDevice::handle(const QByteArray &text)
{
    if (text.size() < 5 || text.at(2) != ',' || text.at(4) != ',')
        return one(nakText(text));
    const QByteArray code = text.left(2);
    const QByteArray request = text.mid(5);
    switch (text.at(3)) {
    case 'R': return answerRead(code, request);
    case 'W': return answerWrite(code, request, text);
    case 'C': return answerCheck(code);
    case 'E': return answerExecute(code);
    default: return one(nakText(text));
    }
}

SimReply SimDevice::answerRead(const QByteArray &code, const QByteArray &request)
{
    const QByteArray head = code + ",R,";
    // "****" reads the station id. Any other request is a hex station index from 0 to Stations -
    // 1, echoed back as four uppercase digits, so "a" answers "XS,R,000A,<name>".
    if (code == "XS") {
        if (request.trimmed() == "****")
            return one(head + "****," + m_stationId);
        bool ok = false;
        const int n = request.trimmed().toInt(&ok, 16);
        if (!ok || n < 0 || n >= Stations)
            return one(nakText(head));
        return one(head + request.trimmed().rightJustified(4, '0').toUpper() + ',' + m_stations.at(n));
    }
    if (code == "RC")
        return one(head + m_model); // the whole text after "RC,R," is the model, commas and all
    if (code == "HC")
        return one(head + clockText());
    if (code == "DN")
        return one(head + readings());
    // Library blocks are 1 to 3 in hex, echoed back as two digits, so "3" answers "LI,R,03,"
    // followed by the third block.
    if (code == "LI") {
        bool ok = false;
        const int block = request.trimmed().toInt(&ok, 16);
        if (!ok || block < 1 || block > 3)
            return one(nakText(head));
        return one(head + request.trimmed().rightJustified(2, '0').toUpper() + ',' + kLibrary[block - 1]);
    }
    // The listing answers with several frames, where other reads answer with one.
    if (code == "EF") {
        SimReply r;
        r.texts = listing();
        return r;
    }
    // Answers with the raw bytes of one flash block instead of text; blocks run from 0 to
    // FlashBlocks - 1.
    if (code == "EP") {
        bool ok = false;
        const int block = request.trimmed().toInt(&ok, 16);
        if (!ok || block < 0 || block >= FlashBlocks)
            return one(nakText(head));
        SimReply r;
        r.raw = m_flash.mid(qsizetype(block) * FlashBlockSize, FlashBlockSize);
        return r;
    }
    // Any other code is read from the stored fields, and a code with no field is answered with
    // NAK.
    const auto it = m_fields.constFind(code);
    if (it == m_fields.constEnd())
        return one(nakText(head));
    return one(head + it.value());
}

SimReply SimDevice::answerWrite(const QByteArray &code, const QByteArray &request, const QByteArray &text)
{
    const QByteArray head = code + ",W,";
    // Actions answered with a bare acknowledgement.
    if (code == "XC" || code == "XY" || code == "UX") {
        // Each check poll now answers busy until the countdown runs out; see answerCheck().
        m_busyLeft.insert(code, m_busyPolls);
        return one(ackText(code, 'W'));
    }
    // The reply carries powerOff for the caller to act on.
    if (code == "RO") {
        SimReply r = one(ackText(code, 'W'));
        r.powerOff = true;
        return r;
    }
    if (code == "DW" || code == "UD" || code == "UP")
        return one(ackText(code, 'W'));
    if (code == "SZ" || code == "S1" || code == "S2") {
        // Five channel flags; a span request carries the span gas concentrations behind them.
        const QByteArray flags = request.split(',').first().trimmed();
        // The flags must be exactly five characters of '0' and '1', such as "11000".
        if (flags.size() != Channels || flags.count('0') + flags.count('1') != Channels)
            return one(nakText(head));
        // Zero calibration keeps the flags and runs later. Its result is given by check polls,
        // once the countdown has run out.
        if (code == "SZ") {
            m_zeroFlags = flags;
            m_busyLeft.insert(code, m_busyPolls);
            return one(ackText(code, 'W'));
        }
        QByteArray result;
        // A channel gets '0' (calibrated) only if its flag is set and it has a sensor. So flags
        // "10100" with no sensor on channel 2 give "01111".
        for (int ch = 0; ch < Channels; ++ch)
            result.append(flags.at(ch) == '1' && hasSensor(ch) ? '0' : '1');
        recordSpanCalibration(result, request);
        return one(head + result);
    }
    // The value is echoed back unchanged if it is numeric, and nothing is stored.
    if (code == "SN")
        return isNumeric(request) ? one(text) : one(nakText(head));
    // The request is expected as yyMMddHHmmss with a 2000-based year. The offset in seconds from
    // now is kept and used by later clock reads and by calibration dates.
    if (code == "HC") {
        const QByteArray d = request.trimmed();
        const QDateTime when(QDate(2000 + d.mid(0, 2).toInt(), d.mid(2, 2).toInt(), d.mid(4, 2).toInt()),
                             QTime(d.mid(6, 2).toInt(), d.mid(8, 2).toInt(), d.mid(10, 2).toInt()));
        if (d.size() != 12 || !isDec(d) || !when.isValid())
            return one(nakText(head));
        m_clockOffset = QDateTime::currentDateTime().secsTo(when);
        return one(text);
    }
    // A write needs exactly two fields. "****" sets the station id; otherwise the first field is a
    // hex station index, and the name is stored as sent, without padding.
    if (code == "XS") {
        const QList<QByteArray> f = request.split(',');
        if (f.size() != 2)
            return one(nakText(head));
        if (f.at(0).trimmed() == "****") {
            m_stationId = f.at(1);
            return one(text);
        }
        bool ok = false;
        const int n = f.at(0).toInt(&ok, 16);
        if (!ok || n < 0 || n >= Stations)
            return one(nakText(head));
        m_stations[n] = f.at(1);
        return one(text);
    }

    const WriteRule *rule = writeRule(code);
    if (!rule)
        return one(nakText(head));
    const QList<QByteArray> fields = splitFields(request);
    // Unless the form changes it below, the request is stored exactly as sent.
    QByteArray stored = request;
    bool ok = true;
    switch (rule->form) {
    case Form::Text:
    case Form::Any: break;
    case Form::Dec: ok = isDec(request); break;
    case Form::Hex:
        ok = isHex(request);
        stored = request.trimmed().toUpper();
        break;
    case Form::Flag: ok = request == "0" || request == "1"; break;
    case Form::DecToHex:
        ok = isDec(request);
        // For example, "300" is stored as "012C", and "-1" masked to 16 bits is stored as "FFFF".
        stored = QByteArray::number(request.trimmed().toInt() & 0xFFFF, 16).toUpper().rightJustified(4, '0');
        break;
    case Form::DecToFlag:
        ok = isDec(request);
        // For example, "5" is stored as "1".
        stored = request.trimmed().toInt() != 0 ? "1" : "0";
        break;
    case Form::Levels:
        ok = fields.size() == Channels;
        for (const QByteArray &f : fields)
            ok = ok && (f == kNoLevel || isNumeric(f));
        break;
    case Form::GasRecords:
        ok = fields.size() == Channels;
        for (const QByteArray &f : fields)
            ok = ok && f.size() == kNoSensor.size();
        break;
    case Form::LsEntries: {
        // The first entry number is in field 0 and the second in field 7. They are taken from the
        // current LS value, which falls back to "0" and "1".
        ok = fields.size() == 14;
        if (ok) {
            // The instrument keeps its own entry numbers; the write carries "00" for both.
            QList<QByteArray> entries = fields;
            const QList<QByteArray> old = m_fields.value("LS").split(',');
            entries[0] = old.value(0, "0");
            entries[7] = old.value(7, "1");
            stored = entries.join(',');
        }
        break;
    }
    case Form::Count: ok = fields.size() == rule->count; break;
    case Form::Numeric: ok = fields.size() == 1 && isNumeric(request); break;
    case Form::Choice: ok = request == "0" || request == "1" || request == "2"; break;
    }
    if (!ok)
        return one(nakText(head));
    // A UZ write that is not exactly four characters is accepted and echoed back, but not stored.
    if (code != "UZ" || request.size() == 4)
        m_fields.insert(code, stored);
    // A value read back in another form than it is written in ("XB": written decimal, read hex;
    // "SG", "SJ": written decimal, read as a flag) is echoed in its read form.
    if (rule->form == Form::DecToHex || rule->form == Form::DecToFlag)
        return one(head + stored);
    // Every other echo is the request itself, so the answer frame equals the command frame byte for
    // byte (the level writes are confirmed that way).
    return one(text);
}

// Only the four busy actions can be checked. Each poll lowers the pending count and answers SUB.
// The first poll after it reaches zero removes the entry, finishes the action and answers
// normally. With m_busyPolls = 2 the polls answer SUB, SUB, then done. A check with nothing
// pending answers done straight away.
SimReply SimDevice::answerCheck(const QByteArray &code)
{
    if (code != "XC" && code != "XY" && code != "UX" && code != "SZ")
        return one(nakText(code + ",C"));
    const auto it = m_busyLeft.find(code);
    if (it != m_busyLeft.end()) {
        if (it.value() > 0) {
            --it.value();
            return one(code + ",C," + SimFrame::SUB);
        }
        m_busyLeft.erase(it);
        finishAction(code);
    }
    if (code == "SZ")
        return one(code + ",C," + m_zeroResult);
    return one(ackText(code, 'C'));
}

SimReply SimDevice::answerExecute(const QByteArray &code)
{
    // These codes are acknowledged and change nothing.
    if (code == "C1" || code == "C2" || code == "C8" || code == "C5" || code == "XH")
        return one(ackText(code, 'E'));
    return one(nakText(code + ",E"));
}

void SimDevice::finishAction(const QByteArray &code)
{
    // UX resets the device only after its countdown has run out; XC and XY do nothing more when
    // they finish.
    if (code == "UX")
        factoryReset();
    else if (code == "SZ")
        finishZeroCalibration();
}

void SimDevice::finishZeroCalibration()
{
    // The date uses the same clock offset as clock reads, so calibration dates follow a clock that
    // was set by an HC write.
    const QByteArray date = QDateTime::currentDateTime()
                                .addSecs(m_clockOffset)
                                .toString(QStringLiteral("yyMMddHHmmss"))
                                .toLatin1();
    QList<QByteArray> history = m_fields.value("SO").split(',');
    m_zeroResult.clear();
    for (int ch = 0; ch < Channels; ++ch) {
        // A channel is calibrated only if its flag is '1' and it has a sensor; missing flags count
        // as not set. If the history has fewer entries than channels, the result is still given
        // but no entry is written.
        const bool calibrate = ch < m_zeroFlags.size() && m_zeroFlags.at(ch) == '1' && hasSensor(ch);
        m_zeroResult.append(calibrate ? '0' : '1');
        if (!calibrate || ch >= history.size())
            continue;
        const int dec = decimals(ch);
        // For O2 with one decimal, the entry is the date + " 20.7" + " 20.9". Zeroing the error
        // also moves later DN readings back to clean air.
        history[ch] = date + num5(kCleanAir[ch] + m_zeroError[ch], dec) + num5(kCleanAir[ch], dec);
        m_zeroError[ch] = 0.0;
    }
    m_fields.insert("SO", history.join(','));
}

// Each channel the span calibrated gets a history entry: the reading before (a sensor that had
// drifted 4 % low) and the span gas concentration after.
void SimDevice::recordSpanCalibration(const QByteArray &result, const QByteArray &request)
{
    const QByteArray date = QDateTime::currentDateTime()
                                .addSecs(m_clockOffset)
                                .toString(QStringLiteral("yyMMddHHmmss"))
                                .toLatin1();
    const QList<QByteArray> values = request.split(',');
    QList<QByteArray> history = m_fields.value("SO").split(',');
    for (int ch = 0; ch < Channels && ch < history.size(); ++ch) {
        bool ok = false;
        // Field 0 of the request is the flags, so channel ch takes its span gas concentration from
        // field ch + 1.
        const double span = values.value(ch + 1).trimmed().toDouble(&ok);
        // A channel is recorded only if it was calibrated and its concentration parses.
        if (result.at(ch) != '0' || !ok)
            continue;
        const int dec = decimals(ch);
        // A span of 50 with no decimals writes "   48" as the reading before and "   50" as the
        // value after.
        history[ch] = date + num5(span * 0.96, dec) + num5(span, dec);
    }
    m_fields.insert("SO", history.join(','));
}

int SimDevice::decimals(int channel) const
{
    // Characters 16 to 20 of the GJ record hold the resolution. "  0.1" gives 1 decimal and "
    // 1" gives 0. A no-sensor record has no dot there, so it also gives 0.
    const QByteArray record = m_fields.value("GJ").split(',').value(channel);
    const QByteArray resolution = record.mid(16, 5).trimmed();
    const qsizetype dot = resolution.indexOf('.');
    return dot < 0 ? 0 : static_cast<int>(resolution.size() - dot - 1);
}

QByteArray SimDevice::clockText() const
{
    if (m_invalidClock)
        return "241341256161"; // month 13, hour 25: twelve digits that are no date
    return QDateTime::currentDateTime()
        .addSecs(m_clockOffset)
        .toString(QStringLiteral("yyMMddHHmmss"))
        .toLatin1();
}

QByteArray SimDevice::readings()
{
    QList<QByteArray> values;
    for (int ch = 0; ch < Channels; ++ch) {
        if (!hasSensor(ch)) {
            values.append(kNoLevel);
            continue;
        }
        // The wander follows a sine of the read count, offset per channel, so each DN read differs
        // from the last. The value is clamped at zero and printed with the channel's decimals.
        const double v = kCleanAir[ch] + m_zeroError[ch] + kWander[ch] * std::sin(m_readingCount * 0.9 + ch);
        values.append(num5(std::max(0.0, v), decimals(ch)));
    }
    // Every DN read advances the count, even when no channel has a sensor.
    ++m_readingCount;
    return values.join(',');
}

QList<QByteArray> SimDevice::listing() const
{
    constexpr int kFrameBytes = 128;
    QList<QByteArray> frames;
    // Sends the first m_listingBytes of flash in 128-byte frames. Each frame is numbered from 1
    // and carries its offset as six hex digits, its byte count and the bytes in hex. With 300
    // bytes the frames start at 000000, 000080 and 000100 and carry 128, 128 and 44 bytes.
    for (int offset = 0, n = 1; offset < m_listingBytes; offset += kFrameBytes, ++n) {
        const QByteArray bytes = m_flash.mid(offset, qMin(kFrameBytes, m_listingBytes - offset));
        frames.append("EF,R," + QByteArray::number(offset, 16).toUpper().rightJustified(6, '0') + ',' +
                      QByteArray::number(n) + ',' + QByteArray::number(bytes.size()) + ',' +
                      bytes.toHex().toUpper());
    }
    return frames;
}

void SimDevice::buildFlash()
{
    // Program area: a header text and varied bytes; the rest erased (0xFF) but for log records.
    m_flash = QByteArray(qsizetype(FlashBlocks) * FlashBlockSize, '\xFF');
    // The first 0x10000 bytes get a pattern that depends on the index; the header then overwrites
    // the start.
    for (int i = 0; i < 0x10000; ++i)
        m_flash[i] = static_cast<char>((i * 31 + (i >> 9)) & 0xFF);
    const QByteArray header("TQ-5000 FLASH IMAGE v1.02");
    m_flash.replace(0, header.size(), header);
    // Each log record starts its own 0x1000-byte slot from 0x40000, so record 5 begins at 0x45000
    // as "LOG#0005 CH4 O2 ".
    for (int rec = 0; rec < 64; ++rec) {
        const QByteArray log = "LOG#" + QByteArray::number(rec).rightJustified(4, '0') + " CH4 O2 ";
        m_flash.replace(0x40000 + qsizetype(rec) * 0x1000, log.size(), log);
    }
}
