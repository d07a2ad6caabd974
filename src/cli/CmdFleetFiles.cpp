// The fleet record's files: "fleet certificate" (and calibration-report) from the record, "fleet
// diff" of two settings snapshots, "fleet export" of the list as CSV, and "fleet import" of the
// calibration and settings-record CSV files written by earlier versions.

#include "app/CalibrationRecord.h"
#include "app/InputFile.h"
#include "app/OutputFile.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "fleet/FleetCertificate.h"
#include "fleet/FleetDb.h"
#include "fleet/FleetExport.h"
#include "fleet/FleetRecorder.h"
#include "fleet/FleetSnapshotDiff.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <map>

namespace {

FleetLocation locationOf(const CtlOptions &o)
{
    return CtlSession::fleetLocation(o);
}

// Events an earlier run could not deliver go in first, so the record is whole.
void deliverHeldBack(const FleetLocation &location)
{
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
    args.remove(at, std::min<qsizetype>(2, args.size() - at));
    return lot;
}

// --- Import ---------------------------------------------------------------------------------------

// The same row imported twice gives the same event id, so importing a file again adds nothing.
QString importedUid(const QString &file, const QString &key)
{
    static const QUuid ns = QUuid::fromString(QStringLiteral("{6a1f3c2e-5b7d-4e8a-9c0f-2d4b6e8a1c3f}"));
    return QUuid::createUuidV5(ns, QStringLiteral("%1|%2").arg(QFileInfo(file).fileName(), key))
        .toString(QUuid::WithoutBraces);
}

std::optional<double> numberOf(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

// A calibration CSV: the rows of one run (same time, serial number and kind) make one event.
QList<FleetEvent> calibrationEvents(const QString &path, const QList<CalibrationRecord::Row> &rows)
{
    std::map<QString, FleetEvent> runs;
    QStringList order;
    for (const CalibrationRecord::Row &r : rows) {
        const bool zero = r.calibration == u"Zero";
        const QString key =
            QStringLiteral("%1|%2|%3").arg(r.serialNo, r.time.toString(Qt::ISODate), r.calibration);
        auto it = runs.find(key);
        if (it == runs.end()) {
            FleetInstrument who;
            who.serial = r.serialNo.trimmed();
            FleetEvent e = FleetEvent::create(zero ? FleetEventKind::Zero : FleetEventKind::Span, who,
                                              FleetOutcome::Pass);
            e.uid = importedUid(path, key);
            e.time = r.time.toUTC();
            e.technician = r.user;
            e.detail = QStringLiteral("imported from %1").arg(QFileInfo(path).fileName());
            it = runs.emplace(key, e).first;
            order << key;
        }
        FleetEvent &e = it->second;
        FleetEvent::Channel c;
        c.channel = r.channel;
        c.gas = r.gas;
        c.spanConcentration = zero ? std::nullopt : numberOf(r.concentration);
        c.asFound = numberOf(r.readingBefore);
        c.asLeft = numberOf(r.readingAfter);
        c.result = r.passed ? FleetOutcome::Pass : FleetOutcome::Fail;
        c.time = e.time;
        e.channels.append(c);
        if (!r.passed)
            e.outcome = FleetOutcome::Fail;
    }
    QList<FleetEvent> events;
    for (const QString &key : order)
        events.append(runs.at(key));
    return events;
}

// A settings-record CSV: each row is a full read or a write, its whole row kept as the snapshot.
QList<FleetEvent> settingsEvents(const QString &path, const QList<QByteArray> &lines)
{
    QList<FleetEvent> events;
    const QStringList header = CalibrationRecord::splitCsv(QString::fromLatin1(lines.value(0)));
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringList f = CalibrationRecord::splitCsv(QString::fromLatin1(lines.at(n)));
        const QDateTime when = QDateTime::fromString(f.value(1), QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        if (f.size() < 8 || !when.isValid())
            continue;
        FleetInstrument who;
        who.model = f.at(3).trimmed();
        who.serial = f.at(4).trimmed();
        who.manufactureNo = f.at(5).trimmed();
        who.rom = f.at(6).toInt();
        const bool read = f.at(0) == u"Read";
        FleetEvent e = FleetEvent::create(read ? FleetEventKind::FullRead : FleetEventKind::Write, who,
                                          read ? FleetOutcome::Pass : FleetOutcome::Confirmed);
        e.uid = importedUid(path, QString::fromLatin1(lines.at(n)));
        e.time = when.toUTC();
        e.detail = QStringLiteral("imported from %1 (%2)").arg(QFileInfo(path).fileName(), f.at(0));
        QJsonObject snapshot;
        for (qsizetype i = 0; i < f.size() && i < header.size(); ++i)
            if (!snapshot.contains(header.at(i)))
                snapshot.insert(header.at(i), f.at(i));
        if (read)
            e.settings = QString::fromUtf8(QJsonDocument(snapshot).toJson(QJsonDocument::Compact));
        events.append(e);
    }
    return events;
}

constexpr InputFile::Kind ImportKind{"a record file", qint64(256) << 20, InputFile::Encoding::Latin1};

// The events of one older CSV file, told by its header; false with the reason for any other file.
bool importEvents(const QString &path, QList<FleetEvent> &events, QString *why)
{
    const InputFile::Result file = InputFile::read(path, ImportKind);
    if (!file.ok()) {
        *why = QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.error);
        return false;
    }
    const QList<QByteArray> lines = InputFile::lines(file.bytes);
    const QString first = QString::fromLatin1(lines.value(0));
    if (first == CalibrationRecord::headerLine()) {
        QList<CalibrationRecord::Row> rows;
        CalibrationRecord::read(path, rows, why);
        events = calibrationEvents(path, rows);
        return true;
    }
    if (first.startsWith(QStringLiteral("Action,")) ||
        QFileInfo(path).fileName().contains(QStringLiteral("_Setting"))) {
        events = settingsEvents(path, lines);
        return true;
    }
    *why = QStringLiteral("%1 is neither a calibration record nor a settings record")
               .arg(QDir::toNativeSeparators(path));
    return false;
}

} // namespace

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
    data->cylinderLot = lot;
    QString error;
    if (!CalibrationCertificate::writePdf(path, *data, &error)) {
        CtlSession::fail(error);
        return ExitFailed;
    }
    const auto overall = CalibrationCertificate::overall(*data);
    const QString verdict = overall == CalibrationCertificate::Overall::Pass ? QStringLiteral("Pass")
                            : overall == CalibrationCertificate::Overall::Fail
                                ? QStringLiteral("Fail")
                                : QStringLiteral("Not complete");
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
    for (const QString &path : o.args.mid(1)) {
        QList<FleetEvent> events;
        QString why;
        if (!importEvents(path, events, &why)) {
            CtlSession::fail(why);
            failed = true;
            continue;
        }
        for (const FleetEvent &e : events) {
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
    const qsizetype a = o.args.size() == 4 ? o.args.at(2).toInt() : reads.size() - 1;
    const qsizetype b = o.args.size() == 4 ? o.args.at(3).toInt() : reads.size();
    if (a < 1 || b < 1 || a > reads.size() || b > reads.size()) {
        CtlSession::fail(
            QStringLiteral("%1 has %2 settings snapshot(s) in the fleet record; give two numbers "
                           "from 1 (the oldest) to %2")
                .arg(serial)
                .arg(reads.size()));
        return ExitFailed;
    }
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
        QJsonObject change{{QStringLiteral("key"), row.key},
                           {QStringLiteral("before"), row.a ? QJsonValue(*row.a) : QJsonValue()},
                           {QStringLiteral("after"), row.b ? QJsonValue(*row.b) : QJsonValue()}};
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
    CtlPrint(o, lines.join(u'\n'),
             QJsonObject{{QStringLiteral("serial"), serial},
                         {QStringLiteral("from"), from.time.toString(Qt::ISODateWithMs)},
                         {QStringLiteral("to"), to.time.toString(Qt::ISODateWithMs)},
                         {QStringLiteral("changes"), changes}});
    return ExitDone;
}
