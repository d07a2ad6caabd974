// tq5000ctl: the instrument link without windows, for scripted service work.

#include "app/EventLoopChoice.h"
#include "cli/CtlCommands.h"
#include "cli/CtlOptions.h"
#include "cli/CtlSession.h"
#include "fleet/FleetSettings.h"
#include "version/TqVersion.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// The certificate is laid out with fonts and written by the PDF writer, which need the GUI
// application object; no window is shown, so no display is needed either.
bool needsGui(int argc, char *argv[])
{
    // The certificates (calibration-report, fleet certificate) are PDFs drawn with fonts.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "calibration-report") == 0 || std::strcmp(argv[i], "certificate") == 0)
            return true;
    return false;
}

// Qt's own diagnostics (a missing runtime folder, font and platform notes) are no result of the
// tool and would mix with its one-line errors: only critical ones are shown.
void qtMessages(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "tq5000ctl: %s\n", qPrintable(text));
}

void print(const QString &text, FILE *stream)
{
    std::fputs(qPrintable(text), stream);
    std::fflush(stream);
}

// A usage error: the reason and the usage line, both on stderr.
int usageError(const QString &error, const CtlCommand *command)
{
    CtlSession::fail(error);
    print(CtlOptions::usageLine(command) + u'\n', stderr);
    return ExitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    UseQtEventLoop();
    qInstallMessageHandler(qtMessages);
    std::unique_ptr<QCoreApplication> app;
    if (needsGui(argc, argv)) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("tq5000ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TQ_VERSION));

    const CtlOptions options = CtlOptions::parse(QCoreApplication::arguments().mid(1));
    const CtlCommand *command = FindCtlCommand(options.command);
    if (!options.error.isEmpty())
        return usageError(options.error, command);
    if (options.version) {
        print(QStringLiteral("tq5000ctl %1\n").arg(QCoreApplication::applicationVersion()), stdout);
        return ExitDone;
    }
    if (options.help) {
        print(command ? CtlOptions::helpText(*command) : CtlOptions::helpText(), stdout);
        return ExitDone;
    }
    // Every argument is checked before a port is opened: a typing error never waits for the line.
    if (command->check) {
        if (const QString error = command->check(options.args); !error.isEmpty())
            return usageError(error, command);
    }
    if (command->checkFiles && !command->checkFiles(options))
        return ExitUsage;

    if (!options.technician.isEmpty())
        FleetSettings::setTechnician(options.technician); // asked once: later runs and the window keep it
    if (command->runWithoutLine)
        return command->runWithoutLine(options);

    CtlSession session(options);
    if (const int status = session.open(); status != ExitDone)
        return status;
    if (command->needsConnection) {
        if (const int status = session.waitConnected(); status != ExitDone)
            return status;
    }
    return command->run(session);
}
