// The station list: "stations export FILE.csv" writes the instrument's 128 station names to a
// station file; "stations import FILE.csv" writes the names of a file that differ from the
// instrument's and reads them back. A file with a bad name that would be written is refused whole.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "config/StationCsv.h"
#include "link/LinkGlobals.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

namespace {

const QString Usage = QStringLiteral("usage: stations export|import FILE.csv");

QStringList stationNames(const clsInstrument &model)
{
    QStringList names;
    for (int i = 0; i < clsInstrument::Stations; ++i)
        names.append(model.StationList(i));
    return names;
}

// Why line `line` of the station file cannot be taken; "more fields" for a line the reader could
// not split.
QString badLineReason(const StationCsv::ReadResult &r, int line)
{
    const QString why = SettingsCatalogue::textProblem(u"StationList", r.names.at(line - 1));
    return why.isEmpty() ? QStringLiteral("more fields than a station line holds") : why;
}

void refuseLines(const QString &file, const StationCsv::ReadResult &r, const QList<int> &lines)
{
    constexpr qsizetype Shown = 20;
    for (qsizetype i = 0; i < lines.size() && i < Shown; ++i)
        CtlSession::fail(
            QStringLiteral("%1 line %2: %3").arg(file).arg(lines.at(i)).arg(badLineReason(r, lines.at(i))));
    CtlSession::fail(QStringLiteral("%1 was not applied (%2); nothing was sent")
                         .arg(file, StationCsv::describeBadLines(lines)));
}

// The file's names, or a failure message for every problem (exit 2: nothing is sent). A name with
// a character outside the rule is judged later, against the instrument: one it already holds is
// not written and so not refused (its own export imports back). Every other bad line is refused
// here, before the port opens.
bool readStationFile(const QString &file, StationCsv::ReadResult *r, QList<int> *judgedLater)
{
    *r = StationCsv::readFile(file);
    if (!r->error.isEmpty()) {
        CtlSession::fail(QStringLiteral("%1: %2").arg(file, r->error));
        return false;
    }
    QList<int> now;
    for (int line : r->badLines) {
        const QString &name = r->names.at(line - 1);
        const bool characters = name.size() <= StationCsv::MaxNameLength &&
                                !SettingsCatalogue::textProblem(u"StationList", name).isEmpty();
        (characters ? *judgedLater : now).append(line);
    }
    if (!now.isEmpty()) {
        refuseLines(file, *r, now);
        return false;
    }
    return true;
}

int exportStations(CtlSession &s, const QString &file)
{
    if (const QString why = CtlUnwritable(file); !why.isEmpty()) {
        CtlSession::fail(why);
        return ExitUsage;
    }
    clsInstrument &model = s.model();
    if (const int status = CtlConnectAndRead(s, model); status != ExitDone)
        return status;
    QString error;
    if (!StationCsv::writeFile(file, stationNames(model), &error)) {
        CtlSession::fail(error);
        return ExitFailed;
    }
    CtlPrint(
        s, QStringLiteral("STATIONS: %1 station names written to %2").arg(clsInstrument::Stations).arg(file),
        QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("stations"), clsInstrument::Stations}});
    return ExitDone;
}

QString numberList(const QList<int> &numbers)
{
    QStringList texts;
    for (int n : numbers)
        texts.append(QString::number(n));
    return texts.join(QStringLiteral(", "));
}

int importStations(CtlSession &s, const QString &file)
{
    StationCsv::ReadResult read;
    QList<int> judgedLater;
    if (!readStationFile(file, &read, &judgedLater))
        return ExitUsage;
    const QStringList &names = read.names;
    clsInstrument &model = s.model();
    if (const int status = CtlConnectAndRead(s, model); status != ExitDone)
        return status;
    model.ClearChangeFlags();
    model.setChange_AlarmOnOff(false);
    const QList<int> changed = StationCsv::differingStations(model, names);
    QList<int> refused;
    for (int line : judgedLater)
        if (changed.contains(line))
            refused.append(line);
    if (!refused.isEmpty()) {
        refuseLines(file, read, refused);
        return ExitUsage;
    }
    const QJsonArray changedJson = [&changed] {
        QJsonArray a;
        for (int n : changed)
            a.append(n);
        return a;
    }();
    if (changed.isEmpty()) {
        CtlPrint(s, QStringLiteral("STATIONS: nothing to write; the instrument already holds these names"),
                 QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("written"), changedJson}});
        return ExitDone;
    }
    for (int n : changed)
        model.setStationList(n - 1, names.at(n - 1)); // raises that entry's change flag
    CtlSession::progress(QStringLiteral("writing stations %1...").arg(numberList(changed)));
    clsInstrument check;
    if (!CtlWriteAndReadBack(s, model, check, QStringLiteral("station name")))
        return ExitFailed;
    if (const QList<int> differ = StationCsv::differingStations(check, names); !differ.isEmpty()) {
        CtlSession::fail(QStringLiteral("the instrument does not hold what was written: stations %1")
                             .arg(numberList(differ)));
        return ExitFailed;
    }
    CtlPrint(s,
             QStringLiteral("STATIONS: %1 written and confirmed (%2)")
                 .arg(changed.size() == 1 ? QStringLiteral("1 station name")
                                          : QStringLiteral("%1 station names").arg(changed.size()),
                      numberList(changed)),
             QJsonObject{{QStringLiteral("file"), file}, {QStringLiteral("written"), changedJson}});
    return ExitDone;
}

} // namespace

QString CheckStations(const QStringList &args)
{
    const bool ok = args.size() == 2 && (args.first() == u"export" || args.first() == u"import") &&
                    !args.at(1).startsWith(u'-');
    return ok ? QString() : QStringLiteral("stations takes export|import and one FILE.csv");
}

// The file to import read whole and its lines checked, or the export's target.
bool CheckFilesStations(const CtlOptions &options)
{
    const QString file = QFileInfo(options.args.at(1)).absoluteFilePath();
    if (options.args.first() == u"import") {
        StationCsv::ReadResult read;
        QList<int> judgedLater;
        return readStationFile(file, &read, &judgedLater);
    }
    const QString why = CtlUnwritable(file);
    if (!why.isEmpty())
        CtlSession::fail(why);
    return why.isEmpty();
}

int CmdStations(CtlSession &s)
{
    const QStringList &args = s.options().args;
    if (!CheckStations(args).isEmpty()) {
        CtlSession::fail(Usage);
        return ExitUsage;
    }
    const QString file = QFileInfo(args.at(1)).absoluteFilePath();
    return args.first() == u"export" ? exportStations(s, file) : importStations(s, file);
}
