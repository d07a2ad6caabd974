#include "fleet/FleetSpool.h"

#include "fleet/FleetDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLockFile>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Lines taken from the file per lock: another program appending waits at most for one batch.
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

FleetSpool::Delivery FleetSpool::deliver(FleetDb &db)
{
    Delivery d;
    for (;;) {
        QLockFile lock(m_path + QStringLiteral(".lock"));
        if (!lock.tryLock(kLockWaitMs)) {
            d.remaining = pending();
            return d;
        }
        QList<QByteArray> lines = readLines(m_path);
        qsizetype done = 0;
        bool stopped = false;
        for (; done < lines.size() && done < kBatch; ++done) {
            const std::optional<FleetEvent> event =
                FleetEvent::fromJson(QJsonDocument::fromJson(lines[done]).object());
            const FleetDb::Stored stored = event ? db.record(*event) : FleetDb::Stored::Refused;
            if (stored == FleetDb::Stored::Failed && db.lastFailureTransient()) {
                stopped = true;
                break;
            }
            if (stored == FleetDb::Stored::Recorded)
                ++d.recorded;
            else if (stored == FleetDb::Stored::AlreadyRecorded)
                ++d.alreadyThere;
            else if (appendLines(rejectedPath(), lines[done] + '\n'))
                ++d.rejected;
            else
                break; // kept in the spool: never drop a line that could not be set aside
        }
        lines.remove(0, done);
        d.remaining = int(lines.size());
        if (!rewrite(lines) || stopped || done == 0 || lines.isEmpty())
            return d;
    }
}
