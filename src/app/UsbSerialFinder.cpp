/*
 * Turns the system's serial port list into plain Port records and picks the one converter that
 * matches the fixed ids. The result is published in the IrCommNum and IrCommDevice globals. The
 * choice works on any list, including one built by hand.
 */
#include "app/UsbSerialFinder.h"

#include "app/AppGlobals.h"

#include <QSerialPortInfo>

QList<UsbSerialFinder::Port> UsbSerialFinder::availablePorts()
{
    QList<Port> ports;
    const QList<QSerialPortInfo> infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        Port p;
        p.portName = info.portName();
        p.systemLocation = info.systemLocation();
        // The id fields are copied even when hasIds is false; choose() uses them only when it is
        // true.
        p.hasIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        p.vendorId = info.vendorIdentifier();
        p.productId = info.productIdentifier();
        ports.append(p);
    }
    return ports;
}

UsbSerialFinder::Choice UsbSerialFinder::choose(const QList<Port> &ports)
{
    Choice choice;
    const Port *found = nullptr;
    for (const Port &p : ports) {
        if (p.hasIds && p.vendorId == VendorId && p.productId == ProductId) {
            ++choice.count;
            // found keeps the last match and is read only when exactly one port matched.
            found = &p;
        }
    }
    if (choice.count == 1) {
        choice.commNum = portNumber(found->portName);
        // Falls back to the port name when the system gives no location.
        choice.device = found->systemLocation.isEmpty() ? found->portName : found->systemLocation;
    }
    return choice;
}

qint16 UsbSerialFinder::portNumber(const QString &portName)
{
    bool ok = false;
    // Example: "COM7" gives 7; "COM0" fails the n > 0 test and goes on to the trailing-digit rule,
    // giving 1.
    if (portName.startsWith(QLatin1String("COM"), Qt::CaseInsensitive)) {
        const uint n = portName.mid(3).toUInt(&ok);
        if (ok && n > 0 && n <= 32767)
            return static_cast<qint16>(n);
    }
    qsizetype start = portName.size();
    while (start > 0 && portName.at(start - 1).isDigit())
        --start;
    const uint digits = portName.mid(start).toUInt(&ok);
    // Example: "ttyACM3" gives 4; "ttyS" has no digits, so toUInt fails and the result is 1.
    // Digits below 32767 keep digits + 1 within qint16.
    if (ok && digits < 32767)
        return static_cast<qint16>(digits + 1);
    return 1;
}

UsbSerialFinder::Choice FindUsbSerialPort(const QList<UsbSerialFinder::Port> &ports)
{
    UsbSerialFinder::Choice choice = UsbSerialFinder::choose(ports);
    // Written on every call, so finding no converter, or several, resets the globals to 0 and
    // empty.
    IrCommNum = choice.commNum;
    IrCommDevice = choice.device;
    return choice;
}

UsbSerialFinder::Choice FindUsbSerialPort()
{
    return FindUsbSerialPort(UsbSerialFinder::availablePorts());
}
