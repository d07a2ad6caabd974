#pragma once

#include <QString>
#include <QStringList>

// The parsed command line of tq5000ctl:
//   tq5000ctl [--port DEVICE | --socket HOST:PORT | --simulate] [--settings "921600,n,8,1"]
//             [--retry N] [--timeout SECONDS] [--dir DIR] [--json] COMMAND [ARGS]
struct CtlOptions
{
    enum class Link { FindConverter, Port, Socket, Simulate };

    Link link = Link::FindConverter;
    QString port;       // --port: a device name (/dev/ttyUSB0, /dev/pts/3, COM7)
    QString socketHost; // --socket HOST:PORT
    quint16 socketPort = 0;
    QString settings = QStringLiteral("921600,n,8,1");
    int retry = 3;
    int timeout = 3; // seconds per answer
    QString dir;     // start directory; empty: the current directory
    bool json = false;
    QString command;
    QStringList args;

    QString error; // non-empty: a usage error, in one line

    static CtlOptions parse(const QStringList &arguments); // arguments without the program name
    static QString usage();
};
