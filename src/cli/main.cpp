// tq5000ctl: the instrument link without windows, for scripted service work.

#include "cli/CtlCommands.h"
#include "cli/CtlOptions.h"
#include "cli/CtlSession.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
