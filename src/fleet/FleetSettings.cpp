/*
 * Per-user fleet settings, each call opening its own INI-format QSettings in user scope so nothing
 * is cached. Names are trimmed when stored and when read; an empty bench gives the host name, and
 * an empty or unparsable database entry gives the default location.
 */
#include "fleet/FleetSettings.h"

#include <QHostInfo>
#include <QSettings>

namespace {

QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("TQ5000AlarmOnOff"),
                     QStringLiteral("fleet"));
}

} // namespace

namespace FleetSettings {

QString technician()
{
    return store().value(QStringLiteral("technician")).toString().trimmed();
}

void setTechnician(const QString &name)
{
    store().setValue(QStringLiteral("technician"), name.trimmed());
}

QString bench()
{
    const QString name = store().value(QStringLiteral("bench")).toString().trimmed();
    return name.isEmpty() ? QHostInfo::localHostName() : name;
}

void setBench(const QString &name)
{
    store().setValue(QStringLiteral("bench"), name.trimmed());
}

FleetLocation location(QString *why)
{
    const QString entry = store().value(QStringLiteral("database")).toString().trimmed();
    QString reason;
    const std::optional<FleetLocation> place =
        entry.isEmpty() ? std::nullopt : FleetLocation::parse(entry, &reason);
    // An empty entry is never parsed, so reason stays empty and why is cleared rather than left
    // holding an earlier message.
    if (why)
        *why = reason;
    return place.value_or(FleetLocation::defaultLocation());
}

} // namespace FleetSettings
