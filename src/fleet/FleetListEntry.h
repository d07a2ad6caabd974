#pragma once

#include <QDateTime>
#include <QString>

// One instrument of the fleet list, with its calibration dates (UTC; invalid = none on record).
struct FleetListEntry
{
    enum class Due { InDate, DueSoon, Overdue, Unknown };

    QString serial;
    QString model;
    QString manufactureNo;
    QString station;
    QString user;
    qint32 rom = 0;
    int calibrationIntervalDays = 0;
    QDateTime lastSeen;
    QDateTime lastCalibration; // the last span calibration that passed
    QDateTime nextDue;         // lastCalibration + interval; invalid when either is unknown
    // "ON" or "OFF" as last read, written or switched; AlarmNotKnown after a switch the instrument
    // did not confirm; empty when never seen.
    QString alarmFunction;
    static inline const QString AlarmNotKnown = QStringLiteral("not known");

    // Unknown when no next due date is known (never calibrated here, or no interval).
    Due due(const QDateTime &now, int withinDays) const
    {
        if (!nextDue.isValid())
            return Due::Unknown;
        if (nextDue <= now)
            return Due::Overdue;
        return nextDue <= now.addDays(withinDays) ? Due::DueSoon : Due::InDate;
    }

    // The word for a due state, the same in the Fleet window, its CSV export and the command line.
    static QString dueText(Due due)
    {
        switch (due) {
        case Due::Overdue: return QStringLiteral("overdue");
        case Due::DueSoon: return QStringLiteral("due soon");
        case Due::InDate: return QStringLiteral("in date");
        case Due::Unknown: break;
        }
        return QStringLiteral("not known");
    }
};
