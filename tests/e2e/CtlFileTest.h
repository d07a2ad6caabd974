#pragma once

// The base of the end-to-end tests that hand tq5000ctl files: a temporary folder, reading and
// writing files in it, and running tq5000ctl on a device with that folder as --dir.

#include "CtlProcess.h"
#include "support/TestFiles.h"

#include <QObject>
#include <QTemporaryDir>

class CtlFileTest : public QObject
{
protected:
    QTemporaryDir tmp;
    static inline const QString kScale = QStringLiteral("0.05");

    QString path(const QString &name) const { return tmp.filePath(name); }

    QByteArray readFile(const QString &name) const { return ::readFile(path(name)); }
    bool writeFile(const QString &name, const QByteArray &bytes) const
    {
        return ::writeFile(path(name), bytes);
    }

    CtlRun ctl(const QString &device, const QStringList &args)
    {
        return RunCtl(tmp.path(),
                      QStringList{QStringLiteral("--port"), device, QStringLiteral("--dir"), tmp.path()} +
                          args,
                      kScale);
    }
};
