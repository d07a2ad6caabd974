/*
 * Drives the simulator through each of its endpoints and checks that an RC,R, command comes back
 * as the expected TQ-5000 answer. The endpoints are the in-process SimTransport, a SimTcpEndpoint
 * on a local port, and the TQ_SIM_EXE executable started with --pty. The transport test also pins
 * event order: commEvent is only seen once control returns to the event loop, and unplugging
 * reports Cts then Dsr before the line closes. After that, open fails until replug. The executable
 * tests check the device path it prints, a SIGTERM shutdown that still writes the statistics file,
 * --unplug-after showing up as a serial-port error, and exit code 2 for a bad option.
 */
#include "SimInstrument.h"
#include "SimTcpEndpoint.h"
#include "SimTransport.h"
#include "simwire.h"

#include <QProcess>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace simwire;

namespace {

// Both frames carry checksums worked out by hand in simwire rather than by the simulator's codec,
// so a checksum slip on either side shows up here.
const QByteArray kRc = wire("RC,R,", "FB");
const QByteArray kRcAnswer = wire("RC,R,TQ-5000", "64");

// Reads from `device` until `want` bytes have come or two seconds have passed.
QByteArray readSome(QIODevice &device, int want)
{
    // Bytes already waiting are taken first. The loop then polls every 50 ms as well as on
    // readyRead, and after two seconds it may return fewer than want bytes, which the callers'
    // comparisons report as a mismatch.
    QByteArray got = device.readAll();
    QSignalSpy spy(&device, &QIODevice::readyRead);
    QElapsedTimer t;
    t.start();
    while (got.size() < want && t.elapsed() < 2000) {
        spy.wait(50);
        got += device.readAll();
    }
    return got;
}

} // namespace

class tst_simendpoints : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void inProcessTransport()
    {
        SimTransport transport;
        QSignalSpy events(&transport, &Transport::commEvent);
        // write on a transport that was never opened returns false.
        QVERIFY(!transport.write(kRc)); // closed
        QVERIFY(transport.open());
        QCOMPARE(events.size(), 0); // events come from the event loop, never from inside a call
        // The first event after open is Cts, and both modem lines then read as set.
        QVERIFY(events.wait(1000));
        QCOMPARE(events.takeFirst().at(0).value<CommEvent>(), CommEvent::Cts);
        QVERIFY(transport.cts() && transport.dsr());

        QVERIFY(transport.write(kRc));
        QCOMPARE(events.size(), 0);
        QByteArray got;
        // The answer may come in several Data events, so reading goes on until all its bytes are
        // in or a second passes with no event.
        while (got.size() < kRcAnswer.size() && events.wait(1000))
            got += transport.readAll();
        QCOMPARE(got, kRcAnswer);
        QCOMPARE(events.constLast().at(0).value<CommEvent>(), CommEvent::Data);

        // Unplugging reports both modem lines off while the line still counts as open (so the
        // host handles the change), then closes it.
        events.clear();
        transport.instrument()->unplug();
        QVERIFY(!transport.cts() && !transport.dsr());
        // QTRY_COMPARE runs the event loop, which is where both line events are delivered; by then
        // the transport reports itself closed.
        QTRY_COMPARE(events.size(), 2);
        QVERIFY(!transport.isOpen());
        QCOMPARE(events.at(0).at(0).value<CommEvent>(), CommEvent::Cts);
        QCOMPARE(events.at(1).at(0).value<CommEvent>(), CommEvent::Dsr);
        QVERIFY(!transport.cts() && !transport.dsr());
        // Opening fails while the instrument stays unplugged and succeeds again after replug.
        QVERIFY(!transport.open());
        transport.instrument()->replug();
        QVERIFY(transport.open());
    }

    void tcpEndpoint()
    {
        SimInstrument sim;
        SimTcpEndpoint endpoint(&sim);
        // Port 0 lets the system pick a free port, which is read back through port().
        QVERIFY(endpoint.listen(0));
        QTcpSocket socket;
        QSignalSpy connected(&socket, &QTcpSocket::connected);
        socket.connectToHost(QHostAddress::LocalHost, endpoint.port());
        QVERIFY(connected.wait(2000));
        socket.write(kRc);
        QCOMPARE(readSome(socket, kRcAnswer.size()), kRcAnswer);

        QSignalSpy gone(&socket, &QTcpSocket::disconnected);
        // Unplugging the instrument is expected to drop the TCP connection from the endpoint's
        // side.
        sim.unplug();
        QVERIFY(gone.wait(2000));
    }

    void ptyExecutable()
    {
        QTemporaryDir dir;
        const QString stats = dir.filePath(QStringLiteral("stats.csv"));
        QProcess sim;
        QSignalSpy out(&sim, &QProcess::readyReadStandardOutput);
        // TQ_SIM_EXE is the executable's path given by the build; --stats names the CSV checked
        // after shutdown.
        sim.start(QStringLiteral(TQ_SIM_EXE), {QStringLiteral("--pty"), QStringLiteral("--stats"), stats});
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        // The first line on standard output is the device path to open, and it must lie under
        // /dev/.
        const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
        QVERIFY2(path.startsWith(QLatin1String("/dev/")), qPrintable(path));

        QSerialPort port(path);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        port.write(kRc);
        QCOMPARE(readSome(port, kRcAnswer.size()), kRcAnswer);
        port.close();

        // SIGTERM ends it cleanly, with the statistics written.
        QSignalSpy finished(&sim, &QProcess::finished);
        sim.terminate();
        QVERIFY(finished.wait(5000));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        QFile f(stats);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The row for the single RC,R, exchange starts on a new line with sequence number 1 and
        // the quoted command.
        QVERIFY(f.readAll().contains("\n1,\"RC,R,\","));
    }

    void ptyUnplugLooksLikeAVanishedPort()
    {
        QProcess sim;
        // With --unplug-after 1 the single RC,R, exchange is still answered in full, and the port
        // then reports an error as a removed device would.
        sim.start(QStringLiteral(TQ_SIM_EXE),
                  {QStringLiteral("--pty"), QStringLiteral("--unplug-after"), QStringLiteral("1")});
        QTRY_VERIFY_WITH_TIMEOUT(sim.canReadLine(), 5000);
        QSerialPort port(QString::fromLocal8Bit(sim.readLine()).trimmed());
        QVERIFY(port.open(QIODevice::ReadWrite));
        QSignalSpy errors(&port, &QSerialPort::errorOccurred);
        port.write(kRc);
        QCOMPARE(readSome(port, kRcAnswer.size()), kRcAnswer);
        QTRY_VERIFY_WITH_TIMEOUT(port.error() != QSerialPort::NoError, 3000);
        port.close();
        sim.terminate();
        QVERIFY(sim.waitForFinished(5000));
    }

    void badUsage()
    {
        QProcess sim;
        // A non-numeric --baud value makes the executable exit with code 2 and name the option on
        // standard error.
        sim.start(QStringLiteral(TQ_SIM_EXE), {QStringLiteral("--baud"), QStringLiteral("fast")});
        QVERIFY(sim.waitForFinished(5000));
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(sim.readAllStandardError().contains("--baud"));
    }
};

QTEST_GUILESS_MAIN(tst_simendpoints)
#include "tst_simendpoints.moc"
