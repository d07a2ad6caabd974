#pragma once

#include <QString>

// Single-precision values on the wire and in settings files travel as 8 upper-case hex digits: the
// IEEE 754 bit pattern, most significant byte first (1.0 is "3F800000", -101.0 is "C2CA0000").

// The 8-digit hex image of `value`. Every bit pattern round-trips, NaN and -0 included.
QString HexOfSingle(float value);

// The single whose image is the first 8 characters of `text` (upper or lower case; characters after
// the eighth are not read). Throws TqError(TypeMismatch) when the text is shorter than 8 characters
// or one of the first 8 is not a hex digit.
float SingleFromHex(const QString &text);

// `hex` as exactly two upper-case digits: a one-digit text gets a leading "0", a longer one keeps its
// last two characters.
QString TwoDigitHex(const QString &hex);
