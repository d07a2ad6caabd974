/*
 * Tests how the IrDA converter is picked from a list of serial ports and how a port name maps to a
 * number. FindUsbSerialPort counts ports with IDs matching the converter's vendor and product. It
 * chooses one only when exactly one matches, and writes that port's number and device both into
 * its Choice and into the globals IrCommNum and IrCommDevice. A result of zero matches, or of two
 * or more, leaves number 0 and an empty device.
 */
#include "app/AppGlobals.h"
#include "app/UsbSerialFinder.h"

#include <QtTest>

using Port = UsbSerialFinder::Port;

namespace {

// Builds a port the tests treat as the converter: IDs present, with the vendor and product pair
// the choice looks for.
Port converter(const QString &name, const QString &location)
{
    return Port{name, location, true, 0x10C4, 0xEA60};
}

} // namespace

// The choice of the USB IrDA converter among the listed serial ports.
class tst_usbserialfinder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void choose_data()
    {
        QTest::addColumn<QList<Port>>("ports");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("commNum");
        QTest::addColumn<QString>("device");

        // Each of these differs from a converter in one way: the vendor, the product, or having no
        // IDs at all.
        const Port otherVendor{"ttyUSB1", "/dev/ttyUSB1", true, 0x0403, 0xEA60};
        const Port otherProduct{"COM4", "COM4", true, 0x10C4, 0xEA61};
        const Port noIds{"ttyS0", "/dev/ttyS0", false, 0, 0};

        QTest::newRow("no ports") << QList<Port>{} << 0 << 0 << "";
        QTest::newRow("only other devices") << QList<Port>{otherVendor, otherProduct, noIds} << 0 << 0 << "";
        QTest::newRow("COM7") << QList<Port>{otherProduct, converter("COM7", "\\\\.\\COM7")} << 1 << 7
                              << "\\\\.\\COM7";
        // With an empty location, the device falls back to the port name.
        QTest::newRow("COM12") << QList<Port>{converter("COM12", "")} << 1 << 12 << "COM12";
        QTest::newRow("ttyUSB0") << QList<Port>{noIds, converter("ttyUSB0", "/dev/ttyUSB0")} << 1 << 1
                                 << "/dev/ttyUSB0";
        // ttyUSB numbers are shifted up by one, so ttyUSB0 gives 1 and ttyUSB9 gives 10, keeping 0
        // for "none chosen".
        QTest::newRow("ttyUSB9") << QList<Port>{converter("ttyUSB9", "/dev/ttyUSB9")} << 1 << 10
                                 << "/dev/ttyUSB9";
        // Two matches are too many, so nothing is chosen even though each port alone would
        // qualify.
        QTest::newRow("two converters")
            << QList<Port>{converter("COM3", "COM3"), otherVendor, converter("COM7", "COM7")} << 2 << 0 << "";
        QTest::newRow("three converters")
            << QList<Port>{converter("ttyUSB0", "/dev/ttyUSB0"), converter("ttyUSB1", "/dev/ttyUSB1"),
                           converter("ttyUSB2", "/dev/ttyUSB2")}
            << 3 << 0 << "";
    }
    void choose()
    {
        QFETCH(QList<Port>, ports);
        QFETCH(int, count);
        QFETCH(int, commNum);
        QFETCH(QString, device);

        // Stale values in the globals show that the choice overwrites them even when no port is
        // found.
        IrCommNum = 99;
        IrCommDevice = "stale";
        const UsbSerialFinder::Choice c = FindUsbSerialPort(ports);
        QCOMPARE(c.count, count);
        QCOMPARE(c.tooMany(), count >= 2);
        QCOMPARE(int(c.commNum), commNum);
        QCOMPARE(c.device, device);
        QCOMPARE(int(IrCommNum), commNum);
        QCOMPARE(IrCommDevice, device);
    }

    // The number is never 0 for a found port, so "found" and "not found" never mix up.
    void portNumber_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("COM1") << "COM1" << 1;
        QTest::newRow("com255") << "com255" << 255;
        // COM0, a name without trailing digits, and an out-of-range number such as 99999 all fall
        // back to 1, while ttyACM3 is shifted up to 4.
        QTest::newRow("COM0") << "COM0" << 1;
        QTest::newRow("ttyACM3") << "ttyACM3" << 4;
        QTest::newRow("cu.usbserial") << "cu.usbserial" << 1;
        QTest::newRow("ttyUSB99999") << "ttyUSB99999" << 1;
    }
    void portNumber()
    {
        QFETCH(QString, name);
        QTEST(int(UsbSerialFinder::portNumber(name)), "number");
    }
};

QTEST_GUILESS_MAIN(tst_usbserialfinder)
#include "tst_usbserialfinder.moc"
