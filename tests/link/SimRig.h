#pragma once

#include "SimInstrument.h"
#include "SimTransport.h"
#include "link/SerialLog.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"

#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A link connected to an in-process simulated instrument, its serial log in a temporary folder.
// `commands` lists every command text the instrument heard, in order (acknowledgement frames of a
// listing are not commands and are not listed).
struct SimRig
{
    QTemporaryDir dir;
    SimInstrument sim;
    clsInstrument model;
    uclKdif link;
    QStringList commands;

    explicit SimRig(qint16 retry = 3, qint16 timeout = 1)
    {
        QObject::connect(&sim, &SimInstrument::commandReceived,
                         [this](const QByteArray &text) { commands << QString::fromLatin1(text); });
        link.setLogDirectory(dir.path());
        link.setRetry(retry);
        link.setTimeout(timeout);
        link.setInstrument(&model);
        link.setTransport(std::make_unique<SimTransport>(&sim));
        link.setPortOpen(true);
    }

    // Waits for the connect sequence ("RC,R," then "AF,R,") and forgets its commands.
    bool connect()
    {
        const bool ok =
            QTest::qWaitFor([this] { return link.Connected() && link.Status() == uclKdif::XchgDone; }, 5000);
        commands.clear();
        sim.clearExchanges();
        return ok;
    }

    QString log() const
    {
        SerialLog::flushAll(); // lines held since the last answer
        QFile f(SerialLog::filePath(dir.path()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

    QString path(const QString &name) const { return dir.filePath(name); }
};
