#pragma once

#include "app/StartOptions.h"

#include <QFont>
#include <QString>

// Application-wide state, set by start-up and read by every part of the program. Everything runs
// on the one user-interface thread, so these are plain variables.

// Folder of the configuration file, the serial log and the model data file: the current directory
// at start, or --dir. Join names onto it with StartDirectoryFile(), never by hand.
extern QString StartDirectory;

// Maintenance commands of the main window are shown ("-DEBUG" on the command line).
extern bool DebugMode;

// The factory-only option command is shown ("-SEIZO" on the command line).
extern bool FactoryMode;

// The password the password dialog compares against; the configuration file may replace it.
extern QString AppPassword;

// Set once the password dialog accepted the input; its close query then lets it go without asking.
extern bool PasswordAccepted;

// Serial settings text handed to the link: "baud,parity,data bits,stop bits".
extern QString CommSettings;

// Non-zero when the USB IrDA converter was found (see FindUsbSerialPort): the COM port number on
// Windows, a derived non-zero number elsewhere. The device to open is IrCommDevice.
extern qint16 IrCommNum;

// Device name of the found converter (/dev/ttyUSB0, COM7); empty when none was found.
extern QString IrCommDevice;

// The command that is running; the progress window takes its texts from it, and the write commands
// run without questions while the calibration window drives them. The numbers are the program's own
// from the start.
enum class RunningCommand : qint32 {
    Idle = 0,
    Transfer = 1,   // a download, dump or upload of the main window (its progress window has Cancel)
    Upload = 2,     // an upload whose progress window has no Cancel
    ZeroUpload = 3, // the calibration window's zero
    SpanUpload = 4, // the calibration window's span
    Download = 5,   // a download driven by the calibration window
    MemoryCheck = 6,
};
extern RunningCommand CommandState;

// The GUI's parsed command line (transport options, --dir, the two switches).
extern StartOptions AppStartOptions;

// The shared font copied onto every control of every form. Created on first use as the default
// font at 9 points; the configuration file may change it.
QFont &AppFont();

// Puts every value above back to its start-up value (the font is created again on next use).
// Start-up calls it once; tests call it between cases.
void ResetAppGlobals();

// Applies a parsed command line: the two mode flags, the start options and StartDirectory (--dir
// made absolute, else the current directory).
void ApplyStartOptions(const StartOptions &options);

// `fileName` inside StartDirectory.
QString StartDirectoryFile(const QString &fileName);
