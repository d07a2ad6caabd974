#include "fleet/FleetImport.h"

#include "app/CalibrationRecord.h"
#include "app/InputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cmath>
#include <map>

namespace {

constexpr InputFile::Kind ImportKind{"a record file", qint64(256) << 20, InputFile::Encoding::Latin1};

// The same row imported twice gives the same event id, so importing a file again adds nothing.
QString importedUid(const QString &file, const QString &key)
{
    static const QUuid ns = QUuid::fromString(QStringLiteral("{6a1f3c2e-5b7d-4e8a-9c0f-2d4b6e8a1c3f}"));
    return QUuid::createUuidV5(ns, QStringLiteral("%1|%2").arg(QFileInfo(file).fileName(), key))
        .toString(QUuid::WithoutBraces);
}

// "nan" and "inf" read as numbers but are no reading: they would be stored as a value that the
// record cannot hold (and its JSON turns into nothing).
std::optional<double> numberOf(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? std::optional<double>(v) : std::nullopt;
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

} // namespace

FleetImport::Result FleetImport::read(const QString &path)
{
    const InputFile::Result file = InputFile::read(path, ImportKind);
    if (!file.ok())
        return {{}, QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.error)};
    return parse(path, file.bytes);
}

FleetImport::Result FleetImport::parse(const QString &path, QByteArrayView text)
{
    const QList<QByteArray> lines = InputFile::lines(text);
    const QString first = QString::fromLatin1(lines.value(0));
    if (first == CalibrationRecord::headerLine())
        return {calibrationEvents(path, CalibrationRecord::rows(text)), {}};
    if (first.startsWith(QStringLiteral("Action,")) ||
        QFileInfo(path).fileName().contains(QStringLiteral("_Setting")))
        return {settingsEvents(path, lines), {}};
    return {{},
            QStringLiteral("%1 is neither a calibration record nor a settings record")
                .arg(QDir::toNativeSeparators(path))};
}
