/*
 * Converts between Qt dates and OLE-style day counts from kBase, whose fraction is the time of
 * day. For negative counts the whole part counts backwards while the fraction still runs forward,
 * so linear() and fromLinear() map to a continuous count on which the conversions compute.
 */
#include "app/OleDate.h"

#include <cmath>

namespace {

const QDate kBase(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;

} // namespace

double OleDate::linear() const
{
    if (m_days >= 0)
        return m_days;
    const double whole = std::trunc(m_days);
    // -1.25 (day -1 at 06:00) gives whole -1 and -1 + 0.25 = -0.75, whose floor is again day -1.
    return whole + (whole - m_days); // the fraction runs forward from the (earlier) day
}

OleDate OleDate::fromLinear(double linearDays)
{
    if (linearDays >= 0 || !std::isfinite(linearDays))
        return OleDate(linearDays);
    const double day = std::floor(linearDays);
    const double fraction = linearDays - day;
    // -0.75 gives day -1 and fraction 0.25, which is stored as -1.25; a whole day stays as it is.
    return OleDate(fraction == 0 ? day : day - fraction);
}

OleDate OleDate::fromDateTime(const QDateTime &dt)
{
    if (!dt.isValid())
        return OleDate();
    return fromDateAndTime(dt.date(), dt.time());
}

OleDate OleDate::fromDateAndTime(const QDate &date, const QTime &time)
{
    const auto day = static_cast<double>(kBase.daysTo(date));
    return fromLinear(day + time.msecsSinceStartOfDay() / kMsPerDay);
}

std::optional<OleDate> OleDate::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return fromDateAndTime(date, time); // not through QDateTime: a daylight-saving gap would move it
}

QDateTime OleDate::toDateTime() const
{
    if (!std::isfinite(m_days) || std::fabs(m_days) > 1e9)
        return {};
    const double lin = linear();
    const double day = std::floor(lin);
    qint64 ms = std::llround((lin - day) * kMsPerDay);
    auto wholeDays = static_cast<qint64>(day);
    // An instant less than half a millisecond before midnight rounds to 86400000 ms and so moves
    // to 00:00 of the next day.
    if (ms >= static_cast<qint64>(kMsPerDay)) { // rounding reached midnight
        ms = 0;
        ++wholeDays;
    }
    return QDateTime(kBase.addDays(wholeDays), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}
