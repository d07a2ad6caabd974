// tq5000-sim: the simulated instrument on a pseudo-terminal or a TCP port, until SIGTERM/SIGINT.
// The first line of standard output names the endpoint (the slave device path, or 127.0.0.1:PORT).

#include "SimInstrument.h"
#include "SimOptions.h"
#include "SimPtyEndpoint.h"
#include "SimTcpEndpoint.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &c, 1);
}

// SIGTERM and SIGINT end the event loop cleanly (so the statistics get written) through a pipe,
// the only thing a signal handler may safely touch.
bool quitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    struct sigaction sa
    { };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

double timeScale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("TQ_TIME_SCALE").toDouble(&ok);
    return ok && s > 0.0 && s <= 100.0 ? s : 1.0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SimOptions options;
    QString error;
    if (!options.parse(app.arguments(), &error)) {
        const bool help = app.arguments().contains(QStringLiteral("--help")) ||
                          app.arguments().contains(QStringLiteral("-h"));
        std::fprintf(help ? stdout : stderr, "%s%s", help ? "" : "tq5000-sim: ", qPrintable(error));
        std::fprintf(help ? stdout : stderr, "\n");
        return help ? 0 : 2;
    }
    if (!quitOnSignals(app)) {
        std::fprintf(stderr, "tq5000-sim: cannot install signal handlers\n");
        return 1;
    }

    SimInstrument sim;
    options.apply(sim, timeScale());
    SimPtyEndpoint pty(&sim);
    SimTcpEndpoint tcp(&sim);
    if (options.endpoint == SimOptions::Endpoint::Pty) {
        if (!pty.open(&error)) {
            std::fprintf(stderr, "tq5000-sim: cannot create a pseudo-terminal: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("%s\n", qPrintable(pty.slavePath()));
    } else {
        if (!tcp.listen(options.port, &error)) {
            std::fprintf(stderr, "tq5000-sim: cannot listen on 127.0.0.1:%u: %s\n", options.port,
                         qPrintable(error));
            return 1;
        }
        std::printf("127.0.0.1:%u\n", tcp.port());
    }
    std::fflush(stdout);

    app.exec();

    if (!options.statsFile.isEmpty() && !sim.writeStats(options.statsFile, &error)) {
        std::fprintf(stderr, "tq5000-sim: cannot write %s: %s\n", qPrintable(options.statsFile),
                     qPrintable(error));
        return 1;
    }
    return 0;
}
