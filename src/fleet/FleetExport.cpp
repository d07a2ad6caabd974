#include "fleet/FleetExport.h"

#include <QStringList>

namespace {

QString field(const QString &text)
{
    QString t = text;
    if (!t.contains(u',') && !t.contains(u'"') && !t.contains(u'\n') && !t.contains(u'\r'))
        return t;
    t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

QString day(const QDateTime &t)
{
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

namespace FleetExport {

QByteArray csv(const QList<FleetListEntry> &entries)
{
    QByteArray out = "Serial,Model,ManufactureNo,Station,User,ROM,CalibrationIntervalDays,LastSeen,"
                     "LastCalibration,NextDue,AlarmFunction\r\n";
    for (const FleetListEntry &e : entries)
        out += QStringList{field(e.serial),
                           field(e.model),
                           field(e.manufactureNo),
                           field(e.station),
                           field(e.user),
                           QString::number(e.rom),
                           QString::number(e.calibrationIntervalDays),
                           e.lastSeen.isValid() ? e.lastSeen.toLocalTime().toString(Qt::ISODate) : QString(),
                           day(e.lastCalibration),
                           day(e.nextDue),
                           field(e.alarmFunction)}
                   .join(u',')
                   .toUtf8() +
               "\r\n";
    return out;
}

} // namespace FleetExport
