#include "platform/Console.h"

#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A signal handler may only touch async-signal-safe calls: it writes one byte to a socket pair
// whose other end a QSocketNotifier watches in the event loop.
int g_pipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    if (::write(g_pipe[1], &byte, 1) != 1)
        std::_Exit(130); // the loop does not read any more: end as the default action would
}

} // namespace

bool CatchConsoleInterrupt(QObject *context, std::function<void()> handler, InterruptMode mode)
{
    if (g_pipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_pipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [handler = std::move(handler)] {
        char byte;
        if (::read(g_pipe[0], &byte, 1) == 1)
            handler();
    });

    struct sigaction sa
    { };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (mode == InterruptMode::SecondEndsProcess)
        sa.sa_flags |= SA_RESETHAND; // the first Ctrl+C puts the default action back
    // A termination request is caught as Ctrl+C is, so that a running operation ends cleanly (a
    // dump removes its partial file) instead of the process vanishing mid-write.
    return ::sigaction(SIGINT, &sa, nullptr) == 0 && ::sigaction(SIGTERM, &sa, nullptr) == 0;
}

bool StandardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) != 0;
}
