#pragma once

#include "app/OleDate.h"
#include "protocol/GasRecord.h"
#include "protocol/GasTableEntry.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The field encodings of the instrument's command texts, in one place. The answer decoder, the
// write sequence and the settings files all read and write fields through these functions.
//
// Contract: writers return the wire text and never fail. Readers return std::optional: an empty
// optional means "this field is not a valid value of its encoding" and the caller takes its
// failure path (the decoder rejects the answer, a file reader skips or stops). Readers never throw.
// The exceptions are readFlag and readLevel, whose encodings give a value for every text.
//
// Texts are Latin-1 on the wire: one character per byte.
namespace FieldCodec {

// The number meaning "no value present" for every gas setting, level, reading and calibration value.
inline constexpr float NoValue = -101.0f;

// Status codes that a level field may carry instead of a level.
enum LevelStatus : qint16 {
    LevelNoValue = -101,
    LevelNormal = -102,  // "NOR..."
    LevelWarning = -103, // "WAR..."
    LevelAlarm = -104,   // "ALR..."
    LevelStel = -105,    // "STE..."
    LevelTwa = -106,     // "TWA..."
    LevelOver = -107,    // "OVE..."
};

// Length of a gas record and the record of a channel without a sensor.
inline constexpr int GasRecordLength = 25;
QString noSensorRecord(); // 25 "*"

// ---- text-N ------------------------------------------------------------------------------------
// `value` padded with spaces on the right and cut to exactly `width` characters.
QString writeText(const QString &value, int width);
// The field without leading and trailing spaces (only spaces: the instrument pads with them).
QString readText(const QString &field);

// ---- calibration constants ---------------------------------------------------------------------
// A compensation constant as it travels: decimal (a sign and a fraction allowed) or hexadecimal
// digits ("1F00"). Nothing else, a comma least of all, may go out or come back as one.
bool isConstant(const QString &field);

// ---- dec, dec32 --------------------------------------------------------------------------------
// Plain decimal digits, "-" for negatives, no padding: -5 "-5", 0 "0".
QString writeDec(qint32 value);
// A numeric field (blanks around it, a sign, a decimal point and an exponent allowed) rounded half
// to even, like the classic integer conversion: "2.5" 2. Empty when not numeric or out of range.
std::optional<qint16> readDec(const QString &field);
std::optional<qint32> readDec32(const QString &field);

// ---- hex2, hex4 --------------------------------------------------------------------------------
// Upper-case hex digits, zero-padded on the left, the last `digits` characters kept. A negative
// value goes as its two's complement (-1 gives "FFFF" / "FF"); a value wider than the field keeps
// only its low digits (0x1FF as hex2 is "FF"): the field width is part of the wire format.
QString writeHex(qint32 value, int digits);
inline QString writeHex2(qint32 value)
{
    return writeHex(value, 2);
}
inline QString writeHex4(qint32 value)
{
    return writeHex(value, 4);
}
// Any number of hex digits (upper or lower case, leading zeros allowed, nothing else). For a 16-bit
// property values up to FFFF are taken as two's complement ("FFFF" -1, "8000" -32768); for a
// 32-bit property up to FFFFFFFF ("FFFF" 65535). Empty when not hex or too large.
std::optional<qint16> readHex16(const QString &field);
std::optional<qint32> readHex32(const QString &field);

// ---- flag --------------------------------------------------------------------------------------
// "1" when `value` is non-zero, else "0".
QString writeFlag(qint32 value);
// 1 when the first character is "1", else 0 (an empty field too).
qint16 readFlag(const QString &field);

// ---- real --------------------------------------------------------------------------------------
// A numeric field as single precision. Empty when not numeric or beyond single range.
std::optional<float> readReal(const QString &field);

// ---- num5 --------------------------------------------------------------------------------------
// Five characters: "*****" for a negative value (and for NaN or infinities); otherwise the value
// with `points` decimals (1, 2 or 3; any other count 0) right-aligned with leading spaces. A longer
// text gives up decimals, never a digit of the whole part (100 with 2 points gives "100.0"); a whole
// part of more than five digits gives "*****" (the text ShortValue makes).
QString writeNum5(float value, int points);
// The value of a num5 field: a number, or NoValue for a field of asterisks (what writeNum5 makes of
// a negative value). Empty for anything else.
std::optional<float> readNum5(const QString &field);
// Decimal places of a number text: the count of characters after the first "." (0 without one),
// surrounding spaces not counted. "0.01" gives 2.
qint16 decimalsOf(const QString &text);

// ---- level -------------------------------------------------------------------------------------
// A numeric field gives its value; otherwise the trimmed field's first three characters, upper-
// cased, give a status code: "OVE" -107, "WAR" -103, "ALR" -104, "STE" -105, "TWA" -106, "NOR"
// -102, anything else (also "*****" and the empty text) -101. Never fails.
float readLevel(const QString &field);
// True when the field may stand in a level answer: numeric or exactly "*****".
bool isLevelField(const QString &field);

// ---- hexsingle ---------------------------------------------------------------------------------
// The IEEE 754 single bit pattern as 8 upper-case hex digits, most significant byte first:
// 1.0 "3F800000", -101.0 "C2CA0000".
QString writeHexSingle(float value);
// Exactly 8 hex digits (either case) back to the single. Empty for any other text.
std::optional<float> readHexSingle(const QString &field);

// ---- date12 ------------------------------------------------------------------------------------
// "YYMMDDhhnnss" of the date-time's own fields, YY being the year's last two digits.
QString writeDate12(const QDateTime &dt);
// Twelve digits "YYMMDDhhnnss", year 2000 + YY. Empty when the field is not 12 digits or names no
// real date-time ("991331..." month 13, "240230..." 30 February, hour 24 ...).
std::optional<OleDate> readDate12(const QString &field);

// ---- gas record --------------------------------------------------------------------------------
// Characters 1-11 name (text-11), 12-16 full scale and 17-21 resolution (num5 with the record's
// points), 22-25 unit (text-4). A disabled record is the 25 asterisks.
QString writeGasRecord(const GasRecord &record);
// The 25 asterisks give GasRecord::noSensor(). Any other 25-character field gives an enabled record:
// name = characters 1-10 trimmed (character 11 is not read), full scale and resolution from their
// num5 columns, points = decimals of the resolution column, unit = characters 22-25 trimmed.
// Empty when the field is not 25 characters long or a number column is not a num5 value or is
// negative.
std::optional<GasRecord> readGasRecord(const QString &field);

// ---- gas-table entry ---------------------------------------------------------------------------
enum class GasTable { LS, LI };
// One entry of an "LS" request: "00", name text-10, full scale and resolution num5 with the entry's
// point count, unit text-4, element value hex4, ratio hexsingle, each followed by ",". The number
// field is always "00", whatever the entry's number holds.
QString writeLsEntry(const GasTableEntry &entry);
// The fields of one entry: "LS" 7 fields (number dec, name, full scale real, resolution real, unit,
// element hex 32-bit, ratio hexsingle), "LI" 6 (the same without the number; element hex 16-bit).
// Name and unit are kept as received; point = decimals of the resolution field. Empty when the
// field count is wrong or a number field does not read.
std::optional<GasTableEntry> readGasTableEntry(const QStringList &fields, GasTable table);

} // namespace FieldCodec
