#include "ui/main/Startup.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "config/ConfigFile.h"
#include "fleet/FleetRecorder.h"
#include "fleet/FleetSettings.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/frmPassword.h"
#include "ui/main/frmMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cstdio>

namespace {

Startup::Hooks &installedHooks()
{
    static Startup::Hooks h;
    return h;
}

// The configuration file, when there is one, applies before the password gate: its password, serial
// log switch, font, suffix and default gas values are in force from the start. A damaged file is
// said in one line and kept as ".bak", since the exit writes a fresh one over it.
void loadConfiguration()
{
    const ConfigFile::ReadResult r = ConfigFile::read();
    if (r.outcome != ConfigFile::ReadResult::Stopped && r.outcome != ConfigFile::ReadResult::Unreadable)
        return;
    const QString path = ConfigFile::path();
    const QString backup = path + QStringLiteral(".bak");
    QFile::remove(backup);
    // Only a regular file is copied: a pipe or a device would never end.
    const bool kept = QFileInfo(path).isFile() && QFile::copy(path, backup);
    const QString where =
        r.outcome == ConfigFile::ReadResult::Stopped
            ? QStringLiteral("line %1: %2; the lines from there on were not read").arg(r.line).arg(r.reason)
            : r.reason;
    const QString text =
        QStringLiteral("%1 %2. %3")
            .arg(QDir::toNativeSeparators(path), where,
                 kept ? QStringLiteral("The file is kept as %1.").arg(QDir::toNativeSeparators(backup))
                      : QStringLiteral("It could not be kept as %1.").arg(QDir::toNativeSeparators(backup)));
    std::fprintf(stderr, "%s\n", qPrintable(text));
    MessageBoxes::show({AppTitle(), text, MessageBoxes::Icon::Warning, MessageBoxes::Buttons::Ok});
}

QWidget *openMainWindow()
{
    auto *w = new frmMain;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The fleet record lives as long as the window; it never makes the window wait.
    auto *fleet = new FleetRecorder(FleetSettings::location(), FleetRecorder::defaultSpoolFolder(), w);
    fleet->setTechnician(FleetSettings::technician());
    fleet->setBench(FleetSettings::bench());
    w->setFleetRecorder(fleet);
    if (installedHooks().mainWindowOpened)
        installedHooks().mainWindowOpened(*w);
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
        MessageBoxes::critical(LoadMessage(Msg::AlreadyStarted), AppTitle());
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
    loadConfiguration();

    m_password = new frmPassword(openMainWindow);
    m_password->setAttribute(Qt::WA_DeleteOnClose);
    m_password->show();
    if (installedHooks().gateShown)
        installedHooks().gateShown(*m_password);
    return Continue;
}

void Startup::setHooks(Hooks hooks)
{
    installedHooks() = std::move(hooks);
}
