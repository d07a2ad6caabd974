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

// What the instrument says its alarm function is now, read back after a switch that was not
// confirmed (the write may have taken all the same).
QString stateNow(CtlSession &s)
{
    if (s.interrupted() || !s.link().PortOpen())
        return QStringLiteral("its state is not known");
    s.clearOnOff();
    s.link().setCancel(false);
    if (!s.link().ReadAlarmFunction() || !s.alarmStateKnown())
        return QStringLiteral("its state is not known (reading it back: %1)").arg(s.failureCause());
    return QStringLiteral("it now reports the alarm function %1").arg(s.lastOnOff());
}

} // namespace

QString CheckAlarm(const QStringList &args)
{
    const QString want = args.size() == 1 ? args.first().toUpper() : QString();
    if (want == QLatin1String("ON") || want == QLatin1String("OFF"))
        return {};
    return args.isEmpty() ? QStringLiteral("alarm needs on or off")
                          : QStringLiteral("alarm takes on or off, not \"%1\"").arg(args.join(u' '));
}

int CmdStatus(CtlSession &s)
{
    if (!s.alarmStateKnown()) {
        CtlSession::fail(QStringLiteral("the instrument did not report its alarm function"));
        return ExitFailed;
    }
    return printState(s, s.lastOnOff());
}

namespace {

void recordSwitch(CtlSession &s, const QString &before, const QString &want, bool confirmed)
{
    if (!s.identify())
        return;
    FleetEvent e = FleetEvent::create(FleetEventKind::AlarmSwitch, s.fleetInstrument(false),
                                      confirmed ? FleetOutcome::Confirmed : FleetOutcome::Unconfirmed);
    e.detail = QStringLiteral("%1 -> %2").arg(before.isEmpty() ? QStringLiteral("?") : before, want);
    s.record(e);
}

} // namespace

int CmdAlarm(CtlSession &s)
{
    const QString want = s.options().args.value(0).toUpper(); // on or off (CheckAlarm)

    // Only the instrument's own echo of the new value counts: clear what the connect sequence
    // reported so that a silent write cannot pass for success.
    const QString before = s.lastOnOff();
    s.clearOnOff();
    const bool done =
        s.link().AlarmFunctionOnOff(want == QLatin1String("ON") ? QStringLiteral("1") : QStringLiteral("0"));
    if (InstrumentModel != SupportedModel) {
        CtlSession::fail(CtlSession::modelFailure(InstrumentModel));
        return ExitFailed;
    }
    if (!done || s.lastOnOff() != want) {
        const QString why = done ? QStringLiteral("it echoed another state") : s.failureCause();
        CtlSession::fail(QStringLiteral("the instrument did not confirm the alarm function %1 (%2); %3")
                             .arg(want, why, stateNow(s)));
        recordSwitch(s, before, want, false);
        return ExitFailed;
    }
    const int status = printState(s, s.lastOnOff());
    recordSwitch(s, before, want, true);
    return status;
}
