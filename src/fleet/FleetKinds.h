#pragma once

#include <QString>

#include <optional>

// What an event of the fleet record is.
enum class FleetEventKind { Connection, FullRead, Write, AlarmSwitch, Zero, Span, MemoryCheck, Dump };

// How it ended. Unknown: the outcome could not be told (an answer was lost); it never counts as
// Pass or Fail. Confirmed / Unconfirmed: whether the instrument acknowledged a change.
enum class FleetOutcome { Pass, Fail, Refused, Cancelled, NotAnswered, Unknown, Confirmed, Unconfirmed };

// The names stored in the database and the spool (stable: never renamed), and the captions shown.
namespace FleetKinds {
QString name(FleetEventKind kind);
QString name(FleetOutcome outcome);
QString caption(FleetOutcome outcome);
std::optional<FleetEventKind> eventKind(const QString &name);
std::optional<FleetOutcome> outcome(const QString &name);
} // namespace FleetKinds
