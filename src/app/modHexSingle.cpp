/*
 * Converts a float to and from its eight-digit hex image by reinterpreting the 32-bit pattern with
 * std::bit_cast. Writing emits one byte at a time, most significant first. Reading takes one
 * nibble at a time in the same order.
 */
#include "app/modHexSingle.h"

#include "app/TqError.h"

#include <bit>
#include <cstdint>

QString TwoDigitHex(const QString &hex)
{
    // Prepending "0" and keeping the right two characters pads "f" to "0F" and trims longer text;
    // an empty text gives "0".
    return (QStringLiteral("0") + hex).right(2).toUpper();
}

QString HexOfSingle(float value)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    QString text;
    // Shifts 24, 16, 8 and 0 take the bytes top down: 1.0 (bits 0x3F800000) gives 3F, 80, 00, 00.
    for (int shift = 24; shift >= 0; shift -= 8)
        text += TwoDigitHex(QString::number((bits >> shift) & 0xFFu, 16));
    return text;
}

float SingleFromHex(const QString &text)
{
    if (text.size() < 8)
        throw TqError(TqError::TypeMismatch, QStringLiteral("Hex single too short: \"%1\"").arg(text));
    std::uint32_t bits = 0;
    for (qsizetype i = 0; i < 8; ++i) {
        // QChar::digitValue() also knows non-ASCII digits, so check the range here.
        const char16_t c = text.at(i).unicode();
        int nibble = -1;
        if (c >= u'0' && c <= u'9')
            nibble = c - u'0';
        else if (c >= u'A' && c <= u'F')
            nibble = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            nibble = c - u'a' + 10;
        if (nibble < 0)
            throw TqError(TqError::TypeMismatch, QStringLiteral("Not a hex single: \"%1\"").arg(text));
        // Each nibble enters from the right, so the first character ends up in the top four bits.
        bits = (bits << 4) | static_cast<std::uint32_t>(nibble);
    }
    return std::bit_cast<float>(bits);
}
