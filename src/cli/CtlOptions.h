#pragma once

#include <QString>
#include <QStringList>

struct CtlCommand;

// The parsed command line of tq5000ctl:
//   tq5000ctl [--port DEVICE | --socket HOST:PORT | --demo] [--settings "921600,n,8,1"]
//             [--retry N] [--timeout SECONDS] [--dir DIR] [--log FILE] [--fleet-db URL]
//             [--technician NAME] [--json]
//             COMMAND [ARGS]
// Options may stand before or after the command, in any order; "--" ends the options. A command's
// own options (live's --count) are handed to it behind its positional arguments, as "--name" or
// "--name VALUE", wherever they were given.
struct CtlOptions
{
    enum class Link { FindConverter, Port, Socket, Simulate };

    Link link = Link::FindConverter;
    QString port;       // --port: a device name (/dev/ttyUSB0, /dev/pts/3, COM7)
    QString socketHost; // --socket HOST:PORT
    quint16 socketPort = 0;
    bool demoReset = false; // --demo-reset: the simulated instrument starts from its factory state
    QString settings = QStringLiteral("921600,n,8,1");
    int retry = 3;
    int timeout = 3; // seconds per answer
    QString dir;     // --dir: folder of the serial log; empty: see logFile
    QString logFile; // --log: the serial log file itself
    bool json = false;
    QString fleetDb;    // --fleet-db: where the fleet record lives (FleetLocation); empty: the default file
    QString technician; // --technician: remembered (FleetSettings) when given
    QString command;
    QStringList args;

    bool help = false;    // --help, -h or "help [COMMAND]": show the help of the tool or the command
    bool version = false; // --version

    QString error; // non-empty: a usage error, in one line

    static CtlOptions parse(const QStringList &arguments); // arguments without the program name

    // The help of the whole tool, or of one command.
    static QString helpText();
    static QString helpText(const CtlCommand &command);
    // "usage: tq5000ctl [OPTIONS] COMMAND ..." in one line, for a usage error.
    static QString usageLine(const CtlCommand *command = nullptr);
};
