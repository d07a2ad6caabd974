/*
 * Wraps FindUsbSerialPort for the windows: a choice with too many converters raises a critical
 * message box, and the choice's port number is returned either way; the short overload lists the
 * system's ports itself.
 */
#include "ui/main/UsbConverterFinder.h"

#include "app/Messages.h"
#include "ui/MessageBoxes.h"

qint16 FindUsbSerialPortWithMessage(const QList<UsbSerialFinder::Port> &ports, QWidget *parent)
{
    const UsbSerialFinder::Choice choice = FindUsbSerialPort(ports);
    if (choice.tooMany())
        MessageBoxes::critical(LoadMessage(Msg::SeveralUsbConverters), LoadMessage(Msg::ModuleFinderError),
                               parent);
    return choice.commNum;
}

qint16 FindUsbSerialPortWithMessage(QWidget *parent)
{
    return FindUsbSerialPortWithMessage(UsbSerialFinder::availablePorts(), parent);
}
