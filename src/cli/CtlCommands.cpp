#include "cli/CtlCommands.h"

#include "cli/CtlSession.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

const QList<CtlCommand> &CtlCommands()
{
    static const QList<CtlCommand> commands = {
        {QStringLiteral("status"), QStringLiteral("connect and print the model and the alarm function state"),
         CmdStatus},
        {QStringLiteral("alarm"),
         QStringLiteral("on|off  switch the alarm function; prints the state the instrument reports"),
         CmdAlarm},
        {QStringLiteral("read"),
         QStringLiteral(
             "read every setting and the latest calibrations (--json: keys named as the settings)"),
         CmdRead},
        // Service commands.
        {QStringLiteral("clock"), QStringLiteral("set the instrument's clock to the PC's"), CmdClock},
        {QStringLiteral("pump"), QStringLiteral("lo|hi|off  set the pump"), CmdPump},
        {QStringLiteral("check-data"), QStringLiteral("write the check data"), CmdCheckData},
        {QStringLiteral("clear-data"),
         QStringLiteral("clear the data log (waits until the instrument is done)"), CmdClearData},
        {QStringLiteral("clear-power-log"), QStringLiteral("clear the power log"), CmdClearPowerLog},
        {QStringLiteral("defaults"), QStringLiteral("restore the factory defaults"), CmdDefaults},
        {QStringLiteral("power-off"), QStringLiteral("switch the instrument off"), CmdPowerOff},
        {QStringLiteral("dump-flash"),
         QStringLiteral("FILE [--first N] [--last N]  copy flash blocks (0-1023) into an image"),
         CmdDumpFlash},
        {QStringLiteral("dump-list"), QStringLiteral("FILE  write the memory listing"), CmdDumpList},
        {QStringLiteral("zero"), QStringLiteral("zero calibration of every channel"), CmdZero},
        {QStringLiteral("span"),
         QStringLiteral("CH=VALUE ...  span calibration of channels 1-5 with the span gas concentrations"),
         CmdSpan},
        {QStringLiteral("live"), QStringLiteral("[--count N]  live readings once a second (default 10)"),
         CmdLive},
        {QStringLiteral("calibration-report"),
         QStringLiteral("FILE.pdf  the calibration certificate from this instrument's calibration history"),
         CmdCalibrationReport},
        {QStringLiteral("write"),
         QStringLiteral("FILE.json  write the settings the file names (keys as in read --json)"), CmdWrite},
    };
    return commands;
}

const CtlCommand *FindCtlCommand(const QString &name)
{
    for (const CtlCommand &c : CtlCommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

void CtlPrint(const CtlSession &session, const QString &text, const QJsonObject &json)
{
    if (session.options().json)
        std::fputs(QJsonDocument(json).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    else
        std::fputs(qPrintable(text + u'\n'), stdout);
    std::fflush(stdout);
}
