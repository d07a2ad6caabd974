#pragma once

#include <QString>
#include <QStringList>

// What the GUI was asked to do on its command line.
//
// The two mode switches keep the program's long-standing rule: the whole command line (all
// arguments joined by blanks) is upper-cased and searched for "-DEBUG" and "-SEIZO" as plain
// substrings, so "-debug", "x-DEBUGy" or "--dir /tmp/-seizo" all count. The options are parsed
// properly: `--port DEVICE`, `--socket HOST:PORT`, `--demo` (or its older name `--simulate`),
// `--dir DIR` (also written `--option=value`), `--user-data`. At most one of --port, --socket and
// --demo may be given, and at most one of --dir and --user-data. `--help` and `--version` ask for
// the usage text or the version. Any other argument that starts with "-" and holds neither switch is a usage error naming
// it; words without a dash are left alone.
struct StartOptions
{
    bool debugMode = false;   // "-DEBUG" found
    bool factoryMode = false; // "-SEIZO" found
    QString port;             // --port: device name (/dev/ttyUSB0, /dev/pts/3, COM7); empty when not given
    QString socketHost;       // --socket: host part; empty when not given
    quint16 socketPort = 0;   // --socket: port part (1..65535)
    bool simulate = false;    // --demo / --simulate: run against the built-in simulated instrument
    QString dir;              // --dir as given; empty means the current directory
    bool userData = false;    // --user-data: the per-user data folder instead (the menu entry's way)
    bool help = false;        // --help or -h: print the usage text and end
    bool version = false;     // --version: print the version and end
    QString error;            // one-line usage error; empty when the command line is usable

    bool ok() const { return error.isEmpty(); }
};

// Parses the arguments that follow the program name. Pure: reads no state, touches no file.
StartOptions ParseStartOptions(const QStringList &arguments);

// The usage text of the program, for --help.
QString StartUsage();
// The short usage (two lines) printed after a usage error.
QString StartUsageLine();
