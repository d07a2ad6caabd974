#pragma once

// Files that are not regular files, made inside a test's own temporary folder: a pipe (FIFO) and a
// character device node like /dev/zero (only where the system lets the test make one). The
// machine's own device nodes are never used as targets.

#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

inline bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A node reading endless zeros (major 1, minor 5 on Linux); false when the system refuses (it
// needs root or CAP_MKNOD).
inline bool makeZeroDevice(const QString &path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 5)) == 0;
}

// True when the permission bits do not stop this process (root reads a file of mode 000).
inline bool ignoresPermissions()
{
    return ::geteuid() == 0;
}
