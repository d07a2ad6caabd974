// The station list: "stations export FILE.csv" writes the instrument's 128 station names to a
// station file; "stations import FILE.csv" writes the names of a file that differ from the
// instrument's and reads them back. A file with any bad name is refused whole before the port opens.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "config/StationCsv.h"
#include "link/LinkGlobals.h"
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

// The file's names, or a failure message for every problem (exit 2: nothing is sent).
bool readStationFile(const QString &file, QStringList *names)
{
    const StationCsv::ReadResult r = StationCsv::readFile(file);
    if (!r.error.isEmpty()) {
        CtlSession::fail(QStringLiteral("%1: %2").arg(file, r.error));
        return false;
    }
    if (!r.badLines.isEmpty()) {
        for (int line : r.badLines)
            CtlSession::fail(QStringLiteral("%1 line %2: \"%3\" is not a station name (at most 16 of: blank "
                                            "- _ / > < 0-9 A-Z a-z)")
                                 .arg(file)
                                 .arg(line)
                                 .arg(r.names.at(line - 1)));
        CtlSession::fail(QStringLiteral("%1 was not applied (%2); nothing was sent")
                             .arg(file, StationCsv::describeBadLines(r.badLines)));
        return false;
    }
    *names = r.names;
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

// The instrument keeps every name as 16 characters, blank-filled at the end: trailing blanks do
// not make a name differ. Leading blanks do (they place the name on the instrument's display).
QString withoutTrailingBlanks(QString name)
{
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

// Station numbers (1-based) whose names in `model` differ from `names`.
QList<int> differingStations(const clsInstrument &model, const QStringList &names)
{
    QList<int> rows;
    for (qsizetype i = 0; i < names.size(); ++i)
        if (withoutTrailingBlanks(model.StationList(int(i))) != withoutTrailingBlanks(names.at(i)))
            rows.append(int(i) + 1);
    return rows;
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
    QStringList names;
    if (!readStationFile(file, &names))
        return ExitUsage;
    clsInstrument &model = s.model();
    if (const int status = CtlConnectAndRead(s, model); status != ExitDone)
        return status;
    model.ClearChangeFlags();
    model.setChange_AlarmOnOff(false);
    const QList<int> changed = differingStations(model, names);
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
    if (const QList<int> differ = differingStations(check, names); !differ.isEmpty()) {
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
