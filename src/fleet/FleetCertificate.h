#pragma once

#include "app/CalibrationCertificate.h"
#include "fleet/FleetEvent.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

class FleetDb;

// A calibration certificate from an instrument's history in the fleet record. A session is the
// instrument's zero and span runs of one day (local time); per channel its latest zero and latest
// span of that day count, each with its own time, so a run repeated after a failure replaces the
// failure. Runs of other days never appear on it.
namespace FleetCertificate {

// The days that hold a zero or span run, newest first.
QList<QDate> sessions(const QList<FleetEvent> &history);

// The certificate of the session of `day` (default: the latest), or nullopt when the history holds
// no run that day. `identity`: the instrument as the record knows it now (model, manufacture number,
// calibration interval).
std::optional<CalibrationCertificate::Data> build(const QList<FleetEvent> &history,
                                                  const FleetInstrument &identity,
                                                  std::optional<QDate> day = std::nullopt);

// The certificate of `serial`'s session of `day` (default: the latest) as `db` holds it, for the
// window and the command line alike; nullopt with the reason in `error`.
std::optional<CalibrationCertificate::Data> fromRecord(FleetDb &db, const QString &serial,
                                                       std::optional<QDate> day, QString *error);

} // namespace FleetCertificate
