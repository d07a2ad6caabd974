#pragma once

#include "SimBench.h"
#include "SimFault.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class SimInstrument;

// The command line of tq5000-sim, parsed and applied to an instrument. Usage:
//   tq5000-sim [--pty | --tcp PORT] [--model TEXT] [--baud N] [--no-sensor CH]... [--busy-polls N]
//              [--power-off-ms MS] [--time-scale F] [--clock-offset S] [--listing-bytes N] [--split N]
//              [--silence SPEC]... [--bad-checksum SPEC]... [--lone-cr SPEC]... [--nak SPEC]...
//              [--garbage SPEC]... [--no-store SPEC]... [--invalid-clock] [--unplug-after N]
//              [--stats FILE] [--bench N|SERIAL[:MS][@N],...] [--bench-present-ms MS] [--bench-gap-ms MS]
//              [--bench-refuse SERIAL]...
// A fault SPEC is CODE[:COUNT]: CODE is the start of the command text ("AF", "AF,W") or "*" for
// any command; COUNT is how many answers it spoils (default 1) or "always".
class SimOptions
{
public:
    enum class Endpoint { Pty, Tcp };

    struct Fault
    {
        SimFault fault;
        QByteArray code;
        int times;
    };

    // `args` includes the program name first. False with a one-line `error` on bad usage.
    bool parse(const QStringList &args, QString *error);
    void apply(SimInstrument &sim) const;
    // The bench of instruments laid on one after another (none unless --bench was given).
    bool hasBench() const { return !benchEntries.isEmpty(); }
    void applyBench(SimBench &bench) const;
    // "3" → three numbered instruments; "A,B:800,A,C@5" → A, B present 800 ms, A again, C taken
    // away after answering five commands. False when malformed.
    static bool parseBench(const QString &text, QList<SimBench::Entry> *entries);

    // "AF,W:3" → code "AF,W", 3; "*:always" → any, -1. False when the count is no number.
    static bool parseFault(const QString &spec, QByteArray *code, int *times);

    Endpoint endpoint = Endpoint::Pty;
    quint16 port = 0;
    QString statsFile;
    QByteArray model = "TQ-5000";
    int baud = 0;
    QList<int> noSensor;
    int busyPolls = 2;
    int powerOffMs = 5000;
    // Multiplies the power-off silence: tests that run the programs at a small clock scale give the
    // simulator the same one.
    double timeScale = 1.0;
    qint64 clockOffset = -95;
    int listingBytes = 1000;
    int split = 0;
    bool invalidClock = false;
    int unplugAfter = 0;
    QList<Fault> faults;
    QList<SimBench::Entry> benchEntries;
    int benchPresentMs = 4000;
    int benchGapMs = 1000;
    QList<QByteArray> benchRefusing;
};
