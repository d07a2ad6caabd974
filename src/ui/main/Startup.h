#pragma once

#include "app/SingleInstanceGuard.h"

#include <QPointer>
#include <QStringList>

#include <functional>

class frmMain;
class frmPassword;

// The program's start, in this order: refuse a second copy, record the start directory and the
// command line, create the shared font, set the password, show the password gate. Lives in main()
// for the whole run, because it holds the single-instance lock.
//
// Hooks are the seam for test hosts, benchmarks and the screenshot script (tests/support/
// WindowSeams.cpp): they see the gate once it is shown and the main window once the accepted
// password has made it. The programs install none, so nothing outside the code can pass the gate.
class Startup
{
public:
    struct Hooks
    {
        // The password gate is on screen; the event loop has not run yet.
        std::function<void(frmPassword &)> gateShown;
        // The main window is made (its load steps done) and about to be shown.
        std::function<void(frmMain &)> mainWindowOpened;
    };
    // Replaces the hooks for every later start; empty members do nothing.
    static void setHooks(Hooks hooks);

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
