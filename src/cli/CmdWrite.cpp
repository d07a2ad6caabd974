// write: settings from a JSON file (the keys of "read --json") into the instrument.

#include "app/InputFile.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "cli/WriteCheck.h"
#include "fleet/FleetWriteRecord.h"
#include "link/uclKdif.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

// One file (and the --dry-run switch); the file itself is checked by CheckFilesWrite.
QString CheckWrite(const QStringList &args)
{
    QStringList files = args;
    files.removeAll(QStringLiteral("--dry-run"));
    if (files.size() != 1 || files.first().startsWith(u'-'))
        return files.isEmpty() ? QStringLiteral("write needs the FILE.json to write")
                               : QStringLiteral("write takes one FILE.json");
    return {};
}

namespace {

// "read --json" gives a few kilobytes.
constexpr InputFile::Kind JsonKind{"a settings JSON file", qint64(1) << 20, InputFile::Encoding::Utf8};

QString jsonTypeName(const QJsonDocument &doc)
{
    if (doc.isArray())
        return QStringLiteral("an array");
    return QStringLiteral("a single value");
}

struct WriteArgs
{
    QString file;
    bool dryRun = false;
};

bool parseArgs(const QStringList &args, WriteArgs &out)
{
    for (const QString &a : args) {
        if (a == QLatin1String("--dry-run"))
            out.dryRun = true;
        else if (a.startsWith(u'-') || !out.file.isEmpty())
            return false;
        else
            out.file = a;
    }
    return !out.file.isEmpty();
}

// The file read the one safe way (see InputFile) and parsed; false with the reason said.
bool loadJson(const QString &path, QJsonObject &out)
{
    const InputFile::Result file = InputFile::read(path, JsonKind);
    if (!file.ok()) {
        CtlSession::fail(QStringLiteral("%1: %2").arg(path, file.error));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        CtlSession::fail(QStringLiteral("%1: not JSON: %2 at character %3")
                             .arg(path, parseError.errorString())
                             .arg(parseError.offset));
        return false;
    }
    if (!doc.isObject()) {
        CtlSession::fail(
            QStringLiteral("%1: the JSON holds %2, not an object of settings").arg(path, jsonTypeName(doc)));
        return false;
    }
    out = doc.object();
    return true;
}

int refuse(const QString &path, const QStringList &problems, const QString &when)
{
    CtlSession::fail(QStringLiteral("%1: %2; %3").arg(path, problems.join(QStringLiteral("; ")), when));
    return ExitUsage;
}

// The written groups read into a fresh model and compared with what was meant.
int readBack(CtlSession &s, const QJsonObject &json, const QStringList &changed)
{
    uclKdif &k = s.link();
    clsInstrument back;
    const bool read = k.ReadCommands(&back, WriteCheck::readBackCommands(json, changed));
    k.setInstrument(&s.model());
    if (!read) {
        CtlSession::fail(QStringLiteral("written, but the read-back stopped at %1").arg(k.ReadFailCommand()));
        return ExitFailed;
    }
    const QStringList missing = WriteCheck::notTaken(json, changed, s.model(), back);
    if (!missing.isEmpty()) {
        CtlSession::fail(QStringLiteral("the instrument confirmed the write but did not take: %1")
                             .arg(missing.join(QStringLiteral("; "))));
        return ExitFailed;
    }
    return ExitDone;
}

} // namespace

// The whole file, with every setting checked against its rules, before the port opens.
bool CheckFilesWrite(const CtlOptions &options)
{
    WriteArgs args;
    QJsonObject json;
    if (!parseArgs(options.args, args) || !loadJson(args.file, json))
        return false;
    if (const QStringList problems = WriteCheck::checkFile(json); !problems.isEmpty()) {
        refuse(args.file, problems, QStringLiteral("nothing was sent"));
        return false;
    }
    if (json.isEmpty()) {
        CtlSession::fail(QStringLiteral("%1 names no setting").arg(args.file));
        return false;
    }
    return true;
}

namespace {

// The write into the fleet record: before and after of each setting the instrument confirmed (on a
// failed write, the groups it wrote before the failure; after a read-back that disagreed, none).
void recordWrite(CtlSession &s, const QStringList &changed, const clsInstrument &before,
                 const clsInstrument &after, const QStringList &confirmed)
{
    s.record(FleetWriteRecord::event(s.fleetInstrument(true), changed, confirmed, before, after));
}

} // namespace

// The file is checked before the instrument is reached; then the instrument is read, so that a
// group the file only partly names (one channel of the warning levels, one gas record) is written
// with the instrument's own values for the rest, and only what differs is written. Every key is
// either written and read back, or the whole file is refused with nothing written.
int CmdWrite(CtlSession &s)
{
    WriteArgs args;
    if (!parseArgs(s.options().args, args)) {
        CtlSession::fail(QStringLiteral("usage: write FILE.json [--dry-run]"));
        return ExitUsage;
    }
    QJsonObject json;
    if (!loadJson(args.file, json))
        return ExitUsage;
    if (const QStringList problems = WriteCheck::checkFile(json); !problems.isEmpty())
        return refuse(args.file, problems, QStringLiteral("nothing was sent"));
    if (json.isEmpty()) {
        CtlSession::fail(QStringLiteral("%1 names no setting").arg(args.file));
        return ExitUsage;
    }
    if (const int status = s.waitConnected(); status != ExitDone)
        return status;

    uclKdif &k = s.link();
    clsInstrument &model = s.model();
    CtlSession::progress(QStringLiteral("reading the instrument..."));
    if (!k.GetInstrument(&model)) {
        CtlSession::fail(QStringLiteral("the instrument could not be read at %1").arg(k.ReadFailCommand()));
        return ExitFailed;
    }
    model.ClearChangeFlags();
    model.setChange_AlarmOnOff(false);
    const clsInstrument instrument = model;
    // Only what differs from the instrument is sent, so a file with one value edited writes one group.
    const QStringList changed = SettingsJson::fromJson(json, model, SettingsJson::Store::ChangedOnly).changed;
    WriteCheck::markGroups(json, changed, model);
    if (const QStringList problems = WriteCheck::checkMerged(changed, model, instrument); !problems.isEmpty())
        return refuse(args.file, problems, QStringLiteral("nothing was written"));
    if (changed.isEmpty()) {
        CtlPrint(s, QStringLiteral("WRITE: nothing to write; the instrument already holds these settings"),
                 QJsonObject{{QStringLiteral("written"), QJsonArray()}});
        return ExitDone;
    }
    if (args.dryRun) {
        const QStringList plan = uclKdif::WritePlan(model);
        CtlPrint(
            s,
            QStringLiteral("WRITE (dry run, nothing sent): %1\n%2").arg(changed.join(u','), plan.join(u'\n')),
            QJsonObject{{QStringLiteral("dryRun"), true},
                        {QStringLiteral("changed"), QJsonArray::fromStringList(changed)},
                        {QStringLiteral("commands"), QJsonArray::fromStringList(plan)}});
        return ExitDone;
    }

    CtlSession::progress(QStringLiteral("writing %1 settings...").arg(changed.size()));
    if (!k.SetInstrument(&model)) {
        CtlSession::fail(
            QStringLiteral("the write was not confirmed (%1); the instrument may hold some of the "
                           "new settings (see SerialLog.log)")
                .arg(s.writeFailureCause()));
        recordWrite(s, changed, instrument, model, FleetWriteRecord::confirmedKeys(changed, model, false));
        return ExitFailed;
    }
    CtlSession::progress(QStringLiteral("reading the written settings back..."));
    const int readStatus = readBack(s, json, changed);
    recordWrite(s, changed, instrument, model, readStatus == ExitDone ? changed : QStringList());
    if (readStatus != ExitDone)
        return readStatus;
    CtlPrint(s,
             QStringLiteral("WRITE: %1 settings written and read back (%2)")
                 .arg(changed.size())
                 .arg(changed.join(QStringLiteral(", "))),
             QJsonObject{{QStringLiteral("written"), QJsonArray::fromStringList(changed)}});
    return ExitDone;
}
