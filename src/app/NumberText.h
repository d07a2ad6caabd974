#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// Number texts as the whole program reads and writes them: instrument answer fields, settings
// files, configuration values, grid cells.
//
// Rounding: two rules are in use and both are kept on purpose.
// - Formatting with a mask (FormatMask, FormatSingleMask, ShortValue) rounds halves away from zero,
//   on the decimal digits of the value: 0.125 with "#0.00" gives "0.13", -2.5 with "#0" gives "-3".
// - Conversion to an integer (RoundHalfEven, ToInt16, ToInt32 and so SnapToStep) rounds halves to
//   the even neighbour, the classic CInt rule: 2.5 gives 2, 3.5 gives 4.

// True when `text` is a decimal number: optional blanks (spaces, tabs) around it, an optional sign,
// digits with an optional decimal point (at least one digit: "5.", ".5"), an optional exponent
// ("1.5E-3"). Empty or blank text, "0x1F", "nan", "inf" and numbers beyond double range are not
// numeric.
bool IsNumeric(const QString &text);

// The value of a numeric text (as IsNumeric decides), or nothing: one scan where IsNumeric and
// ToNumber would take two.
std::optional<double> NumericValue(const QString &text);

// The value of a numeric text; throws TqError(TypeMismatch) when IsNumeric(text) is false.
double ToNumber(const QString &text);

// `value` rounded to the nearest integer, halves to the even one.
double RoundHalfEven(double value);

// `value` rounded half-to-even into a 16-bit / 32-bit integer. Throws TqError(Overflow) when the
// result does not fit or the value is not finite.
qint16 ToInt16(double value);
qint32 ToInt32(double value);

// `value` as a single. Throws TqError(Overflow) when it lies beyond single range.
float ToSingle(double value);

// Mask for 0 to 9 decimal places: "#0", "#0.0", "#0.00" ... "#0.000000000". Any other count gives "#0".
QString MaskForDecimals(int places);

// `value` with exactly `decimals` decimal places (0 to 9; any other count 0), halves rounded away
// from zero on the value's 7 significant digits, so 2.675f gives "2.68". No padding, no sign on zero.
QString FormatDecimals(float value, int decimals);

// `value` formatted with a numeric mask: "#" optional digit, "0" required digit, at most one ".".
// Examples: (12.345, "#0.00") "12.35"; (0.4, "#0") "0"; (-1.5, "#0") "-2"; (5, "00") "05".
// A value that rounds to zero carries no sign. NaN and infinities give "NaN", "Inf", "-Inf".
// Throws TqError(InvalidCall) for a mask with other characters.
// The value is first taken to 15 significant digits (the digits a double holds reliably), so
// 2.675 gives "2.68" although its binary value lies just below.
QString FormatMask(double value, const QString &mask);

// The same for a single-precision value, taken to 7 significant digits: 2.675f gives "2.68".
// Use it for readings, levels and other single values so halves typed by the user round up.
QString FormatSingleMask(float value, const QString &mask);

// Five-character text of a level or reading: "*****" below zero (and for NaN or infinities);
// otherwise the value formatted with the mask for 1, 2 or 3 decimals (other counts "#0"), blanks on
// the left. A text longer than five characters keeps fewer decimals, rounded, so no digit of the
// whole part is lost: (5, 1) "  5.0", (100, 2) "100.0", (1234.56, 2) " 1235"; a whole part of more
// than five digits cannot be shown: (123456, 0) "*****".
QString ShortValue(float value, int decimals);

// Number of characters after the first "." of `text`; 0 without a ".". Gives the decimal places of
// a resolution field such as "0.01".
qint16 DecimalsOf(const QString &text);

// `value` brought to a multiple of `step`: value / step rounded half-to-even to a 16-bit integer,
// times step. 0 when the value is negative or the step is 0. Throws TqError(Overflow) when the
// quotient does not fit 16 bits.
float SnapToStep(float value, float step);
