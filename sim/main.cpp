// tq5000-sim: the simulated instrument on a pseudo-terminal or a TCP port, until SIGTERM/SIGINT.
// The first line of standard output names the endpoint (the slave device path, or 127.0.0.1:PORT).

#include "SimBench.h"
#include "SimInstrument.h"
#include "SimOptions.h"
#ifdef Q_OS_UNIX
#include "SimPtyEndpoint.h"
#endif
#include "SimTcpEndpoint.h"
#include "platform/Console.h"
#include "version/TqVersion.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TQ_VERSION));
    // --version is looked for anywhere among the arguments, before any parsing, so it wins over
    // every other option.
    if (app.arguments().contains(QStringLiteral("--version"))) {
        std::printf("tq5000-sim %s\n", TQ_VERSION);
        return 0;
    }
    SimOptions options;
    QString error;
    // When --help or -h is present, parse's error text goes to standard output and the program
    // exits with 0. Any other failure is reported on standard error with the program prefix and
    // exit code 2.
    if (!options.parse(app.arguments(), &error)) {
        const bool help = app.arguments().contains(QStringLiteral("--help")) ||
                          app.arguments().contains(QStringLiteral("-h"));
        std::fprintf(help ? stdout : stderr, "%s%s", help ? "" : "tq5000-sim: ", qPrintable(error));
        std::fprintf(help ? stdout : stderr, "\n");
        return help ? 0 : 2;
    }
    // SIGTERM and Ctrl+C end the event loop cleanly, so the statistics get written.
    if (!CatchConsoleInterrupt(
            &app, [] { QCoreApplication::quit(); }, InterruptMode::EndRequests)) {
        std::fprintf(stderr, "tq5000-sim: cannot install signal handlers\n");
        return 1;
    }

    SimInstrument sim;
    // The options are applied before any endpoint exists, so the first byte the host sends already
    // meets the configured instrument.
    options.apply(sim);
#ifdef Q_OS_UNIX
    // Both endpoints listen to the instrument, but only one is opened. The idle one drops answers:
    // send returns while no master exists, and the TCP lambda writes only to a client.
    SimPtyEndpoint pty(&sim);
#endif
    SimTcpEndpoint tcp(&sim);
    if (options.endpoint == SimOptions::Endpoint::Pty) {
#ifdef Q_OS_UNIX
        if (!pty.open(&error)) {
            std::fprintf(stderr, "tq5000-sim: cannot create a pseudo-terminal: %s\n", qPrintable(error));
            return 1;
        }
        // This line is the endpoint's name, which must be the first line on standard output.
        std::printf("%s\n", qPrintable(pty.slavePath()));
#else
        std::fprintf(stderr,
                     "tq5000-sim: --pty needs pseudo-terminals, which this system lacks; use --tcp\n");
        return 2;
#endif
    } else {
        if (!tcp.listen(options.port, &error)) {
            std::fprintf(stderr, "tq5000-sim: cannot listen on 127.0.0.1:%u: %s\n", options.port,
                         qPrintable(error));
            return 1;
        }
        std::printf("127.0.0.1:%u\n", tcp.port());
    }
    // The flush makes the endpoint line appear at once even when standard output is a pipe, which
    // otherwise buffers it until exit.
    std::fflush(stdout);

    // A bench says on standard error what it lays on and takes away, for a demonstration.
    SimBench bench(&sim);
    if (options.hasBench()) {
        options.applyBench(bench);
        // The handlers are connected before start, so the bench's first announcement is printed
        // too.
        QObject::connect(&bench, &SimBench::laidOn, [](const QByteArray &serial) {
            std::fprintf(stderr, "tq5000-sim: laid on %s\n", serial.constData());
        });
        QObject::connect(&bench, &SimBench::takenAway, [](const QByteArray &serial) {
            std::fprintf(stderr, "tq5000-sim: taken away %s\n", serial.constData());
        });
        QObject::connect(&bench, &SimBench::finished,
                         [] { std::fprintf(stderr, "tq5000-sim: bench finished\n"); });
        bench.start();
    }

    app.exec();

    // Statistics are written only after the event loop ends, which an interrupt brings about
    // through quit. A failed write exits with 1.
    if (!options.statsFile.isEmpty() && !sim.writeStats(options.statsFile, &error)) {
        std::fprintf(stderr, "tq5000-sim: cannot write %s: %s\n", qPrintable(options.statsFile),
                     qPrintable(error));
        return 1;
    }
    return 0;
}
