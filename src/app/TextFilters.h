#pragma once

#include <QString>
#include <QtGlobal>

// Filters for typed keys and checks for texts that go to the instrument. Letters are the ASCII
// letters only: the instrument's character set has no others.

// Keys accepted in data text boxes: Backspace (8), digits, letters, blank, "*" and "-".
bool DataKeyAllowed(qint16 key);

// Keys accepted in station names: Backspace (8), blank, "-", "_", "/", ">", "<", digits, letters.
bool StationKeyAllowed(qint16 key);

// True when every character of `text` is a station-name character (see StationKeyAllowed);
// the empty text is True.
bool IsStationText(const QString &text);

// True when every character of `text` is "0".."9"; the empty text is True.
bool IsAllDigits(const QString &text);

// `text` without leading and trailing blanks (spaces only; tabs and other characters stay).
QString TrimBlanks(const QString &text);

// The identity text as shown and sent: `text` without surrounding blanks, or, when nothing is left,
// a run of dashes: 16 for kinds 0 and 1, 20 for kinds 2 and 3. Other kinds give the trimmed text.
QString DashPlaceholder(const QString &text, int kind);
