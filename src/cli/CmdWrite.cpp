// write: settings from a JSON file (the keys of "read --json") into the instrument.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "link/uclKdif.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

// One readable file holding a JSON object; its settings are checked once the instrument is read.
QString CheckWrite(const QStringList &args)
{
    if (args.size() != 1 || args.first().startsWith(u'-'))
        return args.isEmpty() ? QStringLiteral("write needs the FILE.json to write")
                              : QStringLiteral("write takes one FILE.json");
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(args.first(), file.errorString());
    QJsonParseError parseError;
    if (!QJsonDocument::fromJson(file.readAll(), &parseError).isObject())
        return QStringLiteral("%1: not a JSON object (%2)").arg(args.first(), parseError.errorString());
    return {};
}

// The instrument is read first, so that a group the file only partly names (one channel of the
// warning levels, one gas record) is written with the instrument's own values for the rest. Only
// the groups the file names are written. A file with any bad key writes nothing.
int CmdWrite(CtlSession &s)
{
    const QStringList &args = s.options().args;
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        CtlSession::fail(QStringLiteral("usage: write FILE.json"));
        return ExitUsage;
    }
    QFile file(args.first());
    if (!file.open(QIODevice::ReadOnly)) {
        CtlSession::fail(QStringLiteral("%1: %2").arg(args.first(), file.errorString()));
        return ExitUsage;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        CtlSession::fail(
            QStringLiteral("%1: not a JSON object (%2)").arg(args.first(), parseError.errorString()));
        return ExitUsage;
    }

    // Checked on a scratch model first: nothing reaches the instrument from a file with errors.
    clsInstrument scratch;
    const SettingsJson::Result check = SettingsJson::fromJson(doc.object(), scratch);
    if (!check.errors.isEmpty()) {
        CtlSession::fail(QStringLiteral("%1: %2").arg(args.first(), check.errors.join(QStringLiteral("; "))));
        return ExitUsage;
    }
    if (check.stored.isEmpty()) {
        CtlSession::fail(QStringLiteral("%1 names no setting that can be written").arg(args.first()));
        return ExitUsage;
    }

    uclKdif &k = s.link();
    clsInstrument &model = s.model();
    CtlSession::progress(QStringLiteral("reading the instrument..."));
    if (!k.GetInstrument(&model)) {
        CtlSession::fail(QStringLiteral("the instrument could not be read at %1").arg(k.ReadFailCommand()));
        return ExitFailed;
    }
    model.ClearChangeFlags();
    model.setChange_AlarmOnOff(false);
    // Only what differs from the instrument is sent, so a file from "read --json" with one value
    // edited writes one group, not the whole instrument.
    const SettingsJson::Result applied =
        SettingsJson::fromJson(doc.object(), model, SettingsJson::Store::ChangedOnly);
    if (applied.changed.isEmpty()) {
        CtlPrint(s, QStringLiteral("WRITE: nothing to write; the instrument already holds these settings"),
                 QJsonObject{{QStringLiteral("written"), QJsonArray()},
                             {QStringLiteral("ignored"), QJsonArray::fromStringList(check.readOnly)}});
        return ExitDone;
    }
    CtlSession::progress(QStringLiteral("writing %1 settings...").arg(applied.changed.size()));
    if (!k.SetInstrument(&model)) {
        CtlSession::fail(QStringLiteral(
            "the write failed; the instrument did not confirm every setting (see SerialLog.log)"));
        return ExitFailed;
    }
    CtlPrint(s,
             QStringLiteral("WRITE: %1 settings written (%2)")
                 .arg(applied.changed.size())
                 .arg(applied.changed.join(QStringLiteral(", "))),
             QJsonObject{{QStringLiteral("written"), QJsonArray::fromStringList(applied.changed)},
                         {QStringLiteral("ignored"), QJsonArray::fromStringList(check.readOnly)}});
    return ExitDone;
}
