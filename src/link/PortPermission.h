#pragma once

#include <QString>

// The one-line reason for a serial port that QSerialPort refused with PermissionError. That error
// stands both for a port held by another program (lock file, exclusive mode) and for a device file
// the user may not open; only the second is mended by the user, by joining the group that owns the
// device (on Debian "dialout"), so the text names the group and the command.
//
// `devicePath`: the device file ("/dev/ttyUSB0"); empty where ports have none (Windows COM ports).
QString PortPermissionText(const QString &portName, const QString &devicePath);

// The same from the facts: `accessDenied` when the device file exists and the user may not read
// and write it; `group` owns the device (empty: "dialout" is named).
QString PortPermissionText(const QString &portName, bool accessDenied, const QString &group);
