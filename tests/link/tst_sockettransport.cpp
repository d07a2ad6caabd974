/*
 * Runs the link over a TCP socket against a QTcpServer on the loopback address. One test lets the
 * accepted peer answer the two probe requests and then drops the connection; the other connects to
 * a port nobody listens on. Failures reach the test as the first argument of IrDAError, and both
 * tests also read the link's log file through logOf to check what it wrote.
 */
#include "app/TimeSource.h"
#include "link/SerialLog.h"
#include "link/Transport.h"
#include "link/uclKdif.h"
#include "protocol/Frame.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

// The socket transport (in place of an IrDA adapter) against a local TCP server.
class tst_sockettransport : public QObject
{
    Q_OBJECT

    static QString logOf(const QTemporaryDir &dir)
    {
        // A missing or unreadable log gives an empty string, so the contains checks on it fail
        // instead of crashing.
        QFile f(SerialLog::filePath(dir.path()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }

    // Connected → 1020 → LinkUp and probing; data → decoded; reset by the peer → 1021 (10054).
    void establishedLinkCarriesFrames()
    {
        QTcpServer server;
        // Port 0 lets the system pick a free port, which serverPort then reads back for the
        // endpoint.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        QTemporaryDir dir;
        uclKdif link;
        link.setLogDirectory(dir.path());
        link.setRetry(3);
        link.setTimeout(2);
        link.setSocketEndpoint(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        // Setting an endpoint is enough to make the socket transport the active one.
        QCOMPARE(link.activeTransport()->kind(), Transport::Socket);
        QSignalSpy accepted(&server, &QTcpServer::newConnection);
        QSignalSpy connected(&link, &uclKdif::OnConnect);
        QSignalSpy errors(&link, &uclKdif::IrDAError);

        link.setPortOpen(true);
        QVERIFY(link.PortOpen());
        QVERIFY(accepted.wait(5000));
        QTcpSocket *peer = server.nextPendingConnection();
        // The peer answers from the event loop: the link waits for the nested "AF,R," inside the
        // model answer's handling.
        QStringList received;
        // One read may carry several frames; splitting at EOT leaves an empty piece after the last
        // one, which is skipped.
        connect(peer, &QTcpSocket::readyRead, this, [peer, &received] {
            const QByteArray bytes = peer->readAll();
            for (const QByteArray &frame : bytes.split('\x04')) {
                if (frame.isEmpty())
                    continue;
                // split has already removed the EOT, so eight characters come off around the text,
                // one fewer than for a frame that still has it.
                const QString text = QString::fromLatin1(frame.mid(5, frame.size() - 8));
                received << text;
                if (text == u"RC,R,")
                    peer->write(Frame::build(QStringLiteral("RC,R,TQ-5000")).toLatin1());
                else if (text == u"AF,R,")
                    peer->write(Frame::build(QStringLiteral("AF,R,1")).toLatin1());
            }
        });
        QVERIFY(connected.wait(5000));
        QTRY_COMPARE(link.Status(), uclKdif::XchgDone);
        QCOMPARE(received, (QStringList{QStringLiteral("RC,R,"), QStringLiteral("AF,R,")}));
        QVERIFY(logOf(dir).contains(QStringLiteral("TQ-5500/5600/5700 ...Conneted. Date = ")));

        // abort drops the connection at once; the link must report 10054 and mark the exchange
        // failed.
        peer->abort();
        QVERIFY(errors.wait(5000));
        QCOMPARE(errors.at(0).at(0).value<qint16>(), qint16(10054));
        QCOMPARE(link.Status(), uclKdif::XchgFailed);
        QVERIFY(logOf(dir).contains(QStringLiteral("](10054)")));
    }

    void refusedConnection()
    {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        // Listening and then closing leaves a local port with nothing behind it, so the link's
        // connect is refused.
        const quint16 port = server.serverPort();
        server.close();

        QTemporaryDir dir;
        uclKdif link;
        link.setLogDirectory(dir.path());
        link.setSocketEndpoint(QStringLiteral("127.0.0.1:%1").arg(port));
        QSignalSpy errors(&link, &uclKdif::IrDAError);
        link.setPortOpen(true);
        QVERIFY(errors.wait(5000));
        // A refusal is reported as 10061, and the link ends down rather than waiting for a peer.
        QCOMPARE(errors.at(0).at(0).value<qint16>(), qint16(10061));
        QCOMPARE(link.Status(), uclKdif::XchgFailed);
        QCOMPARE(link.LinkStatus(), uclKdif::LinkDown);
        QVERIFY(logOf(dir).contains(QStringLiteral("Soket Error[")));
    }
};

QTEST_GUILESS_MAIN(tst_sockettransport)
#include "tst_sockettransport.moc"
