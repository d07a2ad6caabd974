#pragma once

#include <QList>
#include <QString>

class CtlSession;

// One command of tq5000ctl. run() gets a session whose line is open and whose instrument has
// confirmed its model (unless needsConnection is false), and returns the exit status.
struct CtlCommand
{
    QString name;
    QString synopsis; // arguments and one line of help, for the usage text
    int (*run)(CtlSession &session);
    bool needsConnection = true;
};

// Every command, in the order the usage text lists them.
const QList<CtlCommand> &CtlCommands();
const CtlCommand *FindCtlCommand(const QString &name);

// Writes the result of a command: the JSON document with --json, else the text.
void CtlPrint(const CtlSession &session, const QString &text, const class QJsonObject &json);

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
