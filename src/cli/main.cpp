// tq5000ctl: the instrument link without windows, for scripted service work.

#include "cli/CtlCommands.h"
#include "cli/CtlOptions.h"
#include "cli/CtlSession.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The certificate is laid out with fonts and written by the PDF writer, which need the GUI
// application object; no window is shown, so no display is needed either.
bool needsGui(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "calibration-report") == 0)
            return true;
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    std::unique_ptr<QCoreApplication> app;
    if (needsGui(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    const CtlOptions options = CtlOptions::parse(QCoreApplication::arguments().mid(1));
    if (!options.error.isEmpty()) {
        CtlSession::fail(options.error);
        std::fputs(qPrintable(CtlOptions::usage()), stderr);
        return ExitUsage;
    }
    const CtlCommand *command = FindCtlCommand(options.command);
    if (!command) {
        CtlSession::fail(QStringLiteral("unknown command \"%1\"").arg(options.command));
        std::fputs(qPrintable(CtlOptions::usage()), stderr);
        return ExitUsage;
    }

    CtlSession session(options);
    if (const int status = session.open(); status != ExitDone)
        return status;
    if (command->needsConnection) {
        if (const int status = session.waitConnected(); status != ExitDone)
            return status;
    }
    return command->run(session);
}
