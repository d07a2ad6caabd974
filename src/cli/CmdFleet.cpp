// The fleet record, read only: "fleet list" (every instrument, or with --due-within DAYS those due
// by then) and "fleet show SERIAL" (one instrument's history). No line to an instrument is opened.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "fleet/FleetDb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// "Due soon" in the plain list without --due-within.
constexpr int kDefaultDueDays = 30;

// The local calendar day, or "-" for an invalid time, so the 10-wide date columns are never blank.
QString day(const QDateTime &t)
{
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd")) : QStringLiteral("-");
}

// Local time to the second. Validity is not checked, so an invalid time gives an empty string.
QString minute(const QDateTime &t)
{
    return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// An invalid time becomes JSON null rather than an empty string. A valid one keeps milliseconds in
// ISO form.
QJsonValue isoOrNull(const QDateTime &t)
{
    return t.isValid() ? QJsonValue(t.toString(Qt::ISODateWithMs)) : QJsonValue();
}

// The "due" value is worked out from the same now and window as the text row, so the JSON and text
// output agree. An empty alarm function becomes null.
QJsonObject entryJson(const FleetListEntry &e, const QDateTime &now, int withinDays)
{
    return {{"serial", e.serial},
            {"model", e.model},
            {"manufactureNo", e.manufactureNo},
            {"rom", e.rom},
            {"station", e.station},
            {"user", e.user},
            {"calibrationIntervalDays", e.calibrationIntervalDays},
            {"lastSeen", isoOrNull(e.lastSeen)},
            {"lastCalibration", isoOrNull(e.lastCalibration)},
            {"nextDue", isoOrNull(e.nextDue)},
            {"due", FleetListEntry::dueText(e.due(now, withinDays))},
            {"alarmFunction", e.alarmFunction.isEmpty() ? QJsonValue() : QJsonValue(e.alarmFunction)}};
}

// The widths 20, 8, 16, 16, 10, 10 and 10 match the header built in listFleet. leftJustified pads
// but does not cut, so a longer value pushes the later columns right.
QString entryLine(const FleetListEntry &e, const QDateTime &now, int withinDays)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
        .arg(e.serial.leftJustified(20), e.model.leftJustified(8), e.station.leftJustified(16),
             e.user.leftJustified(16), day(e.lastSeen).leftJustified(10),
             day(e.lastCalibration).leftJustified(10), day(e.nextDue).leftJustified(10),
             FleetListEntry::dueText(e.due(now, withinDays)));
}

// The record named by --fleet-db (or the default file). A default file that does not exist yet is
// not made by a command that only reads: it holds nothing.
bool openRecord(FleetDb &db, bool *empty)
{
    *empty = !db.location().isPostgres() && !QFile::exists(db.location().path());
    // When the record is empty, open() is skipped by the short-circuit, so no file is created.
    // Callers must then not query db.
    if (*empty || db.open())
        return true;
    // The open failed, so the record's own error is reported and the caller exits with ExitFailed.
    CtlSession::fail(db.lastError());
    return false;
}

// Both fleet command files have their own copy of this helper, each in an anonymous namespace, so
// the names do not clash.
FleetLocation locationOf(const CtlOptions &s)
{
    return CtlSession::fleetLocation(s);
}

int listFleet(const CtlOptions &s, std::optional<int> withinDays)
{
    FleetDb db(locationOf(s));
    bool empty = false;
    if (!openRecord(db, &empty))
        return ExitFailed;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // An empty record yields no rows without any query. Its error is checked only when a query was
    // made.
    const QList<FleetListEntry> entries = empty ? QList<FleetListEntry>() : db.list(now, withinDays);
    if (!empty && !db.lastError().isEmpty()) {
        CtlSession::fail(db.lastError());
        return ExitFailed;
    }
    // The window passed to db.list stays optional, but the Due column always needs one.
    // "--due-within 7" judges rows against 7 days; without the flag, 30 days are used.
    const int days = withinDays.value_or(kDefaultDueDays);
    QJsonArray rows;
    QStringList lines{
        QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
            .arg(QStringLiteral("Serial").leftJustified(20), QStringLiteral("Model").leftJustified(8),
                 QStringLiteral("Station").leftJustified(16), QStringLiteral("User").leftJustified(16),
                 QStringLiteral("Last seen").leftJustified(10),
                 QStringLiteral("Calibrated").leftJustified(10), QStringLiteral("Next due").leftJustified(10),
                 QStringLiteral("Due"))};
    for (const FleetListEntry &e : entries) {
        rows.append(entryJson(e, now, days));
        lines << entryLine(e, now, days);
    }
    // The footer is printed even for an empty record, then as "0 instrument(s)". The JSON carries
    // the rows but not the header.
    lines << QStringLiteral("%1 instrument(s) in %2").arg(entries.size()).arg(db.location().displayName());
    CtlPrint(s, lines.join(u'\n'), {{"fleet", db.location().displayName()}, {"instruments", rows}});
    return ExitDone;
}

// "who" joins technician and bench with ", " only when both are present; either one alone appears
// without a comma. Each change and each channel adds its own indented line under the event.
QString eventLines(const FleetEvent &e)
{
    QString who = e.technician;
    if (!e.bench.isEmpty())
        who += (who.isEmpty() ? QString() : QStringLiteral(", ")) + e.bench;
    QString out =
        QStringLiteral("%1  %2  %3")
            .arg(minute(e.time), FleetKinds::name(e.kind).leftJustified(12), FleetKinds::caption(e.outcome));
    if (!who.isEmpty())
        out += QStringLiteral("  (%1)").arg(who);
    if (!e.detail.isEmpty())
        out += QStringLiteral("  ") + e.detail;
    for (const FleetEvent::Change &c : e.changes)
        out += QStringLiteral("\n    %1: %2 -> %3").arg(c.key, c.before, c.after);
    auto number = [](const std::optional<double> &v) {
        // A missing reading shows as "-----". A present one uses QString::number's default format.
        return v ? QString::number(*v) : QStringLiteral("-----");
    };
    for (const FleetEvent::Channel &c : e.channels)
        out += QStringLiteral("\n    CH%1 %2 %3  span gas %4  as found %5  as left %6  %7  %8")
                   .arg(c.channel)
                   .arg(c.gas, c.unit, number(c.spanConcentration), number(c.asFound), number(c.asLeft),
                        FleetKinds::caption(c.result), minute(c.time));
    return out;
}

int showInstrument(const CtlOptions &s, const QString &serial)
{
    FleetDb db(locationOf(s));
    bool empty = false;
    if (!openRecord(db, &empty))
        return ExitFailed;
    // An empty record skips the lookup. The "no instrument" message is used unless the record
    // reported an error of its own.
    const std::optional<FleetListEntry> entry = empty ? std::nullopt : db.instrument(serial);
    if (!entry) {
        CtlSession::fail(db.lastError().isEmpty()
                             ? QStringLiteral("no instrument \"%1\" in the fleet record %2")
                                   .arg(serial, db.location().displayName())
                             : db.lastError());
        return ExitFailed;
    }
    // The result of history is used as it is; no error check is made on it here.
    const QList<FleetEvent> events = db.history(serial);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList lines{
        QStringLiteral("%1  %2  manufacture number %3  ROM %4")
            .arg(entry->serial, entry->model, entry->manufactureNo)
            .arg(entry->rom),
        QStringLiteral("Station %1, user %2; calibration every %3 days, last %4, next due %5 (%6)")
            .arg(entry->station, entry->user)
            .arg(entry->calibrationIntervalDays)
            .arg(day(entry->lastCalibration), day(entry->nextDue),
                 FleetListEntry::dueText(entry->due(now, kDefaultDueDays)))};
    QJsonArray history;
    for (const FleetEvent &e : events) {
        QJsonObject o = e.toJson();
        // The instrument is given once at the top of the JSON, so each event drops its copy of it.
        o.remove(QStringLiteral("instrument"));
        history.append(o);
        lines << eventLines(e);
    }
    // The due state of a single instrument is always judged with the 30-day default.
    CtlPrint(s, lines.join(u'\n'),
             {{"instrument", entryJson(*entry, now, kDefaultDueDays)}, {"events", history}});
    return ExitDone;
}

} // namespace

// "--due-within" is searched for among all the arguments, and only "list" accepts it. The list
// form must have exactly 3 arguments with the flag (list, flag, value) or 1 without it.
QString CheckFleet(const QStringList &args)
{
    const QString what = args.value(0);
    const qsizetype at = args.indexOf(QStringLiteral("--due-within"));
    if (what == u"list") {
        if (at >= 0) {
            bool ok = false;
            // args.value gives an empty string past the end, so a missing value fails toInt and is
            // quoted as "".
            const int days = args.value(at + 1).toInt(&ok);
            if (!ok || days < 0 || days > 36500)
                return QStringLiteral("--due-within takes a number of days from 0 to 36500, not \"%1\"")
                    .arg(args.value(at + 1));
        }
        return args.size() == (at >= 0 ? 3 : 1) ? QString()
                                                : QStringLiteral("usage: fleet list [--due-within DAYS]");
    }
    if (at >= 0)
        return QStringLiteral("--due-within belongs to fleet list");
    if (what == u"show")
        return args.size() == 2 ? QString() : QStringLiteral("usage: fleet show SERIAL");
    if (what == u"diff") {
        // diff takes just SERIAL, or SERIAL with two positive whole numbers. The upper bound is
        // checked later, in CmdFleetDiff, against the number of snapshots.
        bool ok = args.size() == 2;
        if (args.size() == 4) {
            bool a = false;
            bool b = false;
            ok = args.at(2).toInt(&a) > 0 && args.at(3).toInt(&b) > 0 && a && b;
        }
        return ok ? QString()
                  : QStringLiteral("usage: fleet diff SERIAL [A B] (snapshot numbers, 1 = the oldest)");
    }
    if (what == u"export")
        return args.size() == 2 ? QString() : QStringLiteral("usage: fleet export FILE.csv");
    if (what == u"import")
        return args.size() >= 2 ? QString() : QStringLiteral("usage: fleet import FILE.csv...");
    if (what == u"certificate") {
        // "--lot" and its value are taken out before counting. What is left must be "certificate
        // SERIAL FILE" or "certificate SERIAL YYYY-MM-DD FILE", and with four items the third must
        // be an ISO day.
        QStringList rest = args;
        const qsizetype lot = rest.indexOf(QStringLiteral("--lot"));
        if (lot >= 0) {
            // This also catches "--lot" given as the last argument.
            if (rest.value(lot + 1).isEmpty())
                return QStringLiteral("--lot needs the cylinder lot number");
            rest.remove(lot, 2);
        }
        const bool dayOk = rest.size() != 4 || QDate::fromString(rest.at(2), Qt::ISODate).isValid();
        if ((rest.size() == 3 || rest.size() == 4) && dayOk)
            return {};
        return dayOk ? QStringLiteral("usage: fleet certificate SERIAL [YYYY-MM-DD] FILE.pdf [--lot LOT]")
                     : QStringLiteral("fleet certificate: \"%1\" is not a day (YYYY-MM-DD)").arg(rest.at(2));
    }
    return QStringLiteral("usage: fleet list [--due-within DAYS] | show SERIAL | diff SERIAL [A B] | export "
                          "FILE.csv | import FILE.csv... | certificate SERIAL [YYYY-MM-DD] FILE.pdf");
}

// This relies on CheckFleet having passed. The indexing of args.at(1) and at + 1 assumes it, as
// does the unchecked toInt. Any first word not matched here falls through to "list".
int CmdFleet(const CtlOptions &options)
{
    const QStringList &args = options.args;
    const QString what = args.first();
    if (what == u"show")
        return showInstrument(options, args.at(1));
    if (what == u"diff")
        return CmdFleetDiff(options);
    if (what == u"export")
        return CmdFleetExport(options);
    if (what == u"import")
        return CmdFleetImport(options);
    if (what == u"certificate")
        return CmdFleetCertificate(options);
    const qsizetype at = args.indexOf(QStringLiteral("--due-within"));
    return listFleet(options, at >= 0 ? std::optional<int>(args.at(at + 1).toInt()) : std::nullopt);
}
