/*
 * Turns a port that would not open into advice: a device file the user cannot both read and write
 * gets the group remedy, and anything else keeps the transport's reason or a generic line.
 */
#include "link/PortDiagnosis.h"

#include <QFileInfo>

bool PortDiagnosis::accessDenied(const QString &device)
{
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return false; // COM ports have no device file whose rights could be read
#else
    if (device.isEmpty())
        return false;
    // A bare name such as "ttyUSB0" is looked up as "/dev/ttyUSB0"; a file that does not exist
    // counts as not denied.
    const QFileInfo file(device.startsWith(u'/') ? device : QStringLiteral("/dev/") + device);
    return file.exists() && !(file.isReadable() && file.isWritable());
#endif
}

QString PortDiagnosis::advice(const QString &device, const QString &portError)
{
    if (accessDenied(device)) {
        return QStringLiteral("Permission denied on %1: add your user to the group that owns it "
                              "(usually dialout: sudo usermod -aG dialout $USER) and log in again.")
            .arg(device);
    }
    return portError.isEmpty() ? QStringLiteral("The port could not be opened.") : portError;
}
