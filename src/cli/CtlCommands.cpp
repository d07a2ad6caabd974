#include "cli/CtlCommands.h"

#include "cli/CtlSession.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

const QList<CtlCommand> &CtlCommands()
{
    static const QList<CtlCommand> commands = {
        {QStringLiteral("status"), QStringLiteral("connect and print the model and the alarm function state"), CmdStatus},
        {QStringLiteral("alarm"), QStringLiteral("on|off  switch the alarm function; prints the state the instrument reports"), CmdAlarm},
        {QStringLiteral("read"), QStringLiteral("read every setting and the latest calibrations (--json: keys named as the settings)"), CmdRead},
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
