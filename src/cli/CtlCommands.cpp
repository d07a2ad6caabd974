/*
 * Holds the one table of tq5000ctl commands, which the option parser and the help text walk and
 * FindCtlCommand searches by name, with the shared no-argument check and the result printer. Each
 * entry ties a name and a synopsis to its run function, to whether the session opens the line
 * before it runs, and to optional argument, option and file checks. Decode and fleet have no run
 * function; each has instead a function that runs without any line. CtlPrint is the one way a
 * result reaches standard output: one compact JSON line with --json, or the text otherwise.
 */
#include "cli/CtlCommands.h"

#include "app/ShownText.h"
#include "cli/CtlSession.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

// The table is a function-local static, built on the first call and kept until the process ends,
// so the reference returned here and the pointers FindCtlCommand hands out into it never dangle.
// Its order is the order the usage text lists the commands in.
const QList<CtlCommand> &CtlCommands()
{
    // Entries fill the CtlCommand fields in declaration order: name, synopsis, run,
    // needsConnection, check, options, checkFiles, runWithoutLine; fields left out keep their
    // defaults. In a synopsis, the text before the first double space is the ARGS part the help
    // shows: "on|off  switch ..." gives the arguments "on|off", and a synopsis without a double
    // space gives none. An option name may recur across commands (lot is on calibration-report and
    // fleet); the parser registers it once.
    static const QList<CtlCommand> commands = {
        {QStringLiteral("status"), QStringLiteral("connect and print the model and the alarm function state"),
         CmdStatus, true, CheckNoArguments},
        {QStringLiteral("alarm"),
         QStringLiteral("on|off  switch the alarm function; prints the state the instrument reports"),
         CmdAlarm, true, CheckAlarm},
        {QStringLiteral("read"),
         QStringLiteral(
             "read every setting and the latest calibrations (--json: keys named as the settings)"),
         CmdRead, true, CheckNoArguments},
        // Service commands.
        {QStringLiteral("clock"), QStringLiteral("set the instrument's clock to the PC's"), CmdClock, true,
         CheckNoArguments},
        {QStringLiteral("pump"), QStringLiteral("lo|hi|off  set the pump"), CmdPump, true, CheckPump},
        {QStringLiteral("check-data"), QStringLiteral("write the check data"), CmdCheckData, true,
         CheckNoArguments},
        {QStringLiteral("clear-data"),
         QStringLiteral("clear the data log (waits until the instrument is done)"), CmdClearData, true,
         CheckNoArguments},
        {QStringLiteral("clear-power-log"), QStringLiteral("clear the power log"), CmdClearPowerLog, true,
         CheckNoArguments},
        {QStringLiteral("defaults"), QStringLiteral("restore the factory defaults"), CmdDefaults, true,
         CheckNoArguments},
        {QStringLiteral("power-off"), QStringLiteral("switch the instrument off"), CmdPowerOff, true,
         CheckNoArguments},
        {QStringLiteral("dump-flash"),
         QStringLiteral("FILE  copy flash blocks (0-1023, 512 bytes each) into an image"),
         CmdDumpFlash,
         true,
         CheckDumpFlash,
         {{QStringLiteral("first"), QStringLiteral("N"), QStringLiteral("first block (default 0)")},
          {QStringLiteral("last"), QStringLiteral("N"), QStringLiteral("last block (default 1023)")}},
         CheckFilesDump},
        {QStringLiteral("dump-list"),
         QStringLiteral("FILE  write the memory listing"),
         CmdDumpList,
         true,
         CheckDumpList,
         {},
         CheckFilesDump},
        {QStringLiteral("zero"),
         QStringLiteral("zero calibration of every channel"),
         CmdZero,
         true,
         CheckNoArguments,
         {},
         CheckFilesCalibration},
        {QStringLiteral("span"),
         QStringLiteral("CH=VALUE ...  span calibration of channels 1-5 with the span gas concentrations"),
         CmdSpan,
         true,
         CheckSpan,
         {},
         CheckFilesCalibration},
        {QStringLiteral("live"),
         QStringLiteral("live readings of channels 1-5 once a second"),
         CmdLive,
         true,
         CheckLive,
         {{QStringLiteral("count"), QStringLiteral("N"), QStringLiteral("number of readings (default 10)")}}},
        {QStringLiteral("calibration-report"),
         QStringLiteral(
             "FILE.pdf  the calibration certificate of this instrument's latest calibration session, "
             "from the fleet record"),
         CmdCalibrationReport,
         true,
         CheckCalibrationReport,
         {{QStringLiteral("lot"), QStringLiteral("LOT"), QStringLiteral("the span gas cylinder lot number")}},
         CheckFilesCalibrationReport},
        {QStringLiteral("write"),
         QStringLiteral("FILE.json  write the settings the file names (keys as in read --json)"),
         CmdWrite,
         false, // opens the line itself: a file refused after the read sends nothing
         CheckWrite,
         {{QStringLiteral("dry-run"), QString(), QStringLiteral("print the write commands and send none")}},
         CheckFilesWrite},
        {QStringLiteral("export"),
         QStringLiteral("FILE.seq  read the instrument and write its settings file"),
         CmdExport,
         false,
         CheckExport,
         {},
         CheckFilesExport},
        {QStringLiteral("import"),
         QStringLiteral("FILE.seq  write the settings of the file that differ from the instrument's, then "
                        "read them back"),
         CmdImport,
         false,
         CheckImport,
         {},
         CheckFilesImport},
        {QStringLiteral("stations"),
         QStringLiteral("export|import FILE.csv  the 128 station names: write them to a station file, or "
                        "write the names of the file that differ, then read them back"),
         CmdStations,
         false,
         CheckStations,
         {},
         CheckFilesStations},
        {QStringLiteral("get-save"),
         QStringLiteral("read the instrument and add a \"Read\" row to the settings record CSV"),
         CmdGetSave,
         false,
         CheckGetSave,
         {{QStringLiteral("suffix"), QStringLiteral("TEXT"),
           QStringLiteral("suffix of the settings record file name")}},
         CheckFilesGetSave},
        {QStringLiteral("decode"),
         QStringLiteral("[LOG...]  read serial logs back as exchanges: command, fields, answer, answer time, "
                        "repeats and faults, operation (LOG: a file, a folder for all its generations in "
                        "time order, - for standard input; default: the tool's own log)"),
         nullptr,
         false,
         CheckDecode,
         {{QStringLiteral("summary"), QString(),
           QStringLiteral("per operation and per command: exchanges, repeats, failures, slowest answer")},
          {QStringLiteral("since"), QStringLiteral("TIME"),
           QStringLiteral("only from this time of day (hh:mm[:ss]) on")},
          {QStringLiteral("command"), QStringLiteral("CODE"),
           QStringLiteral("only this command (AF, or AF,W)")}},
         nullptr,
         CmdDecode},
        {QStringLiteral("fleet"),
         QStringLiteral(
             "list|show SERIAL|diff SERIAL [A B]|export FILE.csv|import FILE.csv...|certificate "
             "SERIAL [YYYY-MM-DD] FILE.pdf  the fleet record: every instrument with its due date, one "
             "instrument's history, two settings snapshots compared, the list as CSV, older CSV "
             "records taken in, a calibration certificate"),
         nullptr,
         false,
         CheckFleet,
         {{QStringLiteral("due-within"), QStringLiteral("DAYS"),
           QStringLiteral("list only instruments due within DAYS days")},
          {QStringLiteral("lot"), QStringLiteral("LOT"),
           QStringLiteral("certificate: the span gas cylinder lot number")}},
         nullptr,
         CmdFleet},
    };
    return commands;
}

// An empty string means the arguments are fine; otherwise only the first extra one is named, so
// ["x", "y"] gives: unexpected argument "x".
QString CheckNoArguments(const QStringList &args)
{
    return args.isEmpty() ? QString() : QStringLiteral("unexpected argument \"%1\"").arg(args.first());
}

// A linear, case-sensitive search for the exact name; "Status" or "stat" finds nothing and gives
// nullptr, which CtlOptions::parse reports as an unknown command.
const CtlCommand *FindCtlCommand(const QString &name)
{
    for (const CtlCommand &c : CtlCommands())
        if (c.name == name)
            return &c;
    return nullptr;
}

// Lets session commands print through the same path as decode and fleet, which have only the
// options.
void CtlPrint(const CtlSession &session, const QString &text, const QJsonObject &json)
{
    CtlPrint(session.options(), text, json);
}

// With --json the text is ignored and the object is written as one compact line, so each result is
// a single parseable line. Otherwise the JSON is ignored, and the text goes through ShownText
// before qPrintable converts it to the local 8-bit encoding.
void CtlPrint(const CtlOptions &options, const QString &text, const QJsonObject &json)
{
    if (options.json)
        std::fputs(QJsonDocument(json).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    else
        std::fputs(qPrintable(ShownText(text, true) + u'\n'), stdout);
    // Flushed at once, so a script reading a pipe gets each result as it is printed, not when the
    // buffer fills or the process ends.
    std::fflush(stdout);
}
