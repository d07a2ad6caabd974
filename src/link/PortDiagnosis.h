#pragma once

#include <QString>

// Turns a port that could not be opened into one line a technician can act on: a device file the
// user may not open is named as such, with the usual remedy on Linux; otherwise the transport's
// own reason stands.
class PortDiagnosis
{
public:
    // `device` is the serial device ("/dev/ttyUSB0", "COM7") or empty for other transports;
    // `portError` the transport's one-line reason.
    static QString advice(const QString &device, const QString &portError);
    // True when the current user may not read and write `device` (a Linux device file owned by a
    // group such as dialout); false when it cannot be told or access is fine.
    static bool accessDenied(const QString &device);
};
