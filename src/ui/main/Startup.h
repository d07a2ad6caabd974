#pragma once

#include "app/SingleInstanceGuard.h"

#include <QPointer>
#include <QStringList>

class frmPassword;

// The program's start, in this order: refuse a second copy, record the start directory and the
// command line, create the shared font, set the password, show the password gate. Lives in main()
// for the whole run, because it holds the single-instance lock.
//
// Hidden switch for the start-up benchmark: with TQ_BENCH_EXIT_AT=password in the environment the
// program prints "TQ_BENCH password-shown" on stdout once the gate is on screen and the event loop
// runs, and ends with status 0. With TQ_AUTOPASSWORD=1 the gate is answered with the password at
// once (the screenshot script and the benchmarks drive the program that way).
class Startup
{
public:
    // `arguments`: the command line without the program name.
    explicit Startup(const QStringList &arguments,
                     const QString &lockPath = SingleInstanceGuard::defaultLockPath());
    ~Startup();

    Startup(const Startup &) = delete;
    Startup &operator=(const Startup &) = delete;

    static constexpr int Continue = -1; // go on into the event loop
    static constexpr int ExitDone = 0;  // --help or --version answered
    static constexpr int ExitAlreadyRunning = 1;
    static constexpr int ExitUsage = 2;

    // Runs the steps; returns Continue, or the exit status when the process must end at once.
    int run();

    frmPassword *passwordDialog() const;

private:
    QStringList m_arguments;
    SingleInstanceGuard m_guard;
    QPointer<frmPassword> m_password;
};
