#include "app/EventLoopChoice.h"
#include "app/StartOptions.h"
#include "ui/main/Startup.h"
#include "version/TqVersion.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

// Help, the version and usage errors are answered before QApplication exists: they need no display
// (over SSH, on a console). Returns the exit status, or -1 to go on.
int answerWithoutWindow(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const StartOptions options = ParseStartOptions(arguments);
    QString error = options.error;
    if (error.isEmpty() && !options.dir.isEmpty() && !QDir(options.dir).exists())
        error = QStringLiteral("--dir: no such directory \"%1\"").arg(options.dir);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "TQ5000AlarmOnOff: %s\n%s", qPrintable(error), qPrintable(StartUsageLine()));
        return Startup::ExitUsage;
    }
    if (options.help) {
        std::fputs(qPrintable(StartUsage()), stdout);
        return Startup::ExitDone;
    }
    if (options.version) {
        std::printf("TQ5000AlarmOnOff %s\n", TQ_VERSION);
        return Startup::ExitDone;
    }
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (const int status = answerWithoutWindow(argc, argv); status >= 0)
        return status;
    // GTK's own file dialogs run on GLib's loop: with Qt's loop the program shows Qt's dialogs.
    if (UseQtEventLoop())
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TQ_VERSION));
    // Lets the desktop match the window to the menu entry and its icon (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("tq5000alarmonoff"));
    Startup startup(QCoreApplication::arguments().mid(1));
    const int status = startup.run();
    if (status != Startup::Continue)
        return status;
    return app.exec();
}
