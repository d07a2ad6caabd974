/*
 * Exercises uclKdif against a scripted FakeTransport: its properties and their limits, which
 * transport it picks, how answer frames are decoded whole, in pieces or behind noise, and when a
 * command is repeated, refused, canceled or ended by a line event or lost lines, up to the connect
 * sequence and the alarm-function write. Rig owns one link with its serial log in a temporary
 * folder. A responder set on the wire answers each frame the link writes. Rig::exchange sets a
 * wait state, sends one frame, waits until the state changes and returns where it settled. init
 * clears the globals the link writes, so no row sees what an earlier one left.
 */
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "app/TqError.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"
#include "protocol/Frame.h"
#include "support/FakeTransport.h"

#include <QtTest>

namespace {

// Builds the bytes of a frame as the instrument sends it; EOT ends a last frame, while ETB marks
// one that more frames follow, as etbFrameIsAcknowledged uses it. FakeTransport::reply takes
// bytes, hence the Latin-1 conversion.
QByteArray answer(const QString &text, char16_t terminator = Frame::EOT)
{
    return Frame::build(text, terminator).toLatin1();
}

// The command text of a frame written by the link ("AF,R," of "<STX>0001AF,R,<ETX>xx<EOT>").
QString textOf(const QString &frame)
{
    // The frame is STX, a four-character address, the text, then ETX, two checksum characters and
    // EOT, so the text starts at index 5 and is 9 characters shorter than the frame:
    // "<STX>0001AF,R,<ETX>xx<EOT>" has 14 characters and gives mid(5, 5) = "AF,R,". Anything
    // shorter than 9 characters, such as a lone CR, gives an empty text that matches no command.
    return frame.size() >= 9 ? frame.mid(5, frame.size() - 9) : QString();
}

// Keeps the order of writing, so a whole sequence of commands, repeats included, can be compared
// at once.
QStringList textsOf(const QStringList &frames)
{
    QStringList out;
    for (const QString &f : frames)
        out << textOf(f);
    return out;
}

// The first argument of every emission the spy caught, as text and in emission order.
QStringList firstArgs(const QSignalSpy &spy)
{
    QStringList out;
    for (const QList<QVariant> &args : spy)
        out << args.at(0).toString();
    return out;
}

// One link on a scripted transport, with its log in a temporary folder.
struct Rig
{
    QTemporaryDir dir;
    clsInstrument model;
    uclKdif link;
    // Non-owning: the link owns the transport once setTransport has it, so the pointer is taken
    // before the move and stays usable as long as the link keeps that transport.
    FakeTransport *wire = nullptr;

    // With linesOn false the link does not start its probing by itself, so each test drives the
    // link states by hand; probingWithoutInstrument, linesLostEndTheWait and connectSequence pass
    // true to get the probing.
    explicit Rig(qint16 retry = 3, bool linesOn = false, qint16 timeout = 2)
    {
        link.setLogDirectory(dir.path());
        link.setRetry(retry);
        link.setTimeout(timeout);
        link.setInstrument(&model);
        auto t = std::make_unique<FakeTransport>();
        t->setLinesOnAtOpen(linesOn);
        wire = t.get();
        link.setTransport(std::move(t));
        // Opened last, after the fake transport is in place, so the open goes to the fake and not
        // to a real port.
        link.setPortOpen(true);
    }

    // Answers the command `text` with `reply` (in `pieces`) every time it is written.
    void answerWith(const QString &text, const QByteArray &reply, int pieces = 1) const
    {
        // Replaces any earlier responder; commands with another text get no answer at all. The
        // captures are copies, so the responder stays valid after this call returns.
        wire->setResponder([text, reply, pieces](FakeTransport &t, const QString &written) {
            if (textOf(written) == text)
                t.reply(reply, pieces);
        });
    }

    // The wait state is set before the frame goes out so the answer is handled as the awaited one;
    // waitWhile returns once the status leaves that state. A good answer to "AF,R," under
    // XchgWaitRead ends as XchgDone.
    ExchangeState exchange(const QString &text, ExchangeState waitState)
    {
        link.setStatus(waitState);
        link.DataSend(Frame::build(text), true);
        link.waitWhile(waitState);
        return link.Status();
    }

    // Reads the log without flushing it and gives an empty string when there is no file, which
    // lineErrors compares against to check that an event logged nothing.
    QString log() const
    {
        QFile f(SerialLog::filePath(dir.path()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

} // namespace

class tst_kdif : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once before any link is made, so every link in this run uses the same time scale.
    void initTestCase() { TimeSource::setScale(0.05); }
    // InstrumentModel is written by the connect sequence and AnswerSeen by a decoded answer
    // (checked in answerIsDecodedOnce and rejectedAnswer), so both must start cleared for each
    // row.
    void init()
    {
        InstrumentModel.clear();
        AnswerSeen = false;
    }

    void startupAndProperties()
    {
        uclKdif link;
        QCOMPARE(link.Settings(), QStringLiteral("9600,n,8,1"));
        QCOMPARE(link.CommPort(), qint16(4));
        QCOMPARE(link.Status(), uclKdif::XchgReset);
        QCOMPARE(link.LinkStatus(), uclKdif::LinkDown);
        QVERIFY(link.TimerEnabled());
        QVERIFY(!link.PortOpen());
        QVERIFY(!link.RTSEnable() && !link.DTREnable());
        QCOMPARE(link.Handshaking(), qint16(0));
        QVERIFY(link.Instrument() != nullptr);

        link.setTimeout(3);
        QCOMPARE(link.Timeout(), qint16(3));
        // 3276 is the largest time-out accepted; 3277 throws TqError::Overflow and leaves the
        // value at 3276.
        link.setTimeout(3276);
        try {
            link.setTimeout(3277);
            QFAIL("no overflow");
        } catch (const TqError &e) {
            QCOMPARE(e.code(), TqError::Overflow);
        }
        QCOMPARE(link.Timeout(), qint16(3276));

        // Index 4 is accepted for the factory calibration; -1 and 5 throw SubscriptOutOfRange.
        link.setFactCal(4, 123456);
        QCOMPARE(link.FactCal(4), 123456);
        for (qint16 bad : {qint16(-1), qint16(5)}) {
            try {
                link.FactCal(bad);
                QFAIL("index accepted");
            } catch (const TqError &e) {
                QCOMPARE(e.code(), TqError::SubscriptOutOfRange);
            }
        }
        // Settings text that is not of the "baud,parity,bits,stop" kind is rejected with a
        // TqError.
        QVERIFY_THROWS_EXCEPTION(TqError, link.setSettings(QStringLiteral("fast")));

        // Connected reports true only for LinkConnected; LinkUp alone is not enough.
        link.setLinkStatus(uclKdif::LinkUp);
        QVERIFY(!link.Connected());
        link.setLinkStatus(uclKdif::LinkConnected);
        QVERIFY(link.Connected());
        // DisConnect returns 0 and leaves the link connected; only the exchange state goes to
        // Idle.
        QCOMPARE(link.DisConnect(), qint16(0));
        QVERIFY(link.Connected());
        QCOMPARE(link.Status(), uclKdif::XchgIdle);
    }

    // The transport is chosen again at every access; CommPort's setter always means serial.
    void transportChoice()
    {
        // With no endpoint and no injected transport the link is on serial.
        uclKdif link;
        QCOMPARE(link.activeTransport()->kind(), Transport::Serial);
        link.setSocketEndpoint(QStringLiteral("127.0.0.1:5000"));
        QCOMPARE(link.activeTransport()->kind(), Transport::Socket);

        // While the socket is active, CommPort reports the endpoint's port (5000) and the settings
        // set here are reported back. After switching to serial, the port is the 7 given above,
        // but the settings read 9600,n,8,1 again.
        link.setCommPort(7);
        link.setSettings(QStringLiteral("38400,e,7,2"));
        QCOMPARE(link.CommPort(), qint16(5000));
        QCOMPARE(link.Settings(), QStringLiteral("38400,e,7,2"));

        link.setSerialComm(true);
        QCOMPARE(link.activeTransport()->kind(), Transport::Serial);
        QCOMPARE(link.CommPort(), qint16(7));
        QCOMPARE(link.Settings(), QStringLiteral("9600,n,8,1"));

        // Serial off with an empty endpoint still falls back to serial.
        link.setSerialComm(false);
        link.setSocketEndpoint(QString());
        QCOMPARE(link.activeTransport()->kind(), Transport::Serial);

        // An injected transport wins over both choices; passing nullptr removes it and serial is
        // used again.
        link.setTransport(std::make_unique<FakeTransport>());
        QCOMPARE(link.activeTransport()->kind(), Transport::Simulated);
        link.setTransport(nullptr);
        QCOMPARE(link.activeTransport()->kind(), Transport::Serial);
    }

    void answerIsDecodedOnce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("pieces");
        // A pieces value of -1 delivers the reply byte by byte.
        QTest::newRow("AF,R,1 whole") << answer(QStringLiteral("AF,R,1")) << 1;
        QTest::newRow("AF,R,1 byte by byte") << answer(QStringLiteral("AF,R,1")) << -1;
        // A CR separates fields; arriving before the terminator it is no broken answer.
        QTest::newRow("AF,R,1<CR> byte by byte") << answer(QStringLiteral("AF,R,1\r")) << -1;
        QTest::newRow("AF,R,1<CR> in 3 pieces") << answer(QStringLiteral("AF,R,1\r")) << 3;
        // Noise bytes ahead of STX must be skipped, here with the reply split in two pieces.
        QTest::newRow("noise before <STX>")
            << QByteArray("\xFF\x13~") + answer(QStringLiteral("AF,R,1")) << 2;
    }
    // However the bytes arrive, the answer is decoded exactly once: one write, one "ON" message,
    // the alarm value 1 stored with its change flag lowered, and AnswerSeen raised.
    void answerIsDecodedOnce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, pieces);
        Rig r;
        r.link.setLinkStatus(uclKdif::LinkConnected);
        r.model.setAlarmOnOff(0);
        QSignalSpy inter(&r.link, &uclKdif::InterMessage);
        r.answerWith(QStringLiteral("AF,R,"), bytes, pieces);

        QCOMPARE(r.exchange(QStringLiteral("AF,R,"), uclKdif::XchgWaitRead), uclKdif::XchgDone);
        QCOMPARE(r.wire->written().size(), 1);
        QCOMPARE(firstArgs(inter), QStringList{QStringLiteral("ON")});
        QCOMPARE(r.model.AlarmOnOff(), qint16(1));
        QVERIFY(!r.model.Change_AlarmOnOff());
        QVERIFY(AnswerSeen);
    }

    // An ETB frame is acknowledged; what came behind it in the same read is dropped by that send.
    void etbFrameIsAcknowledged()
    {
        // A time-out of 10 leaves room for the second frame sent by hand further down.
        Rig r(3, false, 10);
        r.link.setLinkStatus(uclKdif::LinkConnected);
        r.model.setAlarmOnOff(0);
        // Both frames arrive in one reply: the ETB frame carries 1, the EOT frame behind it 0.
        r.answerWith(QStringLiteral("AF,R,"),
                     answer(QStringLiteral("AF,R,1"), Frame::ETB) + answer(QStringLiteral("AF,R,0")));
        r.link.setStatus(uclKdif::XchgWaitRead);
        r.link.DataSend(Frame::build(QStringLiteral("AF,R,")), true);

        // The second write is the acknowledgement, built by Frame::ack from the command frame that
        // was written first.
        QTRY_COMPARE(r.wire->written().size(), 2);
        QCOMPARE(r.wire->written().at(1), Frame::ack(r.wire->written().at(0)));
        QCOMPARE(r.model.AlarmOnOff(), qint16(1));
        // The alarm value stays 1 and the exchange still waits, because the EOT frame read
        // together with the ETB frame was dropped when the acknowledgement went out.
        QCOMPARE(r.link.Status(), uclKdif::XchgWaitRead);

        // A fresh last frame is what completes the exchange.
        r.wire->reply(answer(QStringLiteral("AF,R,1")));
        r.link.waitWhile(uclKdif::XchgWaitRead);
        QCOMPARE(r.link.Status(), uclKdif::XchgDone);
        QCOMPARE(r.model.AlarmOnOff(), qint16(1));
    }

    void eotFrameWithTrailingFragmentIsDone()
    {
        Rig r;
        r.link.setLinkStatus(uclKdif::LinkConnected);
        QSignalSpy inter(&r.link, &uclKdif::InterMessage);
        // A partial frame (STX, address and part of a text) behind a complete EOT frame must not
        // become part of the answer: CurrentFrame holds only the complete frame, one message is
        // emitted and nothing is repeated.
        r.answerWith(QStringLiteral("AF,R,"), answer(QStringLiteral("AF,R,0")) + "\x02"
                                                                                 "0001AF,R");
        QCOMPARE(r.exchange(QStringLiteral("AF,R,"), uclKdif::XchgWaitRead), uclKdif::XchgDone);
        QCOMPARE(r.link.CurrentFrame(), QString::fromLatin1(answer(QStringLiteral("AF,R,0"))));
        QCOMPARE(inter.size(), 1);
        QCOMPARE(r.wire->written().size(), 1);
    }

    void loneCrRepeatsTheCommand()
    {
        // With Retry 3 the command goes out four times in all, and ConnectRetry reports only the
        // repeat numbers 2 and 3.
        Rig r(3);
        r.link.setLinkStatus(uclKdif::LinkConnected);
        QSignalSpy retries(&r.link, &uclKdif::ConnectRetry);
        r.wire->setResponder([](FakeTransport &t, const QString &) { t.reply("\r"); });

        QCOMPARE(r.exchange(QStringLiteral("AF,R,"), uclKdif::XchgWaitRead), uclKdif::XchgFailed);
        QCOMPARE(textsOf(r.wire->written()), QStringList(4, QStringLiteral("AF,R,")));
        QCOMPARE(retries.size(), 2);
        QCOMPARE(retries.at(0).at(0).value<qint16>(), qint16(2));
        QCOMPARE(retries.at(1).at(0).value<qint16>(), qint16(3));
    }

    void rejectedAnswer_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("sends");
        QTest::addColumn<bool>("failsByTimeout");
        // An answer whose data is not a valid value counts as rejected, and the read is repeated
        // like a refused write.
        QTest::newRow("AF,R,x repeated") << "AF,R," << answer(QStringLiteral("AF,R,x")) << 4 << false;
        QTest::newRow("AF,W,<NAK> repeated") << "AF,W,1" << answer(QStringLiteral("AF,W,\x15")) << 4 << false;
        // The instrument is still busy: telling it again would start the clear twice.
        QTest::newRow("XC,W,<NAK> not repeated")
            << "XC,W," << answer(QStringLiteral("XC,W,\x15")) << 1 << true;
        // For these commands a refusal is neither repeated nor taken as an answer, so the exchange
        // fails only when its time-outs run out and AnswerSeen stays false.
        QTest::newRow("UX,W,<NAK> not repeated")
            << "UX,W," << answer(QStringLiteral("UX,W,\x15")) << 1 << true;
    }
    void rejectedAnswer()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, reply);
        QFETCH(int, sends);
        QFETCH(bool, failsByTimeout);
        Rig r(3);
        r.link.setLinkStatus(uclKdif::LinkConnected);
        r.answerWith(command, reply);
        // Every row waits with XchgWaitWrite, the read row included, and each ends as failed.
        QCOMPARE(r.exchange(command, uclKdif::XchgWaitWrite), uclKdif::XchgFailed);
        QCOMPARE(textsOf(r.wire->written()), QStringList(sends, command));
        if (failsByTimeout)
            QVERIFY(!AnswerSeen);
    }

    // A NUL byte on the line leaves the checksum as it was: the status behind it is still read.
    void nulByteBeforeTheStatus_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("failure");
        // Inserts a NUL byte at the given byte index. In "<STX>0001AF,W,..." index 2 and 3 fall
        // inside the address and index 7 comes right after "AF".
        const auto withNul = [](QByteArray frame, qsizetype at) { return frame.insert(at, '\0'); };
        QTest::newRow("refusal, NUL in the address")
            << withNul(answer(QStringLiteral("AF,W,\x15")), 3) << int(uclKdif::Failure::Refused);
        QTest::newRow("refusal, NUL in the code")
            << withNul(answer(QStringLiteral("AF,W,\x15")), 7) << int(uclKdif::Failure::Refused);
        QTest::newRow("other echo, NUL in the address")
            << withNul(answer(QStringLiteral("AF,W,0")), 2) << int(uclKdif::Failure::Unconfirmed);
    }
    void nulByteBeforeTheStatus()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, failure);
        Rig r(3);
        r.link.setLinkStatus(uclKdif::LinkConnected);
        r.answerWith(QStringLiteral("AF,W,1"), reply);
        QCOMPARE(r.exchange(QStringLiteral("AF,W,1"), uclKdif::XchgWaitWrite), uclKdif::XchgFailed);
        // LastFailure tells a refusal from an echo that does not match the command.
        QCOMPARE(int(r.link.LastFailure()), failure);
    }

    void corruptedChecksumIsRepeated()
    {
        Rig r;
        r.link.setLinkStatus(uclKdif::LinkConnected);
        r.model.setAlarmOnOff(1);
        QByteArray bad = answer(QStringLiteral("AF,R,0"));
        // The byte before EOT is the second checksum character; flipping it between '0' and '1'
        // (or setting it to '0') breaks only the checksum and leaves the text intact.
        bad[bad.size() - 2] = bad.at(bad.size() - 2) == '0' ? '1' : '0';
        int sent = 0;
        // Only the first write gets the corrupted frame; every later write gets the good answer.
        r.wire->setResponder([&sent, bad](FakeTransport &t, const QString &) {
            t.reply(++sent == 1 ? bad : answer(QStringLiteral("AF,R,0")));
        });
        QCOMPARE(r.exchange(QStringLiteral("AF,R,"), uclKdif::XchgWaitRead), uclKdif::XchgDone);
        // Two writes: the command, then one more after the checksum error, and the good answer
        // stores 0.
        QCOMPARE(sent, 2);
        QCOMPARE(r.model.AlarmOnOff(), qint16(0));
        QVERIFY(r.log().contains(QStringLiteral("<<< Checksum error >>>")));
    }

    // Cancel takes effect when data arrive; a canceled exchange with nothing arriving settles to
    // Idle once its time-outs are used up.
    void cancel_data()
    {
        QTest::addColumn<ExchangeState>("startStatus");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<ExchangeState>("status");
        QTest::newRow("AF,R,1 arrives") << uclKdif::XchgWaitRead << true << uclKdif::XchgCanceled;
        QTest::newRow("canceled, silence") << uclKdif::XchgCanceled << false << uclKdif::XchgIdle;
    }
    // Cancel is raised before the send, and the wait state is set only after it.
    void cancel()
    {
        QFETCH(ExchangeState, startStatus);
        QFETCH(bool, answered);
        QFETCH(ExchangeState, status);
        Rig r(2);
        r.link.setLinkStatus(uclKdif::LinkConnected);
        if (answered)
            r.answerWith(QStringLiteral("AF,R,"), answer(QStringLiteral("AF,R,1")));
        r.link.setCancel(true);
        r.link.DataSend(Frame::build(QStringLiteral("AF,R,")), true);
        r.link.setStatus(startStatus);
        r.link.waitWhile(startStatus);
        QCOMPARE(r.link.Status(), status);
        // Only one frame is ever written: a canceled exchange is not repeated.
        QCOMPARE(r.wire->written().size(), 1);
    }

    void probingWithoutInstrument_data()
    {
        QTest::addColumn<int>("retry");
        QTest::addColumn<QList<int>>("connectRetries");
        QTest::newRow("Retry 3") << 3 << QList<int>{};
        QTest::newRow("Retry 10") << 10 << QList<int>{1, 2};
    }
    void probingWithoutInstrument()
    {
        QFETCH(int, retry);
        QFETCH(QList<int>, connectRetries);
        // Lines on at open makes the link start probing with "RC,R," by itself.
        Rig r(qint16(retry), true);
        QSignalSpy alarm(&r.link, &uclKdif::AlarmMessage);
        QSignalSpy retries(&r.link, &uclKdif::ConnectRetry);
        QElapsedTimer clock;
        clock.start();
        QList<qint64> sentAt;
        // The responder only records when each probe was written and never answers.
        r.wire->setResponder(
            [&sentAt, &clock](FakeTransport &, const QString &) { sentAt << clock.elapsed(); });

        // After Retry unanswered probes the link reports the lost link through AlarmMessage.
        QVERIFY(alarm.wait(20000));
        QCOMPARE(alarm.at(0).at(0).toString(), LoadMessage(Msg::NoResponseLinkLost));
        QCOMPARE(textsOf(r.wire->written()), QStringList(retry, QStringLiteral("RC,R,")));
        QList<int> got;
        for (const QList<QVariant> &args : retries)
            got << args.at(0).toInt();
        QCOMPARE(got, connectRetries);
        // Each probe waits 11 ticks and the next goes out on the tick after.
        for (qsizetype i = 1; i < sentAt.size(); ++i)
            QVERIFY2(sentAt.at(i) - sentAt.at(i - 1) >= 11 * TimeSource::interval(100) * 9 / 10,
                     qPrintable(QString::number(sentAt.at(i) - sentAt.at(i - 1))));
        // After giving up, the link is back to LinkDown with the exchange reset.
        QCOMPARE(r.link.LinkStatus(), uclKdif::LinkDown);
        QCOMPARE(r.link.Status(), uclKdif::XchgReset);
        QVERIFY(r.log().contains(LoadMessage(Msg::StartUpConnectSequenceStarted)));
    }

    void lineErrors_data()
    {
        QTest::addColumn<CommEvent>("code");
        QTest::addColumn<LinkState>("linkStatus");
        QTest::addColumn<ExchangeState>("status");
        QTest::addColumn<QString>("logText");
        const LinkState up = uclKdif::LinkUp;
        const LinkState on = uclKdif::LinkConnected;
        QTest::newRow("1001 break") << CommEvent::Break << on << uclKdif::XchgWaitRead
                                    << "Break Signal Found. Date = ";
        QTest::newRow("1004 framing")
            << CommEvent::Framing << on << uclKdif::XchgFailed << "Flame Error. Date = ";
        QTest::newRow("1006 overrun")
            << CommEvent::Overrun << on << uclKdif::XchgFailed << "Port Over Run. Date = ";
        QTest::newRow("1008 overflow")
            << CommEvent::RxOverflow << on << uclKdif::XchgFailed << "Receive Buffer Over Flow. Date = ";
        QTest::newRow("1009 parity") << CommEvent::Parity << on << uclKdif::XchgFailed
                                     << "Parity Error. Date = ";
        // A full send buffer is ignored while the link is only up, and when connected it is logged
        // and ends the exchange as done.
        QTest::newRow("1010 while LinkUp") << CommEvent::TxFull << up << uclKdif::XchgWaitRead << "";
        QTest::newRow("1010 connected")
            << CommEvent::TxFull << on << uclKdif::XchgDone << "Send Buffer Over Flow. Date = ";
        QTest::newRow("1011") << CommEvent::DeviceControl << on << uclKdif::XchgDone
                              << "Device Control Memory Error. Date = ";
        // An event number the rules do not know changes no state and writes nothing to the log.
        QTest::newRow("1099 unknown") << static_cast<CommEvent>(1099) << on << uclKdif::XchgWaitRead << "";
    }
    void lineErrors()
    {
        QFETCH(CommEvent, code);
        QFETCH(LinkState, linkStatus);
        QFETCH(ExchangeState, status);
        QFETCH(QString, logText);
        Rig r;
        // With the timer off, the states read below come from the event alone.
        r.link.setTimerEnabled(false);
        r.link.setLinkStatus(linkStatus);
        r.link.setStatus(uclKdif::XchgWaitRead);
        QSignalSpy delivered(r.wire, &Transport::commEvent);
        r.wire->event(code);
        // Waiting on the spy lets the event reach the link before the states and log are checked.
        QVERIFY(delivered.wait());

        QCOMPARE(r.link.Status(), status);
        QCOMPARE(r.link.LinkStatus(), linkStatus);
        if (logText.isEmpty())
            QCOMPARE(r.log(), QString());
        else
            QVERIFY2(r.log().contains(logText), qPrintable(r.log()));
    }

    // The socket rules know data, the connection and its errors only: any other event fails the
    // exchange and is logged with its number and the last error.
    void socketUnknownEvents_data()
    {
        QTest::addColumn<CommEvent>("code");
        QTest::newRow("1009 parity") << CommEvent::Parity;
        QTest::newRow("1099 unknown") << static_cast<CommEvent>(1099);
    }
    void socketUnknownEvents()
    {
        QFETCH(CommEvent, code);
        QTemporaryDir dir;
        uclKdif link;
        link.setTimerEnabled(false);
        link.setLogDirectory(dir.path());
        auto t = std::make_unique<FakeTransport>(Transport::Socket);
        t->setLinesOnAtOpen(false);
        // This last error shows up in parentheses in the log line, after the event number.
        t->setLastError(10050);
        FakeTransport *wire = t.get();
        link.setTransport(std::move(t));
        link.setPortOpen(true);
        link.setStatus(uclKdif::XchgWaitRead);
        QSignalSpy delivered(wire, &Transport::commEvent);
        wire->event(code);
        QVERIFY(delivered.wait());

        QCOMPARE(link.Status(), uclKdif::XchgFailed);
        QFile f(SerialLog::filePath(dir.path()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString log = QString::fromLatin1(f.readAll());
        const QString expected = QStringLiteral("][%1] (10050)").arg(static_cast<int>(code));
        // Each event not handled by the socket rules is logged as "IrDA Error[...][number] (last
        // error)".
        QVERIFY2(log.contains(QStringLiteral("IrDA Error[")) && log.contains(expected), qPrintable(log));
    }

    void linesLostEndTheWait()
    {
        // A time-out of 100 makes sure that only the loss of the lines can end the wait below.
        Rig r(3, true, 100);
        r.link.setTimerEnabled(false);
        // Waits until the link has seen the lines come on at open.
        QTRY_COMPARE(r.link.LinkStatus(), uclKdif::LinkUp);
        QSignalSpy lost(&r.link, &uclKdif::LinkLost);
        r.link.setLinkStatus(uclKdif::LinkConnected);
        r.link.setStatus(uclKdif::XchgWaitRead);
        // Dropping the lines must end the running wait, take the link down and emit LinkLost once.
        r.wire->setLines(false);
        r.link.waitWhile(uclKdif::XchgWaitRead);
        // The exchange never happened: its wait ends as failed, not done.
        QCOMPARE(r.link.Status(), uclKdif::XchgFailed);
        QCOMPARE(r.link.LinkStatus(), uclKdif::LinkDown);
        QCOMPARE(lost.size(), 1);
    }

    // Lines up, probe, model answer, nested alarm-function read; a later model answer only reports.
    void connectSequence()
    {
        Rig r(3, true);
        r.model.setAlarmOnOff(0);
        QSignalSpy connected(&r.link, &uclKdif::OnConnect);
        QSignalSpy inter(&r.link, &uclKdif::InterMessage);
        // Each answer is cut into 4 pieces, so the connect sequence must also put answers
        // together.
        r.wire->setResponder([](FakeTransport &t, const QString &written) {
            if (textOf(written) == u"RC,R,")
                t.reply(answer(QStringLiteral("RC,R,TQ-5000")), 4);
            else if (textOf(written) == u"AF,R,")
                t.reply(answer(QStringLiteral("AF,R,1")), 4);
        });

        QVERIFY(connected.wait(5000));
        QTRY_COMPARE(r.link.Status(), uclKdif::XchgDone);
        // The probe answer's model becomes the OnConnect text and is stored in the InstrumentModel
        // global.
        QCOMPARE(connected.at(0).at(0).toString(), QStringLiteral("MODEL:TQ-5000"));
        QVERIFY(r.link.Connected());
        QCOMPARE(InstrumentModel, QStringLiteral("TQ-5000"));
        QCOMPARE(textsOf(r.wire->written()), (QStringList{QStringLiteral("RC,R,"), QStringLiteral("AF,R,")}));
        QCOMPARE(firstArgs(inter), QStringList{QStringLiteral("ON")});
        QCOMPARE(r.model.AlarmOnOff(), qint16(1));
        QVERIFY(r.log().contains(QStringLiteral("---StartUp Connect Sequence Finished---")));

        // A model answer after connecting only sends the "MODEL:" message; OnConnect is not
        // emitted again.
        QCOMPARE(r.exchange(QStringLiteral("RC,R,"), uclKdif::XchgWaitRead), uclKdif::XchgDone);
        QCOMPARE(connected.size(), 1);
        QCOMPARE(firstArgs(inter), (QStringList{QStringLiteral("ON"), QStringLiteral("MODEL:TQ-5000")}));
    }

    void unsupportedModelKeepsProbing()
    {
        // A model answer the link does not support never connects; probing goes on until the
        // alarm, and the model text is still kept in InstrumentModel.
        Rig r(2, true);
        QSignalSpy alarm(&r.link, &uclKdif::AlarmMessage);
        QSignalSpy inter(&r.link, &uclKdif::InterMessage);
        r.answerWith(QStringLiteral("RC,R,"), answer(QStringLiteral("RC,R,TQ-9,9")));
        QVERIFY(alarm.wait(5000));
        QVERIFY(!r.link.Connected());
        QVERIFY(firstArgs(inter).contains(QStringLiteral("Unsupported MODEL:TQ-9,9")));
        QCOMPARE(InstrumentModel, QStringLiteral("TQ-9,9"));
    }

    void alarmFunctionOnOff_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("dat");
        QTest::addColumn<bool>("answerWrite");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<LinkState>("linkStatus");
        const QString rc = QStringLiteral("RC,R,");
        QTest::newRow("TQ-5000 AF,W,1 echoed")
            << "TQ-5000"
            << "1" << true << true << QStringList{rc, QStringLiteral("AF,W,1")}
            << QStringList{QStringLiteral("MODEL:TQ-5000"), QStringLiteral("ON")} << uclKdif::LinkConnected;
        QTest::newRow("TQ-5000 AF,W,0 echoed")
            << "TQ-5000"
            << "0" << true << true << QStringList{rc, QStringLiteral("AF,W,0")}
            << QStringList{QStringLiteral("MODEL:TQ-5000"), QStringLiteral("OFF")} << uclKdif::LinkConnected;
        // Unanswered with Retry 2, the write goes out three times and no "ON" message follows.
        QTest::newRow("TQ-5000 AF,W,1 unanswered")
            << "TQ-5000"
            << "1" << false << false << (QStringList{rc} + QStringList(3, QStringLiteral("AF,W,1")))
            << QStringList{QStringLiteral("MODEL:TQ-5000")} << uclKdif::LinkConnected;
        // An unsupported model stops the write before it is sent: the model read is tried three
        // times, each giving an "Unsupported" message, and the link falls back to LinkUp.
        QTest::newRow("TQ-9999 no write")
            << "TQ-9999"
            << "1" << true << false << QStringList(3, rc)
            << QStringList(3, QStringLiteral("Unsupported MODEL:TQ-9999")) << uclKdif::LinkUp;
        // A value other than 0 or 1 is refused before anything is written.
        QTest::newRow("dat x refused")
            << "TQ-5000"
            << "x" << true << false << QStringList() << QStringList() << uclKdif::LinkConnected;
    }
    void alarmFunctionOnOff()
    {
        QFETCH(QString, model);
        QFETCH(QString, dat);
        QFETCH(bool, answerWrite);
        QFETCH(bool, result);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, messages);
        QFETCH(LinkState, linkStatus);
        Rig r(2);
        r.link.setLinkStatus(uclKdif::LinkConnected);
        r.model.setAlarmOnOff(0);
        r.model.setChange_AlarmOnOff(false);
        // Set by hand, as the connect sequence would set it.
        InstrumentModel = QStringLiteral("TQ-5000"); // from the connect sequence
        QSignalSpy inter(&r.link, &uclKdif::InterMessage);
        // The model read is answered with the row's model; a write is echoed back only when the
        // row says so.
        r.wire->setResponder([model, answerWrite](FakeTransport &t, const QString &written) {
            const QString text = textOf(written);
            if (text == u"RC,R,")
                t.reply(answer(QStringLiteral("RC,R,") + model));
            else if (text.startsWith(u"AF,W,") && answerWrite)
                t.reply(answer(text));
        });

        // AlarmFunctionOnOff first reads the model with "RC,R," and writes "AF,W,<dat>" only for a
        // supported model.
        QCOMPARE(r.link.AlarmFunctionOnOff(dat), result);
        QCOMPARE(textsOf(r.wire->written()), sent);
        QCOMPARE(firstArgs(inter), messages);
        QCOMPARE(r.link.LinkStatus(), linkStatus);
        // A confirmed write stores the value in the model and leaves the exchange done.
        if (answerWrite && model == u"TQ-5000" && result) {
            QCOMPARE(r.link.Status(), uclKdif::XchgDone);
            QCOMPARE(r.model.AlarmOnOff(), qint16(dat.toShort()));
        }
        if (!result && model == u"TQ-5000" && dat == u"1") {
            // An unconfirmed write leaves the last confirmed value, marked as not yet sent.
            QCOMPARE(r.model.AlarmOnOff(), qint16(0));
            QVERIFY(r.model.Change_AlarmOnOff());
        }
    }
};

QTEST_GUILESS_MAIN(tst_kdif)
#include "tst_kdif.moc"
