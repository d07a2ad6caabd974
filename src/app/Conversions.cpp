/*
 * Implements the reversible two-character scrambling of configuration passwords and the mapping
 * from trend intervals in seconds to list indexes.
 */
#include "app/Conversions.h"

#include "app/TqError.h"

namespace {
constexpr int Base = 70; // "F": scrambled text uses characters from "F" upwards
}

QString Scramble(const QString &text)
{
    const QByteArray codes = text.toLatin1();
    QString out;
    out.reserve(codes.size() * 2);
    for (qsizetype i = 0; i < codes.size(); ++i) {
        // Adding the position i makes a repeated character scramble differently at each place: 'a'
        // (97) gives s 97 at position 0 and 98 at position 1.
        const int s = static_cast<int>(i) + static_cast<unsigned char>(codes.at(i));
        out += QChar(s % 16 + Base);
        out += QChar(s / 16 + Base);
    }
    return out;
}

QString Unscramble(const QString &text)
{
    if (text.size() % 2 != 0)
        throw TqError(TqError::InvalidCall, QStringLiteral("Scrambled text of odd length"));
    QString out;
    out.reserve(text.size() / 2);
    for (qsizetype k = 0; k < text.size() / 2; ++k) {
        const int x = text.at(2 * k).unicode();
        const int y = text.at(2 * k + 1).unicode();
        // The first character of a pair carries s mod 16 and the second s / 16; rebuilding s and
        // subtracting the position k gives the code, so an edited pair can land below 0 or above
        // 255.
        const int code = (y - Base) * 16 + (x - Base) % 16 - static_cast<int>(k);
        if (code < 0 || code > 255)
            throw TqError(TqError::InvalidCall, QStringLiteral("Damaged scrambled text"));
        out += QChar(code);
    }
    return out;
}

qint16 IntervalCode(qint16 seconds)
{
    switch (seconds) {
    case 10: return 0;
    case 20: return 1;
    case 30: return 2;
    case 60: return 3;
    case 180: return 4;
    case 600: return 6;
    default: return 5;
    }
}
