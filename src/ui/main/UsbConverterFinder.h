#pragma once

#include "app/UsbSerialFinder.h"

class QWidget;

// FindUsbSerialPort for the windows: finds the USB IrDA converter, stores IrCommNum and
// IrCommDevice, and when more than one converter is plugged in tells the user once (text 20014,
// title 20015, critical icon) and leaves the port at 0. Returns IrCommNum.
// The overload with `ports` takes the list instead of asking the system (tests).
qint16 FindUsbSerialPortWithMessage(QWidget *parent = nullptr);
qint16 FindUsbSerialPortWithMessage(const QList<UsbSerialFinder::Port> &ports, QWidget *parent = nullptr);
