/*
 * Turns an instrument's stored event history into certificate data for one calendar day.
 * sessions() collects the distinct local days that hold a zero or span run. build() takes the
 * asked day, or the newest session day, and walks the history in the order given, overwriting each
 * channel's zero or span check, so the last matching run of that day wins. fromRecord() looks the
 * instrument up in the database, copies its identity, passes its history to build() and writes a
 * reason into `error` when either step yields nothing.
 */
#include "fleet/FleetCertificate.h"

#include "fleet/FleetCalibration.h"
#include "fleet/FleetDb.h"

#include <algorithm>

namespace {

bool isRun(const FleetEvent &e)
{
    return e.kind == FleetEventKind::Zero || e.kind == FleetEventKind::Span;
}

// Taking the date in local time puts a run near midnight UTC on the day the technician saw it; for
// example, a run stored at 23:30 UTC falls on the next day east of UTC.
QDate dayOf(const FleetEvent &e)
{
    return e.time.toLocalTime().date();
}

} // namespace

namespace FleetCertificate {

QList<QDate> sessions(const QList<FleetEvent> &history)
{
    QList<QDate> days;
    for (const FleetEvent &e : history)
        if (isRun(e) && !days.contains(dayOf(e)))
            days.append(dayOf(e));
    // Sorting newest first makes days.first() in build() the latest session.
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

std::optional<CalibrationCertificate::Data> build(const QList<FleetEvent> &history,
                                                  const FleetInstrument &identity, std::optional<QDate> day)
{
    const QList<QDate> days = sessions(history);
    // An asked day with no run gives nullopt; it never falls back to the latest session.
    if (days.isEmpty() || (day && !days.contains(*day)))
        return std::nullopt;
    const QDate session = day.value_or(days.first());

    CalibrationCertificate::Data d;
    d.model = identity.model;
    d.serialNo = identity.serial;
    d.manufactureNo = identity.manufactureNo;
    d.intervalDays = identity.calibrationIntervalDays;
    for (const FleetEvent &e : history) { // oldest first: later runs replace earlier ones
        if (!isRun(e) || dayOf(e) != session)
            continue;
        // Issued time, technician and bench end up as those of the day's last run, because each
        // matching event overwrites them.
        d.issued = e.time;
        d.technician = e.technician;
        d.bench = e.bench;
        for (const FleetEvent::Channel &c : e.channels) {
            // Channel numbers outside 1..Channels are dropped, so the 1-based number can index the
            // fixed array at c.channel - 1.
            if (c.channel < 1 || c.channel > CalibrationCertificate::Channels)
                continue;
            CalibrationCertificate::Channel &ch = d.channels[std::size_t(c.channel - 1)];
            ch.fitted = true;
            ch.gas = c.gas;
            ch.unit = c.unit;
            CalibrationCertificate::Check &check = e.kind == FleetEventKind::Zero ? ch.zero : ch.span;
            // A channel that carries no time of its own takes the event's time.
            check = {FleetCalibration::calibrationOutcome(c.result), c.time.isValid() ? c.time : e.time,
                     c.spanConcentration, c.asFound, c.asLeft};
        }
    }
    d.number =
        QStringLiteral("%1-%2").arg(identity.serial, d.issued.toString(QStringLiteral("yyyyMMddHHmm")));
    return d;
}

} // namespace FleetCertificate

std::optional<CalibrationCertificate::Data>
FleetCertificate::fromRecord(FleetDb &db, const QString &serial, std::optional<QDate> day, QString *error)
{
    const std::optional<FleetListEntry> entry = db.instrument(serial);
    // `error` is written without a null check, so callers must pass a valid pointer; the
    // database's own error is preferred, and only when it is empty does the message say the serial
    // is absent.
    if (!entry) {
        *error = db.lastError().isEmpty() ? QStringLiteral("no instrument \"%1\" in the fleet record %2")
                                                .arg(serial, db.location().displayName())
                                          : db.lastError();
        return std::nullopt;
    }
    FleetInstrument who;
    who.serial = entry->serial;
    who.model = entry->model;
    who.manufactureNo = entry->manufactureNo;
    who.station = entry->station;
    who.user = entry->user;
    who.rom = entry->rom;
    who.calibrationIntervalDays = entry->calibrationIntervalDays;
    std::optional<CalibrationCertificate::Data> data = build(db.history(entry->serial), who, day);
    if (!data)
        *error = day ? QStringLiteral("no calibration of %1 on %2 in the fleet record")
                           .arg(serial, day->toString(Qt::ISODate))
                     : QStringLiteral("no calibration of %1 in the fleet record").arg(serial);
    return data;
}
