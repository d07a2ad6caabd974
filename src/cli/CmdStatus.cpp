// status and alarm: the program's main job from the command line.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"

#include <QJsonObject>

namespace {

QString modelText()
{
    return InstrumentModel;
}

int printState(CtlSession &s, const QString &state)
{
    CtlPrint(s, QStringLiteral("MODEL: %1\nALARM: %2").arg(modelText(), state),
             QJsonObject{{QStringLiteral("model"), modelText()}, {QStringLiteral("alarm"), state}});
    return ExitDone;
}

} // namespace

int CmdStatus(CtlSession &s)
{
    if (!s.options().args.isEmpty()) {
        CtlSession::fail(QStringLiteral("status takes no arguments"));
        return ExitUsage;
    }
    if (!s.alarmStateKnown()) {
        CtlSession::fail(QStringLiteral("the instrument did not report its alarm function"));
        return ExitFailed;
    }
    return printState(s, s.lastOnOff());
}

int CmdAlarm(CtlSession &s)
{
    const QStringList &args = s.options().args;
    const QString want = args.size() == 1 ? args.first().toUpper() : QString();
    if (want != QLatin1String("ON") && want != QLatin1String("OFF")) {
        CtlSession::fail(QStringLiteral("usage: alarm on|off"));
        return ExitUsage;
    }

    // Only the instrument's own echo of the new value counts: clear what the connect sequence
    // reported so that a silent write cannot pass for success.
    s.clearOnOff();
    const bool done =
        s.link().AlarmFunctionOnOff(want == QLatin1String("ON") ? QStringLiteral("1") : QStringLiteral("0"));
    if (InstrumentModel != SupportedModel) {
        CtlSession::fail(QStringLiteral("not a supported model: %1").arg(InstrumentModel));
        return ExitFailed;
    }
    if (!done || s.lastOnOff() != want) {
        CtlSession::fail(QStringLiteral("the instrument did not confirm the alarm function %1").arg(want));
        return ExitFailed;
    }
    return printState(s, s.lastOnOff());
}
