#include "link/SerialLog.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QTime>

#include <cstdio>

namespace {

// Every log of the process, so that rotation and clearing can close their files first. The logs
// live on the thread that owns the link, as does everything that rotates them.
QList<SerialLog *> &allLogs()
{
    static QList<SerialLog *> logs;
    return logs;
}

} // namespace

SerialLog::SerialLog(const QString &directory) : m_directory(directory)
{
    allLogs().append(this);
}

SerialLog::~SerialLog()
{
    allLogs().removeOne(this);
}

void SerialLog::setDirectory(const QString &directory)
{
    m_directory = directory;
    m_file.close();
    m_failureReported = false;
}

QString SerialLog::filePath(const QString &directory, int generation)
{
    const QString name =
        generation > 0 ? QStringLiteral("SerialLog%1.log").arg(generation) : QStringLiteral("SerialLog.log");
    const QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    return dir.filePath(name);
}

void SerialLog::setFile(const QString &path)
{
    m_path = path;
    m_file.close();
    m_failureReported = false;
}

QString SerialLog::filePath() const
{
    return m_path.isEmpty() ? filePath(m_directory) : m_path;
}

bool SerialLog::ensureOpen()
{
    if (m_file.isOpen())
        return true;
    // The path is taken afresh: with an empty directory it follows the current directory.
    m_file.setFileName(filePath());
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

QString SerialLog::timeText()
{
    // Formatting the local time costs more than the rest of a line; it changes once a second.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != m_timeSecond) {
        m_timeSecond = second;
        m_timeText = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    }
    return m_timeText;
}

bool SerialLog::addLine(const QString &text)
{
    const QString line = timeText() + u' ' + text + QStringLiteral("\r\n");
    const QByteArray bytes = line.toLatin1();
    const bool ok = ensureOpen() && m_file.write(bytes) == bytes.size();
    if (!ok) {
        if (!m_failureReported) {
            m_failureReported = true;
            std::fprintf(stderr, "Serial log %s cannot be written (%s); going on without it.\n",
                         qPrintable(QDir::toNativeSeparators(filePath())), qPrintable(m_file.errorString()));
        }
        m_file.close(); // the next line tries a fresh file
        return false;
    }
    m_failureReported = false;
    return true;
}

void SerialLog::closeAll()
{
    for (SerialLog *log : std::as_const(allLogs()))
        log->close();
}

bool SerialLog::rotate(const QString &directory)
{
    closeAll();
    bool ok = true;
    for (int n = Generations - 1; n >= 0; --n) {
        const QString from = filePath(directory, n);
        const QString to = filePath(directory, n + 1);
        if (!QFile::exists(from))
            continue;
        if (QFile::exists(to) && !QFile::remove(to)) {
            ok = false;
            continue;
        }
        ok = QFile::rename(from, to) && ok;
    }
    return ok;
}

bool SerialLog::clear(const QString &directory)
{
    closeAll();
    const QString path = filePath(directory);
    return !QFile::exists(path) || QFile::remove(path);
}
