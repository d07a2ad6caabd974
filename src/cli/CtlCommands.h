#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class CtlSession;
struct CtlOptions;

// An option of one command (live's "--count N"). It may stand anywhere on the command line; the
// parser hands it to the command behind the positional arguments as "--name" or "--name VALUE".
struct CtlCommandOption
{
    QString name;      // without the dashes
    QString valueName; // "N", "FILE"; empty for a switch
    QString help;
};

// One command of tq5000ctl. run() gets a session whose line is open and whose instrument has
// confirmed its model (unless needsConnection is false), and returns the exit status. check(),
// when given, looks at the arguments before any port is opened and returns a one-line usage error
// ("" when they are fine), so that a mistyped argument never waits for the instrument.
struct CtlCommand
{
    QString name;
    QString synopsis; // "ARGS  one line of help", or only the help when it takes no arguments
    int (*run)(CtlSession &session);
    bool needsConnection = true;
    QString (*check)(const QStringList &args) = nullptr;
    QList<CtlCommandOption> options = {};
    // When given, checks after check() and still before any port is opened what needs no
    // instrument: the files the command reads (whole, as it will read them) and the files it
    // writes. Prints one line per problem; false ends the run with exit 2.
    bool (*checkFiles)(const CtlOptions &options) = nullptr;
    // A command that opens no line at all (decode, fleet): run instead of run(), before any session.
    int (*runWithoutLine)(const CtlOptions &options) = nullptr;
};

// Every command, in the order the usage text lists them.
const QList<CtlCommand> &CtlCommands();
const CtlCommand *FindCtlCommand(const QString &name);

// Writes the result of a command: the JSON document with --json, else the text.
void CtlPrint(const CtlSession &session, const QString &text, const class QJsonObject &json);
void CtlPrint(const CtlOptions &options, const QString &text, const class QJsonObject &json);

// The commands, one function each (grouped in Cmd*.cpp files).
int CmdStatus(CtlSession &session);
int CmdAlarm(CtlSession &session);
int CmdRead(CtlSession &session);
// Service commands (CmdMaintenance.cpp, CmdDump.cpp, CmdCalibration.cpp).
int CmdClock(CtlSession &session);
int CmdPump(CtlSession &session);
int CmdCheckData(CtlSession &session);
int CmdClearData(CtlSession &session);
int CmdClearPowerLog(CtlSession &session);
int CmdDefaults(CtlSession &session);
int CmdPowerOff(CtlSession &session);
int CmdDumpFlash(CtlSession &session);
int CmdDumpList(CtlSession &session);
int CmdZero(CtlSession &session);
int CmdSpan(CtlSession &session);
int CmdLive(CtlSession &session);
int CmdCalibrationReport(CtlSession &session);
int CmdWrite(CtlSession &session);
// Settings files (CmdFiles.cpp); they wait for the instrument themselves, after checking their input.
int CmdExport(CtlSession &session);
int CmdImport(CtlSession &session);
int CmdGetSave(CtlSession &session);
int CmdStations(CtlSession &session);
// The serial log read back (CmdDecode.cpp); opens no line.
int CmdDecode(const CtlOptions &options);
// The fleet record's views (CmdFleet.cpp); open no line.
int CmdFleet(const CtlOptions &options);
// CmdFleetFiles.cpp: "fleet certificate|export|import|diff".
int CmdFleetCertificate(const CtlOptions &options);
int CmdFleetExport(const CtlOptions &options);
int CmdFleetImport(const CtlOptions &options);
int CmdFleetDiff(const CtlOptions &options);
// The certificate of `serial`'s calibration session of `day` (default: the latest) from the fleet
// record, as PDF at `path`; `lot`: the span gas cylinder lot ("" for none).
int CtlWriteCertificate(const CtlOptions &options, const QString &serial, std::optional<QDate> day,
                        const QString &path, const QString &lot);

// Shared by the file commands: why `path` cannot be written as a whole file, naming it ("" when it
// can; see OutputFile),
// and a full read of the instrument into `model` that names the command it failed at.
QString CtlUnwritable(const QString &path);
bool CtlReadInstrument(CtlSession &session, class clsInstrument &model);
// Waits for the connect sequence, then CtlReadInstrument(); the exit status (ExitDone when read).
int CtlConnectAndRead(CtlSession &session, clsInstrument &model);
// Writes the groups whose change flags `model` raises, then reads the instrument into `check` for
// the caller to compare; false, with the failure said, when the write or the read-back failed.
bool CtlWriteAndReadBack(CtlSession &session, clsInstrument &model, clsInstrument &check,
                         const QString &what);

// Argument checks run before the port is opened (next to their commands in the Cmd*.cpp files).
QString CheckNoArguments(const QStringList &args);
QString CheckAlarm(const QStringList &args);
QString CheckPump(const QStringList &args);
QString CheckDumpFlash(const QStringList &args);
QString CheckDumpList(const QStringList &args);
QString CheckSpan(const QStringList &args);
QString CheckLive(const QStringList &args);
QString CheckWrite(const QStringList &args);
QString CheckExport(const QStringList &args);
QString CheckImport(const QStringList &args);
QString CheckGetSave(const QStringList &args);
QString CheckStations(const QStringList &args);
QString CheckCalibrationReport(const QStringList &args);

// File checks run before the port is opened (see CtlCommand::checkFiles).
bool CheckFilesDump(const CtlOptions &options);
bool CheckFilesCalibration(const CtlOptions &options);
bool CheckFilesCalibrationReport(const CtlOptions &options);
bool CheckFilesWrite(const CtlOptions &options);
bool CheckFilesExport(const CtlOptions &options);
bool CheckFilesImport(const CtlOptions &options);
bool CheckFilesStations(const CtlOptions &options);
bool CheckFilesGetSave(const CtlOptions &options);
QString CheckDecode(const QStringList &args);
QString CheckFleet(const QStringList &args);
