#include "app/NumberText.h"

#include "app/TqError.h"

#include <cmath>
#include <limits>
#include <optional>

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Counts the ASCII digits from `i` on and moves `i` past them.
int skipDigits(QStringView t, qsizetype &i)
{
    const qsizetype from = i;
    const QChar *chars = t.data();
    while (i < t.size() && isDigit(chars[i]))
        ++i;
    return int(i - from);
}

// True when `t` (already without surrounding blanks) is [sign] digits [. digits] [e [sign] digits].
bool hasNumberShape(QStringView t)
{
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
        ++i;
    int digits = skipDigits(t, i);
    if (i < t.size() && t.at(i) == u'.') {
        ++i;
        digits += skipDigits(t, i);
    }
    // A sign or point alone, as in "+" or ".", has no digit and is refused, while "5." and ".5"
    // pass.
    if (digits == 0)
        return false;
    if (i < t.size() && (t.at(i) == u'e' || t.at(i) == u'E')) {
        ++i;
        if (i < t.size() && (t.at(i) == u'+' || t.at(i) == u'-'))
            ++i;
        if (skipDigits(t, i) == 0)
            return false;
    }
    return i == t.size();
}

std::optional<double> parseNumber(const QString &text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isBlank(text.at(from)))
        ++from;
    while (to > from && isBlank(text.at(to - 1)))
        --to;
    const QStringView t = QStringView(text).sliced(from, to - from);
    if (!hasNumberShape(t))
        return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok); // locale-independent, "." is the decimal point
    // A text of valid shape can still overflow, as "1e999" does, and is refused here by one of the
    // two tests rather than returned as infinity.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// Mask layout: digits before the point (minimum count = number of "0"), then the decimals.
struct Mask
{
    // minInt counts the "0" before the point, minDec the "0" after it, and maxDec every digit
    // after it; point records that a "." was seen.
    int minInt = 0;
    int minDec = 0;
    int maxDec = 0;
    bool point = false;
};

Mask parseMask(const QString &mask)
{
    Mask m;
    for (const QChar c : mask) {
        if (c == u'.' && !m.point) {
            m.point = true;
        } else if (c == u'0' || c == u'#') {
            // A "#" before the point adds nothing, so "##0" needs one whole digit just like "#0".
            if (!m.point)
                m.minInt += c == u'0' ? 1 : 0;
            else {
                ++m.maxDec;
                m.minDec += c == u'0' ? 1 : 0;
            }
        } else {
            throw TqError(TqError::InvalidCall, QStringLiteral("Unsupported number mask \"%1\"").arg(mask));
        }
    }
    return m;
}

// Decimal digits of a non-negative value: digits "d1d2..." with the decimal point after
// `pointPos` of them (pointPos may be negative or beyond the digits).
struct Digits
{
    QByteArray digits;
    int pointPos = 0;
};

Digits toDigits(double magnitude, int significant)
{
    Digits d;
    if (magnitude == 0.0)
        return d;
    // For 12.345 with 15 significant digits this gives "1.23450000000000e+01": digits
    // "123450000000000", pointPos 1 + 1 = 2.
    const QByteArray e = QByteArray::number(magnitude, 'e', significant - 1); // "d.ddde+XX"
    const qsizetype ePos = e.indexOf('e');
    d.digits = e.left(1) + e.mid(2, ePos - 2);
    d.pointPos = e.mid(ePos + 1).toInt() + 1;
    return d;
}

// Rounds to `decimals` places, halves away from zero (the digits are a magnitude).
void roundDigits(Digits &d, int decimals)
{
    // keep is the count of digits that stay: 0.125f at 7 digits is "1250000" with pointPos 0, so
    // two decimals keep 2, and the next digit '5' rounds "12" up to "13".
    const int keep = d.pointPos + decimals;
    if (keep >= d.digits.size())
        return;
    // The first kept place lies before every digit, so the value is below half of the last shown
    // place and becomes zero.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits.at(keep) >= '5';
    d.digits.truncate(keep);
    if (!up)
        return;
    // The carry runs left over nines: "999" becomes "1000" with the point one place further right,
    // so 9.996 at two decimals shows "10.00".
    qsizetype i = d.digits.size() - 1;
    for (; i >= 0 && d.digits.at(i) == '9'; --i)
        d.digits[i] = '0';
    if (i >= 0) {
        d.digits[i] = static_cast<char>(d.digits.at(i) + 1);
    } else {
        d.digits.prepend('1');
        ++d.pointPos;
    }
}

// Positions outside the digits read as '0', which covers leading zeros when pointPos is negative
// and trailing places the digits never had.
QChar digitAt(const Digits &d, int index)
{
    if (index < 0 || index >= d.digits.size())
        return u'0';
    return QChar::fromLatin1(d.digits.at(index));
}

QString formatWithMask(double value, int significant, const QString &mask)
{
    // The mask is checked first, so a bad mask throws even for NaN.
    const Mask m = parseMask(mask);
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("Inf") : QStringLiteral("-Inf");

    Digits d = toDigits(std::fabs(value), significant);
    roundDigits(d, m.maxDec);

    QString intPart;
    for (int i = 0; i < d.pointPos; ++i)
        intPart += digitAt(d, i);
    // Leading zeros are stripped and then padded back to minInt, so the mask "#" shows zero with
    // no whole digit at all.
    while (intPart.startsWith(u'0'))
        intPart.remove(0, 1);
    if (intPart.size() < m.minInt)
        intPart = QString(m.minInt - intPart.size(), u'0') + intPart;

    QString decPart;
    for (int k = 0; k < m.maxDec; ++k)
        decPart += digitAt(d, d.pointPos + k);
    while (decPart.size() > m.minDec && decPart.endsWith(u'0'))
        decPart.chop(1);

    // An empty digit string also counts as zero, so -0.004 with "#0.00" shows "0.00" without a
    // sign.
    const bool zero = d.digits.count('0') == d.digits.size();
    QString text = (value < 0 && !zero) ? QStringLiteral("-") : QString();
    text += intPart;
    if (m.point)
        text += QStringLiteral(".") + decPart;
    return text;
}

} // namespace

std::optional<double> NumericValue(const QString &text)
{
    return parseNumber(text);
}

bool IsNumeric(const QString &text)
{
    return parseNumber(text).has_value();
}

double ToNumber(const QString &text)
{
    const auto v = parseNumber(text);
    if (!v)
        throw TqError(TqError::TypeMismatch, QStringLiteral("Not a number: \"%1\"").arg(text));
    return *v;
}

double RoundHalfEven(double value)
{
    const double down = std::floor(value);
    const double rest = value - down;
    if (rest < 0.5)
        return down;
    if (rest > 0.5)
        return down + 1.0;
    // On an exact half the even neighbour wins; fmod keeps the sign, so for -2.5 the floor is -3,
    // fmod gives -1, and the result is -2.
    return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

qint16 ToInt16(double value)
{
    const double r = RoundHalfEven(value);
    // The test is a negated range check so that NaN, for which every comparison is false, also
    // throws.
    if (!(r >= std::numeric_limits<qint16>::min() && r <= std::numeric_limits<qint16>::max()))
        throw TqError(TqError::Overflow, QStringLiteral("%1 does not fit 16 bits").arg(value));
    return static_cast<qint16>(r);
}

qint32 ToInt32(double value)
{
    const double r = RoundHalfEven(value);
    if (!(r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max()))
        throw TqError(TqError::Overflow, QStringLiteral("%1 does not fit 32 bits").arg(value));
    return static_cast<qint32>(r);
}

float ToSingle(double value)
{
    // Infinities and NaN skip the check and convert unchanged.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        throw TqError(TqError::Overflow, QStringLiteral("%1 does not fit a single").arg(value));
    return static_cast<float>(value);
}

QString MaskForDecimals(int places)
{
    if (places <= 0 || places > 9)
        return QStringLiteral("#0");
    return QStringLiteral("#0.") + QString(places, u'0');
}

QString FormatMask(double value, const QString &mask)
{
    return formatWithMask(value, 15, mask);
}

QString FormatSingleMask(float value, const QString &mask)
{
    return formatWithMask(value, 7, mask);
}

// Cutting a longer text to its last five characters would turn 100.00 into "00.00": the decimals
// give way first, and a whole part too long for the field gives no number at all.
QString ShortValue(float value, int decimals)
{
    if (!(value >= 0) || !std::isfinite(value))
        return QStringLiteral("*****");
    // The decimals step down until the text fits: 99.999 with 2 gives "100.00", six characters, so
    // 1 place gives "100.0".
    for (int places = (decimals >= 1 && decimals <= 3) ? decimals : 0; places >= 0; --places) {
        const QString text = FormatSingleMask(value, MaskForDecimals(places));
        if (text.size() <= 5)
            return text.rightJustified(5, u' ');
    }
    return QStringLiteral("*****");
}

qint16 DecimalsOf(const QString &text)
{
    const qsizetype point = text.indexOf(u'.');
    if (point < 0)
        return 0;
    return static_cast<qint16>(qMin<qsizetype>(text.size() - point - 1, std::numeric_limits<qint16>::max()));
}

float SnapToStep(float value, float step)
{
    if (value < 0 || step == 0)
        return 0;
    // With step 2, value 5 gives quotient 2.5, which rounds to 2 and yields 4; value 7 gives 3.5,
    // which rounds to 4 and yields 8.
    const float quotient = value / step; // single arithmetic, as the values are stored
    return static_cast<float>(ToInt16(quotient)) * step;
}

QString FormatDecimals(float value, int decimals)
{
    return FormatSingleMask(value, MaskForDecimals(decimals));
}
