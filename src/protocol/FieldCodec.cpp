/*
 * Converts between instrument field texts and values: space-padded text, decimal and hex integers,
 * 0/1 flags, reals with an asterisk placeholder, level words, floats as raw hex bits,
 * two-digit-year date stamps, fixed-length gas records and comma-separated gas table entries.
 * Readers return std::optional and give empty when the text does not parse or overflows the target
 * type, never a partial value. Writers always produce text, padded or cut to fixed widths. Integer
 * readers share NumericValue and toInteger's rounding, and hex readers share the digit checks of
 * hexValue.
 */
#include "protocol/FieldCodec.h"

#include "app/NumberText.h"

#include <QRegularExpression>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// The value of a numeric field (see IsNumeric), or empty.
std::optional<double> numberOf(const QString &text)
{
    return NumericValue(text);
}

// Classic integer conversion: halves to the even neighbour, then a range check.
template <typename Int> std::optional<Int> toInteger(std::optional<double> value)
{
    if (!value)
        return std::nullopt;
    // For example, 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2.
    const double r = std::nearbyint(*value); // default rounding mode: to nearest, ties to even
    // The range is checked after rounding, so for qint16 32767.4 is accepted as 32767 while
    // 32767.6 becomes 32768 and fails.
    if (r < std::numeric_limits<Int>::min() || r > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(r);
}

// Spaces only, as the instrument pads its fields with spaces.
QString trimSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only ' ' is removed, so tabs and other blanks stay, e.g. "  CO " gives "CO".
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

// Hex digits only (no sign, no prefix, no blanks), at most `maxValue`.
std::optional<quint64> hexValue(const QString &text, quint64 maxValue)
{
    if (text.isEmpty())
        return std::nullopt;
    quint64 v = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        int d = -1;
        if (u >= u'0' && u <= u'9')
            d = u - u'0';
        else if (u >= u'A' && u <= u'F')
            d = u - u'A' + 10;
        else if (u >= u'a' && u <= u'f')
            d = u - u'a' + 10;
        if (d < 0)
            return std::nullopt;
        // Checking after each digit keeps v at most maxValue times 16 plus 15, which fits in
        // quint64; "10000" with a maximum of 0xFFFF fails at its fifth digit.
        v = v * 16 + static_cast<quint64>(d);
        if (v > maxValue)
            return std::nullopt;
    }
    return v;
}

const QString kAsterisks5 = QStringLiteral("*****");

} // namespace

namespace FieldCodec {

QString noSensorRecord()
{
    // A record made only of asterisks stands for a channel with no sensor.
    return QString(GasRecordLength, QLatin1Char('*'));
}

QString writeText(const QString &value, int width)
{
    if (width <= 0)
        return {};
    // Pads, then cuts to the width, e.g. "CO" at width 4 gives "CO  " and "METHANE" gives "METH".
    return (value + QString(width, QLatin1Char(' '))).left(width);
}

QString readText(const QString &field)
{
    return trimSpaces(field);
}

QString writeDec(qint32 value)
{
    return QString::number(value);
}

std::optional<qint16> readDec(const QString &field)
{
    return toInteger<qint16>(numberOf(field));
}

std::optional<qint32> readDec32(const QString &field)
{
    return toInteger<qint32>(numberOf(field));
}

QString writeHex(qint32 value, int digits)
{
    // Digit by digit from the right into the fixed width: frames and log lines use it between an
    // answer and the next command, where formatting a number text would cost more than the rest.
    static constexpr char16_t hexDigits[] = u"0123456789ABCDEF";
    // A negative width gives an empty text.
    QString out(qMax(digits, 0), Qt::Uninitialized);
    auto rest = static_cast<quint32>(value);
    // Only the low digits that fit are kept, e.g. 0x12345 at 4 digits gives "2345", and -1 gives
    // "FFFF".
    for (qsizetype i = out.size() - 1; i >= 0; --i) {
        out[i] = QChar(hexDigits[rest & 15U]);
        rest >>= 4;
    }
    return out;
}

std::optional<qint16> readHex16(const QString &field)
{
    const auto v = hexValue(field, 0xFFFF);
    if (!v)
        return std::nullopt;
    // Read as 16-bit two's complement: "FFFF" gives -1 and "8000" gives -32768.
    return static_cast<qint16>(static_cast<quint16>(*v));
}

std::optional<qint32> readHex32(const QString &field)
{
    const auto v = hexValue(field, 0xFFFFFFFFu);
    if (!v)
        return std::nullopt;
    // The same reinterpretation at 32 bits, e.g. "FFFFFFFF" gives -1.
    return static_cast<qint32>(static_cast<quint32>(*v));
}

QString writeFlag(qint32 value)
{
    return value != 0 ? QStringLiteral("1") : QStringLiteral("0");
}

qint16 readFlag(const QString &field)
{
    // Any text starting with '1', such as "1 " or "10", is 1; everything else, the empty text
    // included, is 0.
    return field.startsWith(QLatin1Char('1')) ? 1 : 0;
}

std::optional<float> readReal(const QString &field)
{
    const auto v = numberOf(field);
    // Values beyond the float range are refused, so the cast below cannot give infinity.
    if (!v || std::fabs(*v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(*v);
}

QString writeNum5(float value, int points)
{
    return ShortValue(value, points);
}

std::optional<float> readNum5(const QString &field)
{
    // A blanked field reads as the NoValue value instead of failing.
    if (trimSpaces(field) == kAsterisks5)
        return NoValue;
    return readReal(field);
}

qint16 decimalsOf(const QString &text)
{
    const QString t = trimSpaces(text);
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    // Counts the digits after the first dot of the trimmed text, e.g. "0.05" gives 2, " 1.0 "
    // gives 1 and "10" gives 0.
    return static_cast<qint16>(qMin<qsizetype>(t.size() - dot - 1, std::numeric_limits<qint16>::max()));
}

float readLevel(const QString &field)
{
    // A number is tried first, so a numeric field never reaches the word checks.
    if (const auto v = readReal(field))
        return *v;
    // Only the first three letters count and case is ignored, so "warning" and "WAR" both give
    // LevelWarning; any other word gives LevelNoValue.
    const QString word = trimSpaces(field).left(3).toUpper();
    if (word == QLatin1String("OVE"))
        return LevelOver;
    if (word == QLatin1String("WAR"))
        return LevelWarning;
    if (word == QLatin1String("ALR"))
        return LevelAlarm;
    if (word == QLatin1String("STE"))
        return LevelStel;
    if (word == QLatin1String("TWA"))
        return LevelTwa;
    if (word == QLatin1String("NOR"))
        return LevelNormal;
    return LevelNoValue;
}

bool isLevelField(const QString &field)
{
    // The asterisks must match exactly here, untrimmed, unlike in readNum5.
    return field == kAsterisks5 || readReal(field).has_value();
}

QString writeHexSingle(float value)
{
    // Writes the float's IEEE bits as 8 hex digits, e.g. 1.0f gives "3F800000".
    return writeHex(static_cast<qint32>(std::bit_cast<quint32>(value)), 8);
}

std::optional<float> readHexSingle(const QString &field)
{
    // Exactly 8 digits are needed, so "3F80" fails instead of being read as a smaller bit pattern.
    if (field.size() != 8)
        return std::nullopt;
    const auto bits = hexValue(field, 0xFFFFFFFFu);
    if (!bits)
        return std::nullopt;
    return std::bit_cast<float>(static_cast<quint32>(*bits));
}

QString writeDate12(const QDateTime &dt)
{
    const QDate d = dt.date();
    const QTime t = dt.time();
    const auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    // The year keeps only its last two digits, and every part is zero-padded to two digits, giving
    // YYMMDDhhmmss.
    return two(d.year() % 100) + two(d.month()) + two(d.day()) + two(t.hour()) + two(t.minute()) +
           two(t.second());
}

std::optional<OleDate> readDate12(const QString &field)
{
    if (field.size() != 12)
        return std::nullopt;
    for (const QChar c : field) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    const auto part = [&field](int at) { return field.mid(at, 2).toInt(); };
    // The two-digit year is read as 2000 plus its value.
    return OleDate::fromParts(2000 + part(0), part(2), part(4), part(6), part(8), part(10));
}

QString writeGasRecord(const GasRecord &record)
{
    if (!record.enabled)
        return noSensorRecord();
    // Columns in order: name in 11, full scale and resolution in 5 each at the record's decimals,
    // unit in 4.
    return writeText(record.name, 11) + writeNum5(record.fullScale, record.points) +
           writeNum5(record.resolution, record.points) + writeText(record.unit, 4);
}

std::optional<GasRecord> readGasRecord(const QString &field)
{
    if (field.size() != GasRecordLength)
        return std::nullopt;
    // An all-asterisk record is recognised before any column is parsed.
    if (field == noSensorRecord())
        return GasRecord::noSensor();
    const auto fullScale = readNum5(field.mid(11, 5));
    const auto resolution = readNum5(field.mid(16, 5));
    if (!fullScale || !resolution)
        return std::nullopt;
    // A negative number is no scale: written again it would be asterisks, and the decimals taken
    // from the resolution column would change with it.
    const auto negative = [](float v) { return v < 0 && v != NoValue; };
    if (negative(*fullScale) || negative(*resolution))
        return std::nullopt;
    GasRecord r;
    r.enabled = true;
    r.name = trimSpaces(field.left(10));
    r.fullScale = *fullScale;
    r.resolution = *resolution;
    // The decimals come from the resolution column's text, e.g. " 0.1 " gives 1.
    r.points = decimalsOf(field.mid(16, 5));
    r.unit = trimSpaces(field.mid(21, 4));
    return r;
}

QString writeLsEntry(const GasTableEntry &entry)
{
    const QString comma = QStringLiteral(",");
    return QStringLiteral("00") + comma + writeText(entry.name, 10) + comma +
           writeNum5(entry.fullScale, entry.point) + comma + writeNum5(entry.digit, entry.point) + comma +
           writeText(entry.unit, 4) + comma + writeHex4(entry.elemVol) + comma + writeHexSingle(entry.ratio) +
           comma;
}

std::optional<GasTableEntry> readGasTableEntry(const QStringList &fields, GasTable table)
{
    const bool ls = table == GasTable::LS;
    // An LS entry has a leading number field, 7 fields in all; an LI entry has 6.
    if (fields.size() != (ls ? 7 : 6))
        return std::nullopt;
    GasTableEntry e;
    int i = 0;
    if (ls) {
        const auto number = readDec(fields.at(i++));
        if (!number)
            return std::nullopt;
        e.number = *number;
    }
    e.name = fields.at(i++);
    const auto fullScale = readReal(fields.at(i++));
    const QString &digitText = fields.at(i++);
    const auto digit = readReal(digitText);
    e.unit = fields.at(i++);
    const QString &elemText = fields.at(i++);
    std::optional<qint32> elem;
    // The LS element volume is 32-bit hex and the LI one 16-bit, so an LI "FFFF" gives -1.
    if (ls)
        elem = readHex32(elemText);
    else if (const auto e16 = readHex16(elemText))
        elem = *e16;
    const auto ratio = readHexSingle(fields.at(i++));
    // Every field is parsed before this single check; name and unit are kept as received,
    // untrimmed.
    if (!fullScale || !digit || !elem || !ratio)
        return std::nullopt;
    e.fullScale = *fullScale;
    e.digit = *digit;
    e.point = decimalsOf(digitText);
    e.elemVol = *elem;
    e.ratio = *ratio;
    return e;
}

} // namespace FieldCodec

bool FieldCodec::isConstant(const QString &field)
{
    // Accepts an optional minus and then either a decimal with an optional fraction or bare hex
    // digits, e.g. "-1.5", "3F" and "-3F"; "1.", ".5" and the empty text do not match.
    static const QRegularExpression Number(QStringLiteral("^-?(?:[0-9]+(?:\\.[0-9]+)?|[0-9A-Fa-f]+)$"));
    return Number.match(field).hasMatch();
}
