// The fleet record's files: "fleet certificate" (and calibration-report) from the record, "fleet
// diff" of two settings snapshots, "fleet export" of the list as CSV, and "fleet import" of the
// calibration and settings-record CSV files written by earlier versions.

#include "app/OutputFile.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "fleet/FleetCertificate.h"
#include "fleet/FleetDb.h"
#include "fleet/FleetExport.h"
#include "fleet/FleetImport.h"
#include "fleet/FleetRecorder.h"
#include "fleet/FleetSnapshotDiff.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Every fleet command resolves the record the same way, through the session's --fleet-db handling.
FleetLocation locationOf(const CtlOptions &o)
{
    return CtlSession::fleetLocation(o);
}

// Events an earlier run could not deliver go in first, so the record is whole.
void deliverHeldBack(const FleetLocation &location)
{
    // A recorder is built and synced only when the spool folder holds held-back events. It targets
    // the same location as the database about to be opened, so those events are in the record
    // before the certificate is built from it.
    if (FleetRecorder::heldBackIn(FleetRecorder::defaultSpoolFolder()) == 0)
        return;
    FleetRecorder recorder(location, FleetRecorder::defaultSpoolFolder());
    recorder.sync();
}

bool openDb(FleetDb &db)
{
    if (db.open())
        return true;
    CtlSession::fail(db.lastError());
    return false;
}

// "--lot LOT" among a command's arguments; removed from `args`.
QString takeLot(QStringList &args)
{
    const qsizetype at = args.indexOf(QStringLiteral("--lot"));
    if (at < 0)
        return {};
    QString lot = args.value(at + 1);
    // min() covers "--lot" given as the last argument: only the flag is removed, and the lot comes
    // back empty.
    args.remove(at, std::min<qsizetype>(2, args.size() - at));
    return lot;
}

} // namespace

// The steps run in this order: deliver held-back events, open the record, build the certificate
// data for the serial (and day, if given), add the lot, write the PDF, then report the number, the
// verdict and the next due date.
int CtlWriteCertificate(const CtlOptions &o, const QString &serial, std::optional<QDate> day,
                        const QString &path, const QString &lot)
{
    const FleetLocation location = locationOf(o);
    deliverHeldBack(location);
    FleetDb db(location);
    if (!openDb(db))
        return ExitFailed;
    QString why;
    std::optional<CalibrationCertificate::Data> data = FleetCertificate::fromRecord(db, serial, day, &why);
    if (!data) {
        CtlSession::fail(why);
        return ExitFailed;
    }
    // The lot comes only from the command line and is assigned even when empty.
    data->cylinderLot = lot;
    QString error;
    if (!CalibrationCertificate::writePdf(path, *data, &error)) {
        CtlSession::fail(error);
        return ExitFailed;
    }
    const auto overall = CalibrationCertificate::overall(*data);
    // Any overall result other than Pass or Fail reads "Not complete".
    const QString verdict = overall == CalibrationCertificate::Overall::Pass ? QStringLiteral("Pass")
                            : overall == CalibrationCertificate::Overall::Fail
                                ? QStringLiteral("Fail")
                                : QStringLiteral("Not complete");
    // With no next due date, the text leaves that part out and the JSON gives null.
    const std::optional<QDate> due = CalibrationCertificate::nextDue(*data);
    CtlPrint(o,
             QStringLiteral("CERTIFICATE: %1 written to %2 (overall result: %3%4)")
                 .arg(data->number, path, verdict,
                      due ? QStringLiteral(", next due %1").arg(due->toString(Qt::ISODate)) : QString()),
             QJsonObject{
                 {QStringLiteral("certificate"), path},
                 {QStringLiteral("number"), data->number},
                 {QStringLiteral("serialNo"), data->serialNo},
                 {QStringLiteral("overall"), verdict},
                 {QStringLiteral("nextDue"), due ? QJsonValue(due->toString(Qt::ISODate)) : QJsonValue()}});
    return ExitDone;
}

int CmdFleetCertificate(const CtlOptions &o)
{
    // mid(1) drops the word "certificate". After takeLot the list is [SERIAL, FILE] or [SERIAL,
    // DAY, FILE], so the file is always last. The day was already validated by CheckFleet.
    QStringList args = o.args.mid(1);
    const QString lot = takeLot(args);
    const std::optional<QDate> day =
        args.size() == 3 ? std::optional<QDate>(QDate::fromString(args.at(1), Qt::ISODate)) : std::nullopt;
    return CtlWriteCertificate(o, args.at(0), day, args.last(), lot);
}

int CmdFleetExport(const CtlOptions &o)
{
    const FleetLocation location = locationOf(o);
    FleetDb db(location);
    if (!openDb(db))
        return ExitFailed;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The list is taken with no due window; only the lookup error stops the export.
    const QList<FleetListEntry> entries = db.list(now);
    if (!db.lastError().isEmpty()) {
        CtlSession::fail(db.lastError());
        return ExitFailed;
    }
    const QByteArray csv = FleetExport::csv(entries);
    QString error;
    const QString path = o.args.at(1);
    if (!OutputFile::replace(path, csv, &error)) {
        CtlSession::fail(error);
        return ExitFailed;
    }
    CtlPrint(
        o, QStringLiteral("EXPORT: %1 instrument(s) written to %2").arg(entries.size()).arg(path),
        QJsonObject{{QStringLiteral("file"), path}, {QStringLiteral("instruments"), int(entries.size())}});
    return ExitDone;
}

int CmdFleetImport(const CtlOptions &o)
{
    FleetDb db(locationOf(o));
    if (!openDb(db))
        return ExitFailed;
    int added = 0;
    int already = 0;
    int refused = 0;
    bool failed = false;
    // Each file stands alone. One that cannot be read is reported and skipped, the rest are still
    // imported, and the exit status turns to failed at the end. A storage failure instead stops at
    // once, before any counts are printed.
    for (const QString &path : o.args.mid(1)) {
        const FleetImport::Result file = FleetImport::read(path);
        if (!file.ok()) {
            CtlSession::fail(file.error);
            failed = true;
            continue;
        }
        for (const FleetEvent &e : file.events) {
            // Events the record reports as already stored are counted but not added again. Refused
            // events are the ones the summary calls "without a serial number".
            switch (db.record(e)) {
            case FleetDb::Stored::Recorded: ++added; break;
            case FleetDb::Stored::AlreadyRecorded: ++already; break;
            case FleetDb::Stored::Refused: ++refused; break;
            case FleetDb::Stored::Failed: CtlSession::fail(db.lastError()); return ExitFailed;
            }
        }
    }
    CtlPrint(o,
             QStringLiteral("IMPORT: %1 event(s) added, %2 already in the record, %3 without a serial number "
                            "left out")
                 .arg(added)
                 .arg(already)
                 .arg(refused),
             QJsonObject{{QStringLiteral("added"), added},
                         {QStringLiteral("already"), already},
                         {QStringLiteral("refused"), refused}});
    return failed ? ExitFailed : ExitDone;
}

int CmdFleetDiff(const CtlOptions &o)
{
    const QString serial = o.args.at(1);
    FleetDb db(locationOf(o));
    if (!openDb(db))
        return ExitFailed;
    const QList<FleetEvent> reads = FleetSnapshotDiff::snapshots(db.history(serial));
    // Without numbers, the last two snapshots are compared: with 5 snapshots, a is 4 and b is 5.
    // With one snapshot, a is 0 and the command is refused.
    const qsizetype a = o.args.size() == 4 ? o.args.at(2).toInt() : reads.size() - 1;
    const qsizetype b = o.args.size() == 4 ? o.args.at(3).toInt() : reads.size();
    // The numbers are 1-based and may be equal or reversed. A reversed pair shows the changes
    // going backwards.
    if (a < 1 || b < 1 || a > reads.size() || b > reads.size()) {
        CtlSession::fail(
            QStringLiteral("%1 has %2 settings snapshot(s) in the fleet record; give two numbers "
                           "from 1 (the oldest) to %2")
                .arg(serial)
                .arg(reads.size()));
        return ExitFailed;
    }
    // The 1-based snapshot numbers become 0-based list indexes.
    const FleetEvent &from = reads.at(a - 1);
    const FleetEvent &to = reads.at(b - 1);
    QStringList lines{QStringLiteral("%1: snapshot %2 (%3) -> snapshot %4 (%5)")
                          .arg(serial)
                          .arg(a)
                          .arg(FleetSnapshotDiff::describe(from))
                          .arg(b)
                          .arg(FleetSnapshotDiff::describe(to))};
    QJsonArray changes;
    for (const FleetSnapshotDiff::Row &row :
         FleetSnapshotDiff::changes(FleetSnapshotDiff::compare(from, to))) {
        const QString before = FleetSnapshotDiff::Row::shown(row.a);
        const QString after = FleetSnapshotDiff::Row::shown(row.b);
        QString line = QStringLiteral("  %1: %2 -> %3").arg(row.key, before, after);
        // In the JSON, a missing side becomes null; the text line uses Row::shown for the same
        // value.
        QJsonObject change{{QStringLiteral("key"), row.key},
                           {QStringLiteral("before"), row.a ? QJsonValue(*row.a) : QJsonValue()},
                           {QStringLiteral("after"), row.b ? QJsonValue(*row.b) : QJsonValue()}};
        // A channel of 0 marks a setting that belongs to no channel. Only channel rows carry the
        // channel number and name.
        if (row.channel != 0) {
            line += QStringLiteral("  (%1)").arg(row.channelName);
            change.insert(QStringLiteral("channel"), row.channel);
            change.insert(QStringLiteral("channelName"), row.channelName);
        }
        lines << line;
        changes.append(change);
    }
    if (changes.isEmpty())
        lines << QStringLiteral("  no setting changed");
    // The JSON gives the two snapshot times in ISO form with milliseconds, and an empty "changes"
    // array when nothing differs.
    CtlPrint(o, lines.join(u'\n'),
             QJsonObject{{QStringLiteral("serial"), serial},
                         {QStringLiteral("from"), from.time.toString(Qt::ISODateWithMs)},
                         {QStringLiteral("to"), to.time.toString(Qt::ISODateWithMs)},
                         {QStringLiteral("changes"), changes}});
    return ExitDone;
}
