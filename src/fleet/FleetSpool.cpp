/*
 * A file spool shared by threads under one mutex: append and setAside add one JSON line to the
 * spool or to its .rejected file. deliver drains the spool in batches of up to kBatch lines,
 * recording each in the database with the lock released, then re-reads and rewrites the file
 * without the lines it finished. Lines are matched by content, so lines appended during a batch
 * survive the rewrite.
 */
#include "fleet/FleetSpool.h"

#include "fleet/FleetDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// Lines delivered between two rewrites of the spool.
constexpr int kBatch = 200;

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

QByteArray lineOf(const FleetEvent &event)
{
    return QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

FleetSpool::FleetSpool(const QString &path) : m_path(path) { }

QString FleetSpool::error() const
{
    QMutexLocker lock(&m_mutex);
    return m_error;
}

bool FleetSpool::appendLines(const QString &path, const QByteArray &lines)
{
    // The folder is created first so the first append can open the file; callers hold m_mutex,
    // which also guards m_error set on failure.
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
    const QByteArray line = lineOf(event);
    QMutexLocker lock(&m_mutex);
    return appendLines(m_path, line);
}

bool FleetSpool::setAside(const FleetEvent &event)
{
    const QByteArray line = lineOf(event);
    QMutexLocker lock(&m_mutex);
    return appendLines(rejectedPath(), line);
}

int FleetSpool::pending() const
{
    return int(read().size());
}

QList<QByteArray> FleetSpool::read() const
{
    QMutexLocker lock(&m_mutex);
    return readLines(m_path);
}

bool FleetSpool::rewrite(const QList<QByteArray> &lines)
{
    if (lines.isEmpty())
        return QFile::remove(m_path) || !QFile::exists(m_path);
    // QSaveFile writes to a temporary file and replaces the spool only on commit, so a failed
    // write leaves the old lines in place.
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

int FleetSpool::removeLines(const QSet<QByteArray> &done)
{
    QMutexLocker lock(&m_mutex);
    // Re-read: lines appended meanwhile stay.
    QList<QByteArray> lines = readLines(m_path);
    // Matching is by content, so every copy of a delivered line is dropped.
    lines.removeIf([&done](const QByteArray &line) { return done.contains(line); });
    return rewrite(lines) ? int(lines.size()) : -1;
}

FleetSpool::Delivery FleetSpool::deliver(FleetDb &db)
{
    Delivery d;
    for (;;) {
        const QList<QByteArray> lines = read().mid(0, kBatch);
        if (lines.isEmpty()) {
            QMutexLocker lock(&m_mutex);
            rewrite({}); // an empty file goes
            return d;
        }
        QSet<QByteArray> done;
        bool stopped = false;
        for (const QByteArray &line : lines) {
            const std::optional<FleetEvent> event =
                FleetEvent::fromJson(QJsonDocument::fromJson(line).object());
            const FleetDb::Stored stored = event ? db.record(*event) : FleetDb::Stored::Refused;
            // A transient failure stops the batch without marking the line, so it and every later
            // line stay for the next delivery.
            if (stored == FleetDb::Stored::Failed && db.lastFailureTransient()) {
                stopped = true;
                break;
            }
            if (stored == FleetDb::Stored::Recorded)
                ++d.recorded;
            else if (stored == FleetDb::Stored::AlreadyRecorded)
                ++d.alreadyThere;
            else {
                QMutexLocker lock(&m_mutex);
                if (!appendLines(rejectedPath(), line + '\n')) {
                    stopped = true; // kept in the spool: never drop a line that could not be set aside
                    break;
                }
                ++d.rejected;
            }
            done.insert(line);
        }
        // With nothing finished the file is not rewritten; -1 from removeLines means the rewrite
        // failed, so the count is re-read and delivery ends.
        d.remaining = done.isEmpty() ? pending() : removeLines(done);
        if (d.remaining < 0) {
            d.remaining = pending();
            return d;
        }
        // Otherwise another batch follows: a full batch of 200 delivered may leave more lines to
        // try.
        if (stopped || d.remaining == 0)
            return d;
    }
}
