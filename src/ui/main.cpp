#include "app/EventLoopChoice.h"
#include "ui/main/Startup.h"
#include "version/TqVersion.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Answered before QApplication exists, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("TQ5000AlarmOnOff %s\n", TQ_VERSION);
            return 0;
        }
    }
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
