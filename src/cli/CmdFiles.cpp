// Settings files: export and import of the command-sequence file (".seq"), and "get-save", a read
// recorded as one row of the settings record CSV.
//
// Each command checks its arguments and files before it waits for the instrument, so bad input
// ends with exit 2 and nothing sent.

#include "app/InputFile.h"
#include "app/OutputFile.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "config/CommandSequenceFile.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/SettingsRecord.h"
#include "model/clsInstrument.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

bool singleFileArgument(CtlSession &s, const QString &usage, QString *file)
{
    const QStringList &args = s.options().args;
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        CtlSession::fail(usage);
        return false;
    }
    *file = args.first();
    return true;
}

// A line of a file as a message shows it: the start of a long one.
QString shortLine(const QString &text)
{
    constexpr qsizetype Shown = 60;
    return text.size() <= Shown ? text : text.left(Shown) + QStringLiteral("...");
}

// The problems of a file, one line each; past the first twenty they are counted.
void failLines(const QStringList &lines)
{
    constexpr qsizetype Shown = 20;
    for (qsizetype i = 0; i < lines.size() && i < Shown; ++i)
        CtlSession::fail(lines.at(i));
    if (lines.size() > Shown)
        CtlSession::fail(QStringLiteral("... and %1 more lines like these").arg(lines.size() - Shown));
}

// Reads the file the one safe way and checks it on a scratch model: every line must be one of the
// file's commands and read.
bool checkSequenceFile(const QString &file, QByteArray *bytes)
{
    const InputFile::Result read = CommandSequenceFile::load(file);
    if (!read.ok()) {
        CtlSession::fail(QStringLiteral("%1: %2").arg(file, read.error));
        return false;
    }
    *bytes = read.bytes;
    clsInstrument scratch;
    const CommandSequenceFile::ReadResult r = CommandSequenceFile::parse(*bytes, scratch);
    QStringList problems;
    for (const CommandSequenceFile::Problem &p : r.unknown)
        problems << QStringLiteral("%1 line %2: unknown command \"%3\"")
                        .arg(file)
                        .arg(p.line)
                        .arg(shortLine(p.text));
    for (const CommandSequenceFile::Problem &p : r.malformed)
        problems << QStringLiteral("%1 line %2: %3").arg(file).arg(p.line).arg(p.reason);
    failLines(problems);
    if (!r.unknown.isEmpty() || !r.malformed.isEmpty()) {
        CtlSession::fail(QStringLiteral("%1 was not applied; nothing was sent").arg(file));
        return false;
    }
    if (r.applied.isEmpty()) {
        CtlSession::fail(QStringLiteral("%1 holds no settings").arg(file));
        return false;
    }
    return true;
}

// The codes whose lines differ between the two models.
QStringList differingLines(const clsInstrument &a, const clsInstrument &b)
{
    const QStringList la = CommandSequenceFile::lines(a);
    const QStringList lb = CommandSequenceFile::lines(b);
    QStringList codes;
    for (qsizetype i = 0; i < la.size(); ++i)
        if (la.at(i) != lb.at(i))
            codes << CommandSequenceFile::codes().at(i);
    return codes;
}

} // namespace

QString CtlUnwritable(const QString &path)
{
    return OutputFile::problem(path);
}

namespace {

bool targetWritable(const QString &path)
{
    const QString why = CtlUnwritable(path);
    if (!why.isEmpty())
        CtlSession::fail(why);
    return why.isEmpty();
}

// "--suffix TEXT" of get-save, or "" without it.
QString suffixOf(const QStringList &args)
{
    return args.size() == 2 ? args.at(1) : QString();
}

QString suffixProblem(const QString &suffix)
{
    for (const QChar c : suffix) {
        if (QStringLiteral("\\/:|<>*?\"").contains(c) || c < u' ')
            return QStringLiteral("--suffix: \"%1\" cannot be part of a file name").arg(c);
    }
    return {};
}

QString recordFile(const CtlOptions &options)
{
    const QString dir = options.dir.isEmpty() ? QDir::currentPath() : options.dir;
    return SettingsRecord::fileName(dir, suffixOf(options.args));
}

} // namespace

bool CheckFilesExport(const CtlOptions &options)
{
    return targetWritable(QFileInfo(options.args.first()).absoluteFilePath());
}

bool CheckFilesImport(const CtlOptions &options)
{
    QByteArray bytes;
    return checkSequenceFile(options.args.first(), &bytes);
}

bool CheckFilesGetSave(const CtlOptions &options)
{
    if (const QString why = suffixProblem(suffixOf(options.args)); !why.isEmpty()) {
        CtlSession::fail(why);
        return false;
    }
    return targetWritable(recordFile(options));
}

bool CtlReadInstrument(CtlSession &s, clsInstrument &model)
{
    CtlSession::progress(QStringLiteral("reading the instrument..."));
    if (s.link().GetInstrument(&model))
        return true;
    CtlSession::fail(
        QStringLiteral("the instrument could not be read at \"%1\"").arg(s.link().ReadFailCommand()));
    return false;
}

bool CtlWriteAndReadBack(CtlSession &s, clsInstrument &model, clsInstrument &check, const QString &what)
{
    uclKdif &k = s.link();
    if (!k.SetInstrument(&model)) {
        // Unanswered or garbled, a write may still have taken: the outcome is not known.
        CtlSession::fail(
            QStringLiteral("the write was not confirmed (%1); the instrument may hold some of the "
                           "new %2s (see SerialLog.log)")
                .arg(s.writeFailureCause(), what));
        return false;
    }
    CtlSession::progress(QStringLiteral("reading back..."));
    const bool readBack = k.GetInstrument(&check);
    k.setInstrument(&model);
    if (!readBack)
        CtlSession::fail(QStringLiteral("the %1s were written but could not be read back at \"%2\"")
                             .arg(what, k.ReadFailCommand()));
    return readBack;
}

int CtlConnectAndRead(CtlSession &s, clsInstrument &model)
{
    if (const int status = s.waitConnected(); status != ExitDone)
        return status;
    return CtlReadInstrument(s, model) ? ExitDone : ExitFailed;
}

int CmdExport(CtlSession &s)
{
    QString file;
    if (!singleFileArgument(s, QStringLiteral("usage: export FILE.seq"), &file))
        return ExitUsage;
    file = QFileInfo(file).absoluteFilePath();
    if (!targetWritable(file))
        return ExitUsage;
    clsInstrument &model = s.model();
    if (const int status = CtlConnectAndRead(s, model); status != ExitDone)
        return status;
    QString error;
    if (!CommandSequenceFile::write(file, model, &error)) {
        CtlSession::fail(error);
        return ExitFailed;
    }
    CtlPrint(s,
             QStringLiteral("EXPORT: %1 settings lines written to %2")
                 .arg(CommandSequenceFile::codes().size())
                 .arg(file),
             QJsonObject{{QStringLiteral("file"), file},
                         {QStringLiteral("lines"), int(CommandSequenceFile::codes().size())}});
    return ExitDone;
}

// Reads the instrument, applies the file over what it holds, writes the groups the file changes
// (as the window's "Update" does) and reads them back to confirm they took.
int CmdImport(CtlSession &s)
{
    QString file;
    QByteArray bytes;
    if (!singleFileArgument(s, QStringLiteral("usage: import FILE.seq"), &file) ||
        !checkSequenceFile(file, &bytes))
        return ExitUsage;
    clsInstrument &model = s.model();
    if (const int status = CtlConnectAndRead(s, model); status != ExitDone)
        return status;
    model.ClearChangeFlags();
    model.setChange_AlarmOnOff(false);
    const clsInstrument before = model;
    const CommandSequenceFile::ReadResult read = CommandSequenceFile::parse(bytes, model);
    // What the file changes must keep the settings' rules on this instrument (a level against its
    // full scale, say): judged before anything is sent.
    if (const QList<CommandSequenceFile::Problem> refused =
            CommandSequenceFile::refusals(read, before, model);
        !refused.isEmpty()) {
        for (const CommandSequenceFile::Problem &p : refused)
            CtlSession::fail(QStringLiteral("%1 line %2: %3").arg(file).arg(p.line).arg(p.reason));
        CtlSession::fail(QStringLiteral("%1 was not applied; nothing was sent").arg(file));
        return ExitUsage;
    }
    CommandSequenceFile::clearUnchangedFlags(before, model);
    const QStringList changed = differingLines(before, model);
    if (changed.isEmpty()) {
        CtlPrint(s, QStringLiteral("IMPORT: nothing to write; the instrument already holds these settings"),
                 QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("written"), QJsonArray()}});
        return ExitDone;
    }
    CtlSession::progress(QStringLiteral("writing %1...").arg(changed.join(QStringLiteral(", "))));
    clsInstrument check;
    if (!CtlWriteAndReadBack(s, model, check, QStringLiteral("setting")))
        return ExitFailed;
    if (const QStringList differ = differingLines(model, check); !differ.isEmpty()) {
        CtlSession::fail(QStringLiteral("the instrument does not hold what was written: %1")
                             .arg(differ.join(QStringLiteral(", "))));
        return ExitFailed;
    }
    CtlPrint(s,
             QStringLiteral("IMPORT: %1 written and confirmed (%2)")
                 .arg(changed.size() == 1 ? QStringLiteral("1 settings line")
                                          : QStringLiteral("%1 settings lines").arg(changed.size()))
                 .arg(changed.join(QStringLiteral(", "))),
             QJsonObject{{QStringLiteral("file"), file},
                         {QStringLiteral("written"), QJsonArray::fromStringList(changed)}});
    return ExitDone;
}

// The argument checks made before any port is opened; the files themselves are checked by the
// commands, still before they wait for the instrument.
QString CheckExport(const QStringList &args)
{
    return args.size() == 1 && !args.first().startsWith(u'-') ? QString()
                                                              : QStringLiteral("export takes one FILE.seq");
}

QString CheckImport(const QStringList &args)
{
    return args.size() == 1 && !args.first().startsWith(u'-') ? QString()
                                                              : QStringLiteral("import takes one FILE.seq");
}

QString CheckGetSave(const QStringList &args)
{
    if (args.isEmpty() || (args.size() == 2 && args.first() == u"--suffix"))
        return {};
    return QStringLiteral("get-save takes only --suffix TEXT");
}

// Reads the instrument and appends a "Read" row to the settings record in --dir.
int CmdGetSave(CtlSession &s)
{
    const QStringList &args = s.options().args;
    QString suffix;
    if (!args.isEmpty() && (args.size() != 2 || args.first() != u"--suffix")) {
        CtlSession::fail(QStringLiteral("usage: get-save [--suffix TEXT]"));
        return ExitUsage;
    }
    suffix = suffixOf(args);
    if (!CheckFilesGetSave(s.options()))
        return ExitUsage;
    const QString dir = s.options().dir.isEmpty() ? QDir::currentPath() : s.options().dir;
    const QString file = recordFile(s.options());
    clsInstrument &model = s.model();
    if (const int status = CtlConnectAndRead(s, model); status != ExitDone)
        return status;
    s.link().GetLatestHistory(&model); // the calibration columns; a record without them still counts
    QString error;
    if (!SettingsRecord::append(dir, suffix, model, SettingsRecord::Kind::Read, InstrumentModel,
                                QDateTime::currentDateTime(), &error)) {
        CtlSession::fail(error);
        return ExitFailed;
    }
    CtlPrint(s, QStringLiteral("GET-SAVE: a \"Read\" row appended to %1").arg(file),
             QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("action"), QStringLiteral("Read")}});
    return ExitDone;
}
