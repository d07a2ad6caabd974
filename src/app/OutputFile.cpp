/*
 * Gives the program one check and two ways to write a file. problem() turns a path into a sentence
 * saying why it cannot be written, or "" when it can. replace() always runs that check and writes
 * through QSaveFile. append() runs the check only when the target is not already a regular file,
 * then writes in place. Every failure returns false and, when an error pointer is given, a message
 * naming the file.
 */
#include "app/OutputFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Used for failures reported by the file system: the path, in native separators, goes before the
// system's reason.
bool failed(const QString &path, const QString &reason, QString *error)
{
    if (error)
        *error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
    return false;
}

// Used when problem() refused the path; its sentence already names the file, so it is passed on
// unchanged.
bool refused(const QString &problem, QString *error)
{
    if (error)
        *error = problem;
    return false;
}

} // namespace

QString OutputFile::problem(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral("no file name given");
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    // The checks run in this order, so an existing folder is reported as a folder before its
    // parent folder is looked at.
    if (info.exists() && info.isDir())
        return QStringLiteral("%1 is a folder, not a file").arg(shown);
    if (info.exists() && !info.isFile())
        return QStringLiteral("%1 is not a regular file (a device, a pipe or a socket)").arg(shown);
    // absolutePath() gives the folder that holds the target, also for a name that does not exist
    // yet.
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("%1 cannot be written: the folder %2 does not exist")
            .arg(shown, QDir::toNativeSeparators(folder.filePath()));
    if (info.exists() && !info.isWritable())
        return QStringLiteral("%1 is read-only").arg(shown);
    // Checked even when the file itself exists and is writable, since a whole replacement is
    // written beside it in this folder.
    if (!folder.isWritable())
        return QStringLiteral("%1 cannot be written: the folder %2 is not writable")
            .arg(shown, QDir::toNativeSeparators(folder.filePath()));
    return {};
}

bool OutputFile::replace(const QString &path, const QByteArray &bytes, QString *error)
{
    if (const QString why = problem(path); !why.isEmpty())
        return refused(why, error);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(path, file.errorString(), error);
    // A short or failed write is cancelled, so commit() is never reached with a partial copy; the
    // reason is read before cancelWriting() so that it describes the failed write.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return failed(path, reason, error);
    }
    // Only commit() puts the new copy in place of the target; when it fails, the target is left as
    // it was.
    if (!file.commit())
        return failed(path, file.errorString(), error);
    return true;
}

bool OutputFile::append(const QString &path, const QByteArray &bytes, QString *error)
{
    const QFileInfo info(path);
    // A new file needs its folder; an existing one only needs to be a regular, writable file.
    const QString why = info.isFile() ? QString() : problem(path);
    if (!why.isEmpty())
        return refused(why, error);
    QFile file(path);
    // ReadWrite creates a missing file and lets the last byte be read before anything is written.
    if (!file.open(QIODevice::ReadWrite))
        return failed(path, file.errorString(), error);
    const qint64 oldSize = file.size();
    QByteArray block;
    // Example: a file holding "abc" (3 bytes) ends in 'c', so "\r\n" goes before the new bytes and
    // the block is written from offset 3; an empty file gets no prefix.
    if (oldSize > 0) {
        char last = 0;
        if (!file.seek(oldSize - 1) || !file.getChar(&last))
            return failed(path, file.errorString(), error);
        if (last != '\n' && last != '\r')
            block = "\r\n";
    }
    block += bytes;
    if (file.seek(oldSize) && file.write(block) == block.size() && file.flush())
        return true;
    const QString reason = file.errorString();
    // Cuts the file back to its old size, so an append that fails part-way leaves no fragment.
    file.resize(oldSize);
    return failed(path, reason, error);
}
