/*
 * Builds the text for a refused serial port, either from a device file's access rights and owning
 * group or from those facts given directly.
 */
#include "link/PortPermission.h"

#include <QFileInfo>

QString PortPermissionText(const QString &portName, const QString &devicePath)
{
    // With no device file to check, the port is treated as held by another program.
    if (devicePath.isEmpty())
        return PortPermissionText(portName, false, {});
    const QFileInfo device(devicePath);
    // isReadable()/isWritable() ask the system for this user's access, groups included.
    const bool denied = device.exists() && !(device.isReadable() && device.isWritable());
    return PortPermissionText(portName, denied, device.group());
}

QString PortPermissionText(const QString &portName, bool accessDenied, const QString &group)
{
    if (!accessDenied)
        return QStringLiteral("Port %1 is in use by another program or access is denied.").arg(portName);
    // A device owned by "root", or whose group is unknown, gets "dialout" named instead.
    const QString g = group.isEmpty() || group == QLatin1String("root") ? QStringLiteral("dialout") : group;
    return QStringLiteral("Port %1: permission denied. Join the \"%2\" group (sudo usermod -aG %2 $USER) "
                          "and log in again.")
        .arg(portName, g);
}
