/*
 * Runs the link against a pseudo-terminal whose master side is played by PtyInstrument, and checks
 * the text given when a port cannot be opened. PtyInstrument reads what the link writes on the
 * slave side, cuts it into frames at each EOT byte, records each frame's text and answers the two
 * probe requests from the event loop, so the link's connect sequence runs over a real terminal
 * device. The unplug test then closes the master in the middle of a wait and checks that the link
 * fails once and goes quiet. The remaining tests cover a port opened twice, the group advice from
 * PortPermissionText and a device file that does not exist.
 */
#include "app/TimeSource.h"
#include "link/LinkGlobals.h"
#include "link/PortPermission.h"
#include "link/Transport.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"
#include "protocol/Frame.h"
#include "support/PtyPair.h"

#include <QSocketNotifier>
#include <QtTest>

#include <ctime>

namespace {

// Wraps the text in a whole frame and gives its Latin-1 bytes, the form written to the master
// side.
QByteArray answer(const QString &text)
{
    return Frame::build(text).toLatin1();
}

// Plays the instrument on the master side of a pseudo-terminal: answers "RC,R," and "AF,R,".
class PtyInstrument : public QObject
{
public:
    // The notifier watches the master descriptor for reads, so answers are sent from the event
    // loop while the link waits on the slave side.
    explicit PtyInstrument(PtyPair &pty) : m_pty(pty), m_notifier(pty.masterFd(), QSocketNotifier::Read)
    {
        connect(&m_notifier, &QSocketNotifier::activated, this, [this] { onReadable(); });
    }

    // Stops answering and closes the master: the slave side fails like an unplugged adapter.
    void unplug()
    {
        // The notifier is disabled before the master closes, so it cannot fire on a descriptor
        // that is gone.
        m_notifier.setEnabled(false);
        m_pty.closeMaster();
    }

    // Text of each frame read from the link, in arrival order; the tests compare it with the
    // expected probe sequence.
    QStringList received;

private:
    void onReadable()
    {
        // Bytes pile up across reads, so a frame split between two reads is handled once its EOT
        // arrives, and several frames in one read are each taken by the loop.
        m_buffer += m_pty.readMaster();
        qsizetype end;
        while ((end = m_buffer.indexOf('\x04')) >= 0) {
            const QString frame = QString::fromLatin1(m_buffer.left(end + 1));
            m_buffer.remove(0, end + 1);
            // Drops five characters in front and four behind: for [STX]0001RC,R,[ETX]FB[EOT], 14
            // bytes, mid(5, 14 - 9) gives RC,R,.
            const QString text = frame.mid(5, frame.size() - 9);
            received << text;
            // Only the two probe requests are answered; any other frame, such as VP,R, in the
            // unplug test, is recorded and left without an answer.
            if (text == u"RC,R,")
                m_pty.writeMaster(answer(QStringLiteral("RC,R,TQ-5000")));
            else if (text == u"AF,R,")
                m_pty.writeMaster(answer(QStringLiteral("AF,R,0")));
        }
    }

    PtyPair &m_pty;
    QSocketNotifier m_notifier;
    QByteArray m_buffer;
};

} // namespace

// The serial transport on a real (pseudo) terminal.
class tst_serialtransport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // initTestCase runs once before the test functions, so this scale holds for every link built
    // in this file.
    void initTestCase() { TimeSource::setScale(0.05); }

    void connectsThenSurvivesUnplugMidWait()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        PtyInstrument instrument(pty);

        QTemporaryDir dir;
        clsInstrument model;
        uclKdif link;
        link.setLogDirectory(dir.path());
        link.setInstrument(&model);
        link.setRetry(3);
        link.setTimeout(100); // a wait ended by the unplug, not by time-outs
        link.setSerialComm(true);
        link.setCommDevice(pty.slavePath());
        link.setRTSEnable(true);
        link.setDTREnable(true);
        link.setHandshaking(2);
        link.setSettings(QStringLiteral("921600,n,8,1"));
        // The spies are attached before the port opens, so the first OnConnect and every LinkLost
        // are caught.
        QSignalSpy connected(&link, &uclKdif::OnConnect);
        QSignalSpy lost(&link, &uclKdif::LinkLost);

        // Pseudo-terminals have no modem lines: they count as on, so probing starts.
        link.setPortOpen(true);
        QVERIFY2(link.PortOpen(), qPrintable(link.PortError()));
        QVERIFY(connected.wait(10000));
        QTRY_COMPARE(link.Status(), uclKdif::XchgDone);
        QCOMPARE(instrument.received, (QStringList{QStringLiteral("RC,R,"), QStringLiteral("AF,R,")}));
        // The instrument answered AF,R,0, and that 0 is what the model reports after the connect.
        QCOMPARE(model.AlarmOnOff(), qint16(0));

        // The unplug is queued 50 ms ahead and runs from inside waitWhile's event loop, during the
        // wait for an answer to VP,R, that never comes.
        QTimer::singleShot(50, &instrument, [&instrument] { instrument.unplug(); });
        QElapsedTimer waited;
        waited.start();
        // The status is set first so waitWhile has XchgWaitRead to wait out; only the unplug or
        // the link's own time-outs can end it.
        link.setStatus(uclKdif::XchgWaitRead);
        link.DataSend(Frame::build(QStringLiteral("VP,R,")), true);
        link.waitWhile(uclKdif::XchgWaitRead);
        // The four-second bound is far above the 50 ms to the unplug, so passing shows the wait
        // did not run on indefinitely.
        QVERIFY(waited.elapsed() < 4000);
        QCOMPARE(link.Status(), uclKdif::XchgFailed);
        QCOMPARE(link.LinkStatus(), uclKdif::LinkDown);
        // LinkLost fires exactly once for the unplug.
        QCOMPARE(lost.size(), 1);
        QVERIFY(!link.PortOpen());

        // A dead port raises nothing more and costs no CPU.
        QSignalSpy events(link.activeTransport(), &Transport::commEvent);
        // std::clock counts this process's CPU time, so a notifier firing over and over on the
        // hung-up descriptor would show here even if no signal reached the spies.
        const std::clock_t cpuBefore = std::clock();
        QSignalSpy anything(&link, &uclKdif::StsTransmit);
        // No StsTransmit is expected; the spy's wait only lets the event loop run for 300 ms.
        QVERIFY(!anything.wait(300));
        const double cpuMs = double(std::clock() - cpuBefore) * 1000.0 / CLOCKS_PER_SEC;
        // cpuMs converts clock ticks to milliseconds, e.g. 15000 ticks at 1000000 per second give
        // 15 ms, well under the 150 ms allowed for a 300 ms idle wait.
        QVERIFY2(cpuMs < 150, qPrintable(QString::number(cpuMs)));
        QCOMPARE(events.size(), 0);
        // Still one LinkLost: the dead port raises no second loss.
        QCOMPARE(lost.size(), 1);
    }

    void portHeldByAnotherProgram()
    {
        PtyPair pty;
        QVERIFY(pty.isValid());
        QTemporaryDir dir;
        uclKdif first;
        uclKdif second;
        // Timers are off for both links, so no probing starts and only the open itself is tested.
        for (uclKdif *link : {&first, &second}) {
            link->setTimerEnabled(false);
            link->setLogDirectory(dir.path());
            link->setSerialComm(true);
            link->setCommDevice(pty.slavePath());
        }
        first.setPortOpen(true);
        QVERIFY(first.PortOpen());
        // The first link holds the slave open, so opening the same device again fails and
        // PortError gives the in-use text with the path.
        second.setPortOpen(true);
        QVERIFY(!second.PortOpen());
        QCOMPARE(
            second.PortError(),
            QStringLiteral("Port %1 is in use by another program or access is denied.").arg(pty.slavePath()));
    }

    // A refused open names the cure when the device file is the cause (join its group), and keeps
    // the plain text when the port may be held by another program.
    void permissionText_data()
    {
        QTest::addColumn<bool>("denied");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("expected");
        const QString held =
            QStringLiteral("Port /dev/ttyUSB0 is in use by another program or access is denied.");
        // When access is not denied the in-use text comes back whatever the group.
        QTest::newRow("held") << false << "dialout" << held;
        QTest::newRow("denied, dialout")
            << true << "dialout"
            << "Port /dev/ttyUSB0: permission denied. Join the \"dialout\" group (sudo usermod -aG dialout "
               "$USER) and log in again.";
        QTest::newRow("denied, uucp")
            << true << "uucp"
            << "Port /dev/ttyUSB0: permission denied. Join the \"uucp\" group (sudo "
               "usermod -aG uucp $USER) and log in again.";
        // An empty group falls back to dialout in the advice.
        QTest::newRow("denied, group unknown")
            << true << ""
            << "Port /dev/ttyUSB0: permission denied. Join the \"dialout\" group (sudo usermod -aG dialout "
               "$USER) and log in again.";
    }
    void permissionText()
    {
        QFETCH(bool, denied);
        QFETCH(QString, group);
        QTEST(PortPermissionText(QStringLiteral("/dev/ttyUSB0"), denied, group), "expected");
    }

    // The device file decides: one this user may open means the port is held elsewhere; one without
    // access (checked only when not root, who may open anything) gets the group advice.
    void permissionTextLooksAtTheDeviceFile()
    {
        QTemporaryDir dir;
        const QString device = dir.filePath(QStringLiteral("ttyFake"));
        QFile f(device);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // This overload looks at the given device file; a file this user may open, or an empty
        // path as for COM7, gives the in-use text.
        QVERIFY(PortPermissionText(QStringLiteral("ttyFake"), device).contains(QStringLiteral("in use")));
        QVERIFY(PortPermissionText(QStringLiteral("COM7"), QString()).contains(QStringLiteral("in use")));
        // Owner-read only takes away write access; root can still write, so the denied case is
        // skipped for root.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
        if (QFileInfo(device).isWritable())
            QSKIP("this user may write any file (root): no access-denied case here");
        QVERIFY(
            PortPermissionText(QStringLiteral("ttyFake"), device).contains(QStringLiteral("usermod -aG")));
    }

    void missingDeviceIsReportedInOneLine()
    {
        QTemporaryDir dir;
        uclKdif link;
        link.setLogDirectory(dir.path());
        link.setCommDevice(dir.filePath(QStringLiteral("ttyNone")));
        link.setPortOpen(true);
        QVERIFY(!link.PortOpen());
        QVERIFY(link.PortError().contains(QStringLiteral("ttyNone")));
        // The error names the device and holds no line break, so it reads as a single line.
        QVERIFY(!link.PortError().contains(u'\n'));
    }
};

QTEST_GUILESS_MAIN(tst_serialtransport)
#include "tst_serialtransport.moc"
