#include "ui/main/Startup.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/frmPassword.h"
#include "ui/main/frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QStandardPaths>

#include <cstdio>

namespace {

QWidget *openMainWindow()
{
    auto *w = new frmMain;
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    return w;
}

// --user-data (the menu entry starts the program so, where the current directory is the home
// folder or "/"): the files go to the per-user data folder, created on first use.
QString useUserDataFolder(StartOptions &options)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QStringLiteral("--user-data: cannot create the folder \"%1\"")
            .arg(QDir::toNativeSeparators(folder));
    options.dir = folder;
    return {};
}

} // namespace

Startup::Startup(const QStringList &arguments, const QString &lockPath)
    : m_arguments(arguments), m_guard(lockPath)
{ }

Startup::~Startup()
{
    delete m_password; // still open only when the run ended some other way (benchmark exit)
}

frmPassword *Startup::passwordDialog() const
{
    return m_password;
}

int Startup::run()
{
    // The command line first: asking for help or the version, or a mistyped option, needs neither
    // the lock nor a window.
    StartOptions options = ParseStartOptions(m_arguments);
    if (options.ok() && (options.help || options.version)) {
        std::fputs(qPrintable(options.help ? StartUsage()
                                           : QStringLiteral("TQ5000AlarmOnOff %1\n")
                                                 .arg(QCoreApplication::applicationVersion())),
                   stdout);
        return ExitDone;
    }
    QString error = options.error;
    if (error.isEmpty() && options.userData)
        error = useUserDataFolder(options);
    if (error.isEmpty() && !options.dir.isEmpty() && !QDir(options.dir).exists())
        error = QStringLiteral("--dir: no such directory \"%1\"").arg(options.dir);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        MessageBoxes::critical(error, AppTitle());
        return ExitUsage;
    }

    switch (m_guard.tryAcquire()) {
    case SingleInstanceGuard::Result::Acquired: break;
    case SingleInstanceGuard::Result::HeldByOther:
        MessageBoxes::critical(LoadMessage(99), AppTitle());
        return ExitAlreadyRunning;
    case SingleInstanceGuard::Result::Unavailable:
        // Better to run unguarded than not at all.
        std::fprintf(stderr, "Cannot create the lock file %s; a second copy will not be detected.\n",
                     qPrintable(QDir::toNativeSeparators(m_guard.lockPath())));
        break;
    }

    ResetAppGlobals();
    ApplyStartOptions(options);

    AppFont().setPointSize(9);
    AppPassword = QStringLiteral("vordu");
    PasswordAccepted = false;

    m_password = new frmPassword(openMainWindow);
    m_password->setAttribute(Qt::WA_DeleteOnClose);
    m_password->show();

    if (qEnvironmentVariable("TQ_AUTOPASSWORD") == QLatin1String("1")) {
        QPointer<frmPassword> gate = m_password;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [gate] {
                if (!gate)
                    return;
                gate->findChild<QLineEdit *>(QStringLiteral("txtPass"))->setText(AppPassword);
                gate->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            },
            Qt::QueuedConnection);
    }
    if (qEnvironmentVariable("TQ_BENCH_EXIT_AT") == QLatin1String("password")) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                std::fputs("TQ_BENCH password-shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    }
    return Continue;
}
