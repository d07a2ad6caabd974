#pragma once

#include <QString>
#include <QtGlobal>

// Small conversions without a better home: the password scrambling of the configuration file and
// the code of a trend interval.

// Each character (by its Latin-1 code; others count as "?") becomes two: with s = position + code,
// the characters (s mod 16) + 70 and (s / 16) + 70. "abc" gives "GLILKL"; "" gives "".
QString Scramble(const QString &text);

// The reverse of Scramble. Throws TqError(InvalidCall) for a text of odd length or one that yields
// a character code outside 0..255 (a damaged or hand-edited field).
QString Unscramble(const QString &text);

// Index of a trend interval (seconds) in the interval list: 10 0, 20 1, 30 2, 60 3, 180 4, 600 6,
// anything else 5 (the "300" entry).
qint16 IntervalCode(qint16 seconds);
