#include "link/SerialLog.h"

#include <QDir>
#include <QFile>
#include <QTime>

#include <cstdio>

SerialLog::SerialLog(const QString &directory) : m_directory(directory) { }

void SerialLog::setDirectory(const QString &directory)
{
    m_directory = directory;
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
    m_file = path;
    m_failureReported = false;
}

QString SerialLog::filePath() const
{
    return m_file.isEmpty() ? filePath(m_directory) : m_file;
}

bool SerialLog::addLine(const QString &text)
{
    const QString line =
        QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + u' ' + text + QStringLiteral("\r\n");
    QFile file(filePath());
    const bool ok = file.open(QIODevice::WriteOnly | QIODevice::Append) &&
                    file.write(line.toLatin1()) == line.size() && file.flush();
    if (!ok && !m_failureReported) {
        m_failureReported = true;
        std::fprintf(stderr, "Serial log %s cannot be written (%s); going on without it.\n",
                     qPrintable(QDir::toNativeSeparators(file.fileName())), qPrintable(file.errorString()));
    }
    if (ok)
        m_failureReported = false;
    return ok;
}

bool SerialLog::rotate(const QString &directory)
{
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
    const QString path = filePath(directory);
    return !QFile::exists(path) || QFile::remove(path);
}
