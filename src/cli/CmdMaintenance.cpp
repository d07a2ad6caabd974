// Maintenance commands: clock, pump, check data, clearing the logs, factory defaults, power off.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "link/uclKdif.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>

namespace {

bool noArguments(const QString &command, const CtlSession &s)
{
    if (s.options().args.isEmpty())
        return true;
    CtlSession::fail(QStringLiteral("%1 takes no arguments").arg(command));
    return false;
}

// The outcome of an action: done, refused (not done), or unknown. An action whose answer did not
// come or came garbled may well have been carried out, so that is said, not "not done".
int report(CtlSession &s, bool ok, const QString &done, const QString &action)
{
    if (ok) {
        CtlPrint(s, done, QJsonObject{{QStringLiteral("result"), done}});
        return ExitDone;
    }
    if (s.link().LastActionOutcome() == uclKdif::ActionOutcome::TimedOut) {
        CtlSession::fail(QStringLiteral("%1 was not finished: %2").arg(action, s.link().ActionOutcomeText()));
        return ExitFailed;
    }
    const QString cause = s.failureCause();
    if (s.link().LastFailure() == uclKdif::Failure::Refused)
        CtlSession::fail(QStringLiteral("%1 was not done: %2").arg(action, cause));
    else
        CtlSession::fail(
            QStringLiteral("%1 was not confirmed (%2); whether it was done is not known").arg(action, cause));
    return ExitFailed;
}

// A command that runs one operation without arguments.
int simple(CtlSession &s, const QString &command, bool (uclKdif::*operation)(), const QString &done,
           const QString &action, const QString &waiting = {})
{
    if (!noArguments(command, s))
        return ExitUsage;
    if (!waiting.isEmpty())
        CtlSession::progress(waiting);
    return report(s, (s.link().*operation)(), done, action);
}

} // namespace

int CmdClock(CtlSession &s)
{
    if (!noArguments(QStringLiteral("clock"), s))
        return ExitUsage;
    const QDateTime now = QDateTime::currentDateTime();
    const bool ok = s.link().SetDateTime(now);
    const QString when = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!ok) {
        CtlSession::fail(QStringLiteral("the instrument did not take the clock: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    CtlPrint(s, QStringLiteral("CLOCK: set to %1").arg(when), QJsonObject{{QStringLiteral("clock"), when}});
    return ExitDone;
}

QString CheckPump(const QStringList &args)
{
    const QString level = args.size() == 1 ? args.first().toLower() : QString();
    if (level == u"lo" || level == u"hi" || level == u"off")
        return {};
    return args.isEmpty() ? QStringLiteral("pump needs lo, hi or off")
                          : QStringLiteral("pump takes lo, hi or off, not \"%1\"").arg(args.join(u' '));
}

int CmdPump(CtlSession &s)
{
    const QStringList &args = s.options().args;
    const QString level = args.size() == 1 ? args.first().toLower() : QString();
    // The pump code holds one flag per level: low first, then high.
    const QString code = level == u"lo"    ? QStringLiteral("10")
                         : level == u"hi"  ? QStringLiteral("01")
                         : level == u"off" ? QStringLiteral("00")
                                           : QString();
    if (code.isEmpty()) {
        CtlSession::fail(QStringLiteral("usage: pump lo|hi|off"));
        return ExitUsage;
    }
    if (!s.link().SetPump(code)) {
        CtlSession::fail(
            QStringLiteral("the instrument did not take the pump setting: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    CtlPrint(s, QStringLiteral("PUMP: %1").arg(level.toUpper()),
             QJsonObject{{QStringLiteral("pump"), level}});
    return ExitDone;
}

int CmdCheckData(CtlSession &s)
{
    return simple(s, QStringLiteral("check-data"), &uclKdif::SetCheckData,
                  QStringLiteral("check data written"), QStringLiteral("writing the check data"));
}

int CmdClearData(CtlSession &s)
{
    return simple(s, QStringLiteral("clear-data"), &uclKdif::BodyDataClear,
                  QStringLiteral("data log cleared"), QStringLiteral("clearing the data log"),
                  QStringLiteral("clearing the data log..."));
}

int CmdClearPowerLog(CtlSession &s)
{
    return simple(s, QStringLiteral("clear-power-log"), &uclKdif::PowerDataClear,
                  QStringLiteral("power log cleared"), QStringLiteral("clearing the power log"),
                  QStringLiteral("clearing the power log..."));
}

int CmdDefaults(CtlSession &s)
{
    return simple(s, QStringLiteral("defaults"), &uclKdif::DefaultInstrument,
                  QStringLiteral("factory defaults restored"),
                  QStringLiteral("restoring the factory defaults"),
                  QStringLiteral("restoring the factory defaults..."));
}

int CmdPowerOff(CtlSession &s)
{
    if (!noArguments(QStringLiteral("power-off"), s))
        return ExitUsage;
    // Whether "RO,W," was acknowledged also shows in the exchange state it passes through before
    // the link is reset.
    uclKdif &k = s.link();
    ExchangeState outcome = uclKdif::XchgFailed;
    const auto watch = QObject::connect(&k, &uclKdif::StatusChanged, [&outcome](ExchangeState status) {
        if (status == uclKdif::XchgDone || status == uclKdif::XchgFailed)
            outcome = status;
    });
    CtlSession::progress(QStringLiteral("switching the instrument off..."));
    const bool off = k.BodyPowerOff();
    QObject::disconnect(watch);
    if (!off && k.Connected()) { // refused: the link was left as it was
        CtlSession::fail(QStringLiteral("the instrument refused to switch off; it is still on"));
        return ExitFailed;
    }
    // The link is reset after the command, so the line's state no longer tells why.
    if (outcome != uclKdif::XchgDone) {
        CtlSession::fail(QStringLiteral("the instrument did not acknowledge the power-off command"));
        return ExitFailed;
    }
    return report(s, true, QStringLiteral("instrument switched off"), {});
}
