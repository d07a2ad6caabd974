#include "fleet/FleetSpool.h"

#include "fleet/FleetDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

namespace {

// Lines delivered between two rewrites of the spool.
constexpr int kBatch = 200;
constexpr int kLockWaitMs = 10000;

QList<QByteArray> readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            lines.append(line);
    return lines;
}

} // namespace

FleetSpool::FleetSpool(const QString &path) : m_path(path) { }

QString FleetSpool::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return QDir(folder).filePath(QStringLiteral("TQ5000AlarmOnOff/fleet-spool.jsonl"));
}

bool FleetSpool::appendLines(const QString &path, const QByteArray &lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(lines) == lines.size() && f.flush())
        return true;
    m_error = QStringLiteral("The fleet record's spool %1 cannot be written: %2")
                  .arg(QDir::toNativeSeparators(path), f.errorString());
    return false;
}

bool FleetSpool::append(const FleetEvent &event)
{
    QLockFile lock(m_path + QStringLiteral(".lock"));
    // Even without the lock the line is appended: losing the event would be worse than the small
    // chance of a delivery running at this moment (which at worst delivers it twice, harmlessly).
    lock.tryLock(kLockWaitMs);
    return appendLines(m_path, QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact) + '\n');
}

bool FleetSpool::setAside(const FleetEvent &event)
{
    return appendLines(rejectedPath(), QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact) + '\n');
}

int FleetSpool::pending() const
{
    return int(readLines(m_path).size());
}

bool FleetSpool::rewrite(const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return QFile::remove(m_path) || !QFile::exists(m_path);
    QSaveFile f(m_path);
    if (f.open(QIODevice::WriteOnly)) {
        for (const QByteArray &line : lines)
            f.write(line + '\n');
        if (f.commit())
            return true;
    }
    m_error = QStringLiteral("The fleet record's spool %1 cannot be written: %2")
                  .arg(QDir::toNativeSeparators(m_path), f.errorString());
    return false;
}

QList<QByteArray> FleetSpool::lockedRead() const
{
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.tryLock(kLockWaitMs);
    return readLines(m_path);
}

int FleetSpool::removeLines(const QSet<QByteArray> &done)
{
    QLockFile lock(m_path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs))
        return -1;
    // Re-read: lines appended meanwhile stay, whatever another program delivered is gone already.
    QList<QByteArray> lines = readLines(m_path);
    lines.removeIf([&done](const QByteArray &line) { return done.contains(line); });
    return rewrite(lines) ? int(lines.size()) : -1;
}

FleetSpool::Delivery FleetSpool::deliver(FleetDb &db)
{
    Delivery d;
    // One deliverer at a time; appending never waits for it, since the database is talked to
    // without the spool's lock held.
    QLockFile delivering(m_path + QStringLiteral(".deliver"));
    if (!delivering.tryLock(0)) {
        d.busy = true;
        d.remaining = pending();
        return d;
    }
    for (;;) {
        const QList<QByteArray> lines = lockedRead().mid(0, kBatch);
        if (lines.isEmpty())
            return d;
        QSet<QByteArray> done;
        bool stopped = false;
        for (const QByteArray &line : lines) {
            const std::optional<FleetEvent> event =
                FleetEvent::fromJson(QJsonDocument::fromJson(line).object());
            const FleetDb::Stored stored = event ? db.record(*event) : FleetDb::Stored::Refused;
            if (stored == FleetDb::Stored::Failed && db.lastFailureTransient()) {
                stopped = true;
                break;
            }
            if (stored == FleetDb::Stored::Recorded)
                ++d.recorded;
            else if (stored == FleetDb::Stored::AlreadyRecorded)
                ++d.alreadyThere;
            else if (appendLines(rejectedPath(), line + '\n'))
                ++d.rejected;
            else {
                stopped = true; // kept in the spool: never drop a line that could not be set aside
                break;
            }
            done.insert(line);
        }
        d.remaining = done.isEmpty() ? pending() : removeLines(done);
        if (d.remaining < 0) {
            d.remaining = pending();
            return d;
        }
        if (stopped || d.remaining == 0)
            return d;
    }
}
