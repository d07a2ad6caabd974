#pragma once

#include "app/OleDate.h"

#include <QDateTime>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>

// A model property's value in a settings JSON document and back, by the property's type. Values
// that are "not used" (-101) or no date are null; a JSON value of the wrong type or out of the
// type's range reads as nothing.
namespace JsonCodecDetail {
template <typename Int> std::optional<Int> integerOf(const QJsonValue &v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != std::trunc(d) || d < std::numeric_limits<Int>::min() || d > std::numeric_limits<Int>::max())
        return std::nullopt;
    return static_cast<Int>(d);
}

// "Not used" (-101) in a gas value, level, reading or calibration value; -101 as a date: no date.
constexpr float NotUsed = -101.0f;
constexpr double NoDate = -101.0;
} // namespace JsonCodecDetail

template <typename T> struct JsonCodec;

template <> struct JsonCodec<qint16>
{
    static QJsonValue out(qint16 v) { return v; }
    static std::optional<qint16> in(const QJsonValue &v) { return JsonCodecDetail::integerOf<qint16>(v); }
};

template <> struct JsonCodec<qint32>
{
    static QJsonValue out(qint32 v) { return v; }
    static std::optional<qint32> in(const QJsonValue &v) { return JsonCodecDetail::integerOf<qint32>(v); }
};

template <> struct JsonCodec<float>
{
    // The single's own 7 significant digits, so 0.1f is written 0.1 and not 0.10000000149. A value
    // that is not used is null, so that no script takes -101 for a reading.
    static QJsonValue out(float v)
    {
        if (!std::isfinite(v) || v == JsonCodecDetail::NotUsed)
            return QJsonValue::Null;
        return QString::number(static_cast<double>(v), 'g', 7).toDouble();
    }
    // null and -101 both mean "not used".
    static std::optional<float> in(const QJsonValue &v)
    {
        if (v.isNull())
            return JsonCodecDetail::NotUsed;
        if (!v.isDouble() || std::fabs(v.toDouble()) > std::numeric_limits<float>::max())
            return std::nullopt;
        return static_cast<float>(v.toDouble());
    }
};

template <> struct JsonCodec<double>
{
    static QJsonValue out(double v)
    {
        return std::isfinite(v) ? QJsonValue(v) : QJsonValue(QJsonValue::Null);
    }
    static std::optional<double> in(const QJsonValue &v)
    {
        if (!v.isDouble())
            return std::nullopt;
        return v.toDouble();
    }
};

template <> struct JsonCodec<bool>
{
    static QJsonValue out(bool v) { return v; }
    static std::optional<bool> in(const QJsonValue &v)
    {
        if (!v.isBool())
            return std::nullopt;
        return v.toBool();
    }
};

template <> struct JsonCodec<QString>
{
    static QJsonValue out(const QString &v) { return v; }
    static std::optional<QString> in(const QJsonValue &v)
    {
        if (!v.isString())
            return std::nullopt;
        return v.toString();
    }
};

template <> struct JsonCodec<OleDate>
{
    static QJsonValue out(OleDate v)
    {
        if (v.value() == JsonCodecDetail::NoDate)
            return QJsonValue::Null;
        const QDateTime dt = v.toDateTime();
        return dt.isValid() ? QJsonValue(dt.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
    }
    static std::optional<OleDate> in(const QJsonValue &v)
    {
        if (v.isNull())
            return OleDate(JsonCodecDetail::NoDate);
        const QDateTime dt = QDateTime::fromString(v.toString(), Qt::ISODate);
        if (!v.isString() || !dt.isValid())
            return std::nullopt;
        return OleDate::fromDateTime(dt);
    }
};
