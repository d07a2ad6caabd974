#pragma once

#include <QList>
#include <QString>

// Finds the USB IrDA converter: a USB serial converter with vendor id 0x10C4 and product id 0xEA60.
// The choice is kept apart from the port enumeration so it can be checked with any list of ports.
class UsbSerialFinder
{
public:
    static constexpr quint16 VendorId = 0x10C4;
    static constexpr quint16 ProductId = 0xEA60;

    // One serial port as the system lists it.
    struct Port
    {
        QString portName;       // "COM7", "ttyUSB0"
        QString systemLocation; // what to open: "COM7" or "\\.\COM7", "/dev/ttyUSB0"
        bool hasIds = false;    // false where the system gives no USB ids (no udev database)
        quint16 vendorId = 0;
        quint16 productId = 0;
    };

    struct Choice
    {
        int count = 0;      // converters found
        qint16 commNum = 0; // non-zero exactly when one converter was found
        QString device;     // its system location; empty unless one was found
        bool tooMany() const { return count >= 2; }
    };

    // Ports of this machine (QSerialPortInfo). Pseudo-terminals are never listed.
    static QList<Port> availablePorts();

    // Picks the converter among `ports`: none → 0; one → its number; two or more → 0 (the caller
    // tells the user, as it cannot know which one is meant).
    static Choice choose(const QList<Port> &ports);

    // The number that stands for a port name: "COM7" → 7 (Windows). Names without "COM" and a
    // positive number (Linux "ttyUSB0", "ttyACM3") carry their device in Choice::device and get
    // their trailing digits + 1, so "ttyUSB0" → 1 and the value is never 0; 1 when there are no
    // trailing digits or they do not fit.
    static qint16 portNumber(const QString &portName);
};

// Looks for the converter among `ports`, stores the result in IrCommNum and IrCommDevice and
// returns it. The caller shows text 20014 titled 20015 when Choice::tooMany() (this library has no
// windows). The overload without ports enumerates the machine's ports.
UsbSerialFinder::Choice FindUsbSerialPort(const QList<UsbSerialFinder::Port> &ports);
UsbSerialFinder::Choice FindUsbSerialPort();
