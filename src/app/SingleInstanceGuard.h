#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program from running. The first copy holds a lock file for its whole
// run; a lock left behind by a crashed copy is taken over, because its process no longer exists
// (the lock never goes stale by age alone: a long service session is still a live one).
class SingleInstanceGuard
{
public:
    // The lock file: "TQ5000AlarmOnOff.lock" in the user's runtime folder, or the temp folder
    // without one; the path given to setDefaultLockPath() instead, when there is one.
    static QString defaultLockPath();
    // Moves the default lock (tests running copies in parallel give each its own); an empty path
    // brings back the usual one. The programs never call it.
    static void setDefaultLockPath(const QString &path);

    explicit SingleInstanceGuard(const QString &lockPath = defaultLockPath());

    enum class Result {
        Acquired,    // this copy holds the lock now (or already did)
        HeldByOther, // another live copy holds it
        Unavailable, // the lock file cannot be made (folder missing or read-only)
    };

    // Never waits.
    Result tryAcquire();

    QString lockPath() const { return m_lock.fileName(); }

private:
    QLockFile m_lock;
};
