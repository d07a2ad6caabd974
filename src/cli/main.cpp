// tq5000ctl: the instrument link without windows, for scripted service work.

#include "cli/CtlCommands.h"
#include "cli/CtlOptions.h"
#include "cli/CtlSession.h"
#include "version/TqVersion.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TQ_VERSION));
    if (QCoreApplication::arguments().contains(QStringLiteral("--version"))) {
        std::printf("tq5000ctl %s\n", TQ_VERSION);
        return ExitDone;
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
