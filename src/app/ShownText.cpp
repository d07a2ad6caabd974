/*
 * Copies text character by character, replacing control characters with bracketed hex codes.
 */
#include "app/ShownText.h"

namespace {

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

QString ShownText(QStringView text, bool keepLineBreaks)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Example: ESC (0x1B) becomes "[1B"; every escaped code is below 0xA0, so it always fills
        // exactly two hex digits.
        if (!isControl(c) || (keepLineBreaks && c == u'\n'))
            out += ch;
        else
            out += QStringLiteral("[%1]").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}
