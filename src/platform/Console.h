#pragma once

#include <QObject>

#include <functional>

// The console programs' (tq5000ctl, tq5000-sim) only contact with the operating system's console:
// Ctrl+C and termination requests, and whether standard error is a terminal. POSIX signals on
// Linux, the console control handler on Windows; the rest of the code stays portable.

enum class InterruptMode {
    // Ctrl+C or a request to end (SIGTERM) calls the handler once; a second one ends the process
    // at once (status 130, or the default action of SIGTERM).
    SecondEndsProcess,
    // Ctrl+C and every request to end (SIGTERM, the console window closing) call the handler.
    EndRequests,
};

// `handler` runs in the event loop of `context`'s thread, never inside a signal handler, so it may
// do anything. Calling again replaces the handler. False when it could not be installed.
bool CatchConsoleInterrupt(QObject *context, std::function<void()> handler, InterruptMode mode);

// True when standard error is a terminal (progress lines are shown only there).
bool StandardErrorIsTerminal();
