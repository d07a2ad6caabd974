/*
 * Key filters and text checks over a fixed ASCII character set, plus blank trimming and a dash
 * filler for empty identity texts.
 */
#include "app/TextFilters.h"

namespace {

constexpr qint16 Backspace = 8;

bool isAsciiLetterOrDigit(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool isStationChar(char16_t c)
{
    return isAsciiLetterOrDigit(c) || c == u' ' || c == u'-' || c == u'_' || c == u'/' || c == u'>' ||
           c == u'<';
}

} // namespace

bool DataKeyAllowed(qint16 key)
{
    if (key == Backspace)
        return true;
    // Rejects negative keys and anything outside blank..'z', so '{' or '~' never reach the
    // character test.
    if (key < u' ' || key > u'z')
        return false;
    const auto c = static_cast<char16_t>(key);
    return isAsciiLetterOrDigit(c) || c == u' ' || c == u'*' || c == u'-';
}

bool StationKeyAllowed(qint16 key)
{
    if (key == Backspace)
        return true;
    // The range test up to '~' only bounds the value; isStationChar then keeps just the listed
    // characters.
    if (key < u' ' || key > u'~')
        return false;
    return isStationChar(static_cast<char16_t>(key));
}

bool IsStationText(const QString &text)
{
    for (const QChar c : text) {
        // Tests the full UTF-16 value, so any non-ASCII letter fails.
        if (!isStationChar(c.unicode()))
            return false;
    }
    return true;
}

bool IsAllDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

QString TrimBlanks(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    // Example: "  AB " gives from 2 and to 4, so "AB"; a text of blanks only ends with from == to
    // and an empty result.
    while (from < to && text.at(from) == u' ')
        ++from;
    while (to > from && text.at(to - 1) == u' ')
        --to;
    return text.mid(from, to - from);
}

QString DashPlaceholder(const QString &text, int kind)
{
    QString trimmed = TrimBlanks(text);
    if (!trimmed.isEmpty())
        return trimmed;
    if (kind == 0 || kind == 1)
        return QString(16, u'-');
    if (kind == 2 || kind == 3)
        return QString(20, u'-');
    // For kinds outside 0..3 this is the empty trimmed text: "   " with kind 4 gives "".
    return trimmed;
}
