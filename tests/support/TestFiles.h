#pragma once

// Whole files read and written by the tests, as bytes.

#include <QByteArray>
#include <QFile>
#include <QString>

// makeFifo() and the other files that are no regular files.
#include "support/SpecialFiles.h"

// The file's bytes; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file with `bytes`; false when they were not all written.
inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
