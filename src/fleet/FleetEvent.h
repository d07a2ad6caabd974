#pragma once

#include "fleet/FleetInstrument.h"
#include "fleet/FleetKinds.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One thing that happened to one instrument, as the fleet record keeps it. Made with create() (a
// fresh unique id and the time now); the unique id lets a spooled event be delivered again without
// being recorded twice.
struct FleetEvent
{
    // One setting a write changed (texts as the settings JSON writes the value).
    struct Change
    {
        QString key;
        QString before;
        QString after;
        bool operator==(const Change &) const = default;
    };

    // One channel of a zero or span calibration. Absent readings are "not known", never a number.
    struct Channel
    {
        int channel = 0; // 1-5
        QString gas;
        QString unit;
        std::optional<double> spanConcentration;
        std::optional<double> asFound;
        std::optional<double> asLeft;
        FleetOutcome result = FleetOutcome::Unknown;
        QDateTime time; // UTC, milliseconds
        bool operator==(const Channel &) const = default;
    };

    QString uid;
    FleetEventKind kind = FleetEventKind::Connection;
    QDateTime time; // UTC, milliseconds
    FleetOutcome outcome = FleetOutcome::Unknown;
    FleetInstrument instrument;
    QString technician;
    QString bench;
    QString session;  // uid of the connection event this one belongs to ("" for none)
    QString detail;   // a short text: alarm "on -> off", a dump file, a failed command
    QString settings; // full reads: the settings model as JSON text (SettingsJson)
    QList<Change> changes;
    QList<Channel> channels;

    static FleetEvent create(FleetEventKind kind, const FleetInstrument &instrument, FleetOutcome outcome);

    // One spool line, both ways; nullopt for a line that is not a whole event.
    QJsonObject toJson() const;
    static std::optional<FleetEvent> fromJson(const QJsonObject &json);

    bool operator==(const FleetEvent &) const = default;
};
