/*
 * Wraps a QLockFile whose path comes from a process-wide override or from the runtime folder.
 */
#include "app/SingleInstanceGuard.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString &lockPathOverride()
{
    // A function-local static: one override for the whole process, read by every guard made
    // afterwards.
    static QString path;
    return path;
}

} // namespace

void SingleInstanceGuard::setDefaultLockPath(const QString &path)
{
    lockPathOverride() = path;
}

QString SingleInstanceGuard::defaultLockPath()
{
    if (!lockPathOverride().isEmpty())
        return lockPathOverride();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    // Falls back to the temp folder when the system gives no runtime folder or that folder does
    // not exist.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("TQ5000AlarmOnOff.lock"));
}

SingleInstanceGuard::SingleInstanceGuard(const QString &lockPath) : m_lock(lockPath)
{
    m_lock.setStaleLockTime(0);
}

SingleInstanceGuard::Result SingleInstanceGuard::tryAcquire()
{
    // Checking isLocked() first makes a repeated call by the holder answer Acquired. tryLock(0)
    // returns at once. Any error other than LockFailedError means the file could not be made.
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return Result::Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? Result::HeldByOther : Result::Unavailable;
}
