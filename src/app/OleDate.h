#pragma once

#include <QDateTime>

#include <optional>

// A date-time value as the settings model stores it: days since 1899-12-30 00:00 as a double, the
// fraction being the time of day. The instrument clock, the clock offset, calibration dates and
// the "no date" value -101 (101 days before the base) all use it.
//
// Negative values follow the classic convention: the integer part counts days back from the base
// and the fraction is the time into that day, so -1.25 is 1899-12-29 06:00. Differences and
// additions are computed on the real time axis, so they stay right on both sides of the base.
// Values are naive local date-times: no time zone, no daylight-saving shifts.
class OleDate
{
public:
    constexpr OleDate() = default;
    constexpr explicit OleDate(double days) : m_days(days) { }

    // The stored day count (as written above, not the linear one).
    constexpr double value() const { return m_days; }

    // From the date and time fields of `dt` (its time zone is ignored). An invalid `dt` gives 0.
    static OleDate fromDateTime(const QDateTime &dt);
    // The value of a calendar date and time; std::nullopt when the fields name no real date-time
    // (month 13, 31 April, hour 24 ...).
    static std::optional<OleDate> fromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                            int second = 0);

    // This value as a local date-time, to the millisecond. Invalid for NaN, infinities and values
    // beyond a billion days.
    QDateTime toDateTime() const;

    // Days from `other` to this value on the real time axis (positive when this is later).
    double operator-(const OleDate &other) const { return linear() - other.linear(); }
    // This value moved by `days` on the real time axis.
    OleDate addDays(double days) const { return fromLinear(linear() + days); }
    // This value plus a time of day (the calibration history adds hh:nn:ss to a date).
    OleDate addTime(int hours, int minutes, int seconds) const
    {
        return addDays((hours * 3600.0 + minutes * 60.0 + seconds) / 86400.0);
    }

    friend constexpr bool operator==(const OleDate &a, const OleDate &b) { return a.m_days == b.m_days; }

private:
    double linear() const;
    static OleDate fromLinear(double linearDays);
    static OleDate fromDateAndTime(const QDate &date, const QTime &time);

    double m_days = 0.0;
};
