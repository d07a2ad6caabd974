// The read operations against the simulated instrument: in-process and over a pseudo-terminal,
// with faults on the line.

#include "app/TimeSource.h"
#include "link/SerialLog.h"
#include "link/uclKdif.h"
#include "model/clsInstrument.h"
#include "protocol/Frame.h"

#include "SimInstrument.h"
#include "SimPtyEndpoint.h"
#include "SimTransport.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

#include <utility>

namespace {

QStringList commandsOf(const SimInstrument &sim)
{
    QStringList out;
    const QList<SimInstrument::Exchange> list = sim.exchanges();
    for (const SimInstrument::Exchange &e : list)
        out << QString::fromLatin1(e.command);
    return out;
}

// Commands of the read list sent before `text`.
int commandsBefore(const QString &text)
{
    int n = 0;
    for (const QString &t : uclKdif::ReadList()) {
        if (t == text)
            return n;
        n += t.isEmpty() ? 0 : 1;
    }
    return -1;
}

QString trimmed(const QByteArray &field)
{
    return QString::fromLatin1(field).trimmed();
}

QString fieldOf(const SimInstrument &sim, const char *code, int index)
{
    return QString::fromLatin1(sim.device().field(code)).split(u',').value(index);
}

// A link connected to a simulated instrument, in-process or through a pseudo-terminal.
struct Rig
{
    QTemporaryDir dir;
    SimInstrument sim;
    std::unique_ptr<SimPtyEndpoint> pty;
    clsInstrument model;
    uclKdif link;

    explicit Rig(bool overPty = false)
    {
        link.setLogDirectory(dir.path());
        link.setRetry(3);
        link.setTimeout(1);
        link.setInstrument(&model);
        if (overPty) {
            pty = std::make_unique<SimPtyEndpoint>(&sim);
            QString error;
            if (!pty->open(&error))
                qWarning("%s", qPrintable(error));
            link.setSerialComm(true);
            link.setCommDevice(pty->slavePath());
            link.setSettings(QStringLiteral("921600,n,8,1"));
        } else {
            link.setTransport(std::make_unique<SimTransport>(&sim));
        }
    }

    bool connect()
    {
        QSignalSpy connected(&link, &uclKdif::OnConnect);
        link.setPortOpen(true);
        link.setStatus(uclKdif::XchgDone);
        if (!link.PortOpen() || !connected.wait(10000))
            return false;
        link.waitWhile(uclKdif::XchgWaitRead); // the alarm-function read of the connect sequence
        sim.clearExchanges();
        return link.Status() == uclKdif::XchgDone;
    }

    QString log() const
    {
        QFile f(SerialLog::filePath(dir.path()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }
};

// A level field as read: "*****" is -101 (not used).
float levelOf(const SimInstrument &sim, const char *code, int index)
{
    const QString f = fieldOf(sim, code, index).trimmed();
    return f == u"*****" ? -101.0f : f.toFloat();
}

// A sample of the model against the simulator's stored answer fields.
void compareWithSimulator(const clsInstrument &m, const SimInstrument &sim)
{
    const SimDevice &d = sim.device();
    QCOMPARE(m.RomNumber(), trimmed(d.field("VP")).toInt());
    QCOMPARE(m.UserID(), trimmed(d.field("XZ")));
    QCOMPARE(m.SerialNo(), trimmed(d.field("IN")));
    QCOMPARE(m.DummySerial(), trimmed(d.field("HN")));
    QCOMPARE(m.StationID(), QStringLiteral("STATION-A"));
    QCOMPARE(m.StationList(0), QString::fromLatin1(d.station(0)));
    QCOMPARE(m.StationList(127), QString::fromLatin1(d.station(127)));
    QCOMPARE(m.Intervals(), qint16(trimmed(d.field("XP")).toInt(nullptr, 16)));
    QCOMPARE(m.AlarmOnOff(), qint16(trimmed(d.field("AF")).toInt()));
    QCOMPARE(m.SpecNo(), trimmed(d.field("BS")));
    QCOMPARE(m.SUM(), QString::fromLatin1(d.field("VS")));
    QCOMPARE(m.FlowLevel(), trimmed(d.field("CP")).toInt(nullptr, 16));
    QCOMPARE(m.GasName(1), QStringLiteral("O2"));
    QCOMPARE(m.GasPoint(1), qint16(1));
    QVERIFY(m.GasEnabled(4));
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        QCOMPARE(m.Warning(i), fieldOf(sim, "A1", i).toFloat());
        QCOMPARE(m.Alarm(i), fieldOf(sim, "A2", i).toFloat());
        QCOMPARE(m.Stel(i), levelOf(sim, "AS", i));
        QCOMPARE(m.Twa(i), levelOf(sim, "AW", i));
    }
    QCOMPARE(m.AutoZero(), qint16(trimmed(d.field("SJ")).toInt()));
    QVERIFY(m.AutoZeroKnown());
    QCOMPARE(m.AnalogValue(9), qint16(fieldOf(sim, "HA", 9).toInt(nullptr, 16)));
    QCOMPARE(m.LS_Name(1), fieldOf(sim, "LS", 8));
    QCOMPARE(m.LI_Name(18), QStringLiteral("Toluene   "));
    QCOMPARE(m.CalibFields(QStringLiteral("C1")), QString::fromLatin1(d.field("C1")).split(u','));
    QCOMPARE(m.CalibFields(QStringLiteral("V2")), QString::fromLatin1(d.field("V2")).split(u','));
    QCOMPARE(m.CX_span(), QString::fromLatin1(d.field("CX")));
    // The simulator's clock runs 95 s behind the host's.
    const double offsetSeconds = m.SysDateOffset().value() * 86400.0;
    QVERIFY2(qAbs(offsetSeconds + 95) < 3, qPrintable(QString::number(offsetSeconds)));
}

} // namespace

class tst_read : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }

    void readList()
    {
        const QStringList &list = uclKdif::ReadList();
        QCOMPARE(list.size(), 323);
        QCOMPARE(list.size() - list.count(QString()), 183);
        QCOMPARE(list.at(2), QStringLiteral("XS,R,****"));
        QCOMPARE(list.mid(22, 6),
                 (QStringList{QStringLiteral("A2,R,"), QStringLiteral("AS,R,"), QStringLiteral("AW,R,"),
                              QStringLiteral("HA,R,"), QStringLiteral("VS,R,"), QStringLiteral("SJ,R,")}));
        QCOMPARE(list.at(6), QString());
        QCOMPARE(list.at(53), QStringLiteral("LI,R,03"));
        QCOMPARE(list.at(66), QStringLiteral("XS,R,0000"));
        QCOMPARE(list.at(193), QStringLiteral("XS,R,007F"));
        QCOMPARE(list.at(199), QStringLiteral("CC,R,"));
        QCOMPARE(list.at(217), QStringLiteral("CX,R,"));
        QCOMPARE(list.at(322), QString());
    }

    void fullReadInProcess()
    {
        Rig r;
        QVERIFY(r.connect());
        r.model.SetChangeFlags(true, true);
        r.model.setMessageString(QStringLiteral("Reading"));
        QSignalSpy progress(&r.link, &uclKdif::InstMessage);

        QVERIFY(r.link.GetInstrument(&r.model));
        QCOMPARE(r.link.Status(), uclKdif::XchgDone);
        QCOMPARE(r.link.ReadFailCommand(), QString());
        QCOMPARE(commandsOf(r.sim), uclKdif::ReadList().filter(QRegularExpression(QStringLiteral("."))));
        compareWithSimulator(r.model, r.sim);
        QVERIFY(!r.model.Change_UserID() && !r.model.Change_StationList(64) && !r.model.Change_Warn(3));
        QVERIFY(!r.model.Change_C1() && !r.model.Change_LSData(1) && !r.model.Change_Interval());
        // ClearDatas empties the progress text before the first wait.
        QCOMPARE(progress.size(), 0);
    }

    void fullReadOverPseudoTerminal()
    {
        Rig r(true);
        QVERIFY(r.pty && r.pty->isOpen());
        QVERIFY(r.connect());
        QVERIFY(r.link.GetInstrument(&r.model));
        QCOMPARE(r.sim.exchanges().size(), 183);
        compareWithSimulator(r.model, r.sim);

        // Every frame is in the log, in the order of the line: each command, then its answer
        // (answer lines are held until the next command left, and must still come before it).
        SerialLog::flushAll();
        QFile f(SerialLog::filePath(r.dir.path()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList frames;
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.mid(9, 4) == "W : " || line.mid(9, 4) == "R : ")
                frames << QString::fromLatin1(line.mid(9, 2) + line.mid(13, 13));
        const QList<SimInstrument::Exchange> heard = r.sim.exchanges();
        QVERIFY(frames.size() >= 2 * heard.size());
        const QStringList tail = frames.mid(frames.size() - 2 * heard.size());
        for (qsizetype i = 0; i < heard.size(); ++i) {
            const QString code = QString::fromLatin1(heard.at(i).command.left(4));
            QVERIFY2(tail.at(2 * i).startsWith(u"W ") && tail.at(2 * i).contains(code),
                     qPrintable(tail.at(2 * i)));
            QVERIFY2(tail.at(2 * i + 1).startsWith(u"R ") && tail.at(2 * i + 1).contains(code),
                     qPrintable(tail.at(2 * i + 1)));
        }
    }

    // A damaged answer is repeated and the read goes on; a command that is never answered stops it
    // with what was read so far kept.
    void faults_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<int>("times");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("failCommand");
        QTest::addColumn<int>("sent");
        QTest::newRow("A1 bad checksum once")
            << int(SimFault::BadChecksum) << QByteArray("A1") << 1 << true << "" << 184;
        QTest::newRow("XS,R,0005 garbage once")
            << int(SimFault::Garbage) << QByteArray("XS,R,0005") << 1 << true << "" << 183;
        QTest::newRow("GJ NAK once") << int(SimFault::Nak) << QByteArray("GJ") << 1 << true << "" << 184;
        // A failing command goes out once and is repeated three times.
        QTest::newRow("GJ silent") << int(SimFault::Silence) << QByteArray("GJ") << -1 << false << "GJ,R,"
                                   << commandsBefore("GJ,R,") + 4;
        QTest::newRow("HA NAK always") << int(SimFault::Nak) << QByteArray("HA") << -1 << false << "HA,R,"
                                       << commandsBefore("HA,R,") + 4;
        QTest::newRow("C2 lone CR always") << int(SimFault::LoneCr) << QByteArray("C2") << -1 << false
                                           << "C2,R," << commandsBefore("C2,R,") + 4;
    }
    void faults()
    {
        QFETCH(int, fault);
        QFETCH(QByteArray, code);
        QFETCH(int, times);
        QFETCH(bool, result);
        QFETCH(QString, failCommand);
        QFETCH(int, sent);
        Rig r;
        QVERIFY(r.connect());
        r.sim.injectFault(SimFault(fault), code, times);

        QCOMPARE(r.link.GetInstrument(&r.model), result);
        QCOMPARE(r.link.ReadFailCommand(), failCommand);
        QCOMPARE(r.model.FailLine(), QString());
        QCOMPARE(r.sim.exchanges().size(), sent);
        if (result) {
            compareWithSimulator(r.model, r.sim);
            return;
        }
        QCOMPARE(r.link.Status(), uclKdif::XchgFailed);
        // Read before the failure: kept. After it: still as ClearDatas left it.
        QCOMPARE(r.model.SerialNo(), trimmed(r.sim.device().field("IN")));
        QCOMPARE(r.model.Intervals(), qint16(60));
        if (code == "GJ") {
            QVERIFY(!r.model.GasEnabled(0));
            QCOMPARE(r.model.Warning(0), -101.0f);
        } else {
            QVERIFY(r.model.GasEnabled(0));
            QCOMPARE(r.model.C1_lel_zero(), QString()); // behind C2 in the list
        }
    }

    // STEL, TWA and auto-zero are optional: refused (NAK, no repeat) or unanswered (one time-out,
    // no repeat), the value stays unknown and the read goes on to the end. Silence to one means
    // the instrument does not know them: the optional reads not yet answered are not asked again
    // on this connection, so each read pays at most one time-out; a new connection asks again.
    void optionalReads_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QByteArrayList>("codes");
        QTest::addColumn<QByteArrayList>("unread");
        QTest::addColumn<int>("sent");
        QTest::addColumn<int>("sentAgain");
        QTest::addColumn<QString>("logLine");
        const QByteArrayList all{"AS,R", "AW,R", "SJ,R"};
        QTest::newRow("AS refused") << int(SimFault::Nak) << QByteArrayList{"AS,R"} << QByteArrayList{"AS,R"}
                                    << 183 << 183 << "<<< AS,R refused >>> value left unread";
        QTest::newRow("AW unanswered: SJ not asked")
            << int(SimFault::Silence) << QByteArrayList{"AW,R"} << QByteArrayList{"AW,R", "SJ,R"} << 182
            << 181 << "<<< Not asked on this connection >>> SJ,R,";
        QTest::newRow("all three ignored: one time-out") << int(SimFault::Silence) << all << all << 181 << 180
                                                         << "<<< No answer to AS,R, >>> value left unread";
        QTest::newRow("SJ refused") << int(SimFault::Nak) << QByteArrayList{"SJ,R"} << QByteArrayList{"SJ,R"}
                                    << 183 << 183 << "<<< SJ,R refused >>> value left unread";
        QTest::newRow("SJ unanswered")
            << int(SimFault::Silence) << QByteArrayList{"SJ,R"} << QByteArrayList{"SJ,R"} << 183 << 182
            << "<<< No answer to SJ,R, >>> value left unread";
        // An answer that came broken shows the instrument knows the command: asked again (and
        // the read sent ahead behind it goes out once more).
        QTest::newRow("AS answer broken")
            << int(SimFault::Garbled) << QByteArrayList{"AS,R"} << QByteArrayList{"AS,R"} << 184 << 184
            << "<<< the instrument's answer to \"AS,R\" was broken >>>";
    }
    void optionalReads()
    {
        QFETCH(int, fault);
        QFETCH(QByteArrayList, codes);
        QFETCH(QByteArrayList, unread);
        QFETCH(int, sent);
        QFETCH(int, sentAgain);
        QFETCH(QString, logLine);
        Rig r;
        QVERIFY(r.connect());
        for (const QByteArray &code : codes)
            r.sim.injectFault(SimFault(fault), code, -1);

        QVERIFY(r.link.GetInstrument(&r.model));
        QCOMPARE(r.link.ReadFailCommand(), QString());
        QCOMPARE(r.sim.exchanges().size(), sent);
        QVERIFY2(r.log().contains(logLine), qPrintable(r.log().right(600)));
        QCOMPARE(r.model.CX_span(), QString::fromLatin1(r.sim.device().field("CX"))); // the last command
        for (int i = 0; i < clsInstrument::Channels; ++i) {
            QCOMPARE(r.model.StelKnown(i), !unread.contains("AS,R"));
            QCOMPARE(r.model.TwaKnown(i), !unread.contains("AW,R"));
        }
        QCOMPARE(r.model.Stel(2), unread.contains("AS,R") ? -101.0f : 15.0f);
        QCOMPARE(r.model.Twa(3), unread.contains("AW,R") ? -101.0f : 25.0f);
        QCOMPARE(r.model.AutoZeroKnown(), !unread.contains("SJ,R"));
        // An auto-zero never read is not marked for writing by an "Update".
        r.model.SetChangeFlags(true, false);
        QCOMPARE(r.model.Change_AutoZero(), !unread.contains("SJ,R"));

        r.sim.clearExchanges();
        clsInstrument again;
        QVERIFY(r.link.GetInstrument(&again));
        QCOMPARE(r.sim.exchanges().size(), sentAgain);
        QCOMPARE(again.StelKnown(0), !unread.contains("AS,R"));
        QCOMPARE(again.AutoZeroKnown(), !unread.contains("SJ,R"));
    }

    // The next read goes out as soon as an answer is whole, before it is decoded. A rejected
    // clock answer is asked for again only once that read (AP) was answered, so one command is on
    // the line at a time; the answer to AP in between is not stored.
    void rejectedAnswerAfterReadAhead_data()
    {
        QTest::addColumn<int>("improperAnswers");
        QTest::newRow("clock improper once") << 1;
        QTest::newRow("clock always improper") << 99;
    }

    void rejectedAnswerAfterReadAhead()
    {
        QFETCH(int, improperAnswers);
        Rig r;
        QVERIFY(r.connect());
        r.sim.device().setInvalidClock(true);
        int clockReads = 0;
        QObject::connect(&r.sim, &SimInstrument::commandReceived, &r.link, [&](const QByteArray &text) {
            if (text.startsWith("HC,R") && ++clockReads > improperAnswers)
                r.sim.device().setInvalidClock(false);
        });
        const bool fails = improperAnswers > 3; // the first answer and three repeats
        QCOMPARE(r.link.GetInstrument(&r.model), !fails);

        const QStringList sent = commandsOf(r.sim);
        const int repeats = qMin(improperAnswers, 3);
        QStringList expected{QStringLiteral("VP,R,"), QStringLiteral("XZ,R,"), QStringLiteral("XS,R,****"),
                             QStringLiteral("IN,R,"), QStringLiteral("HN,R,")};
        for (int i = 0; i <= repeats; ++i)
            expected << QStringLiteral("HC,R,") << QStringLiteral("AP,R,");
        QCOMPARE(sent.mid(0, expected.size()), expected);
        QVERIFY(r.log().contains(QStringLiteral("<<< improper date at HC >>> 241341256161")));
        if (fails) {
            QCOMPARE(sent.size(), expected.size());
            QCOMPARE(r.model.FailLine(), QStringLiteral("HC,R"));
            QCOMPARE(r.link.ReadFailCommand(), QStringLiteral("HC,R,"));
            QCOMPARE(r.link.Status(), uclKdif::XchgFailed);
            return;
        }
        // Then the rest of the list, each read once.
        QCOMPARE(sent.mid(expected.size()),
                 uclKdif::ReadList().mid(8).filter(QRegularExpression(QStringLiteral("."))));
        QCOMPARE(r.link.ReadFailCommand(), QString());
        QCOMPARE(r.model.CX_span(), QString::fromLatin1(r.sim.device().field("CX")));
    }

    void romNoReadsIdentityOnly()
    {
        Rig r;
        QVERIFY(r.connect());
        r.model.setAlarmMode(3);
        r.model.setWarning(0, 7.0f);
        r.model.setMessageString(QStringLiteral("Reading identity"));
        r.model.setFailLine(QStringLiteral("HC,R"));
        QSignalSpy progress(&r.link, &uclKdif::InstMessage);

        QVERIFY(r.link.GetRomNo(&r.model));
        QCOMPARE(commandsOf(r.sim),
                 (QStringList{QStringLiteral("VP,R,"), QStringLiteral("XZ,R,"), QStringLiteral("XS,R,****"),
                              QStringLiteral("IN,R,"), QStringLiteral("HN,R,")}));
        QCOMPARE(r.model.AlarmMode(), qint16(3));
        QCOMPARE(r.model.Warning(0), 7.0f);
        QCOMPARE(r.model.RomNumber(), 20417);
        QCOMPARE(r.model.FailLine(), QString());
        QCOMPARE(progress.size(), 1);
        QCOMPARE(progress.at(0).at(0).toString(), QStringLiteral("Reading identity"));
        QCOMPARE(r.model.MessageString(), QString());
    }

    // A modal loop opened while a read waits (a message box shown by a slot as an answer comes)
    // does not hold the answers back: they are handled inside it, and no command is asked twice.
    void answersHandledUnderModalLoop()
    {
        Rig r;
        QVERIFY(r.connect());
        bool opened = false;
        QObject::connect(&r.sim, &SimInstrument::bytesToHost, &r.link, [&opened] {
            if (std::exchange(opened, true))
                return;
            QEventLoop modal;
            QTimer::singleShot(TimeSource::interval(3000), &modal, &QEventLoop::quit);
            modal.exec();
        });
        QVERIFY(r.link.GetRomNo(&r.model));
        QVERIFY(opened);
        QCOMPARE(r.sim.exchanges().size(), 5);
    }

    void nullModelSendsNothing()
    {
        Rig r;
        QVERIFY(r.connect());
        const QString lastSent = r.link.LastSentFrame();
        QVERIFY(!r.link.GetInstrument(nullptr));
        QVERIFY(!r.link.GetRomNo(nullptr));
        QVERIFY(!r.link.GetLatestHistory(nullptr));
        QVERIFY(!r.link.GetGasInfo(nullptr));
        QCOMPARE(r.link.LastSentFrame(), lastSent);
        QCOMPARE(r.link.Instrument(), &r.model);
    }

    void latestHistory()
    {
        Rig r;
        QVERIFY(r.connect());
        r.model.setMessageString(QStringLiteral("History"));
        QSignalSpy inter(&r.link, &uclKdif::InterMessage);
        QVERIFY(r.link.GetLatestHistory(&r.model));
        QCOMPARE(r.model.CalibDate(0).toDateTime(), QDateTime(QDate(2024, 1, 15), QTime(9, 30, 12)));
        QCOMPARE(r.model.CalibBefore(1), 20.7f);
        QCOMPARE(r.model.CalibAfter(4), 0.0f);
        QCOMPARE(inter.size(), 1);

        r.sim.injectFault(SimFault::Silence, "SO", -1);
        QVERIFY(!r.link.GetLatestHistory(&r.model));
        QCOMPARE(r.link.Status(), uclKdif::XchgIdle);
    }

    void gasInfoIntoAnotherModel()
    {
        Rig r;
        QVERIFY(r.connect());
        r.sim.device().setNoSensor(3);
        clsInstrument calibration;
        QVERIFY(r.link.GetGasInfo(&calibration));
        QCOMPARE(r.link.Instrument(), &r.model);
        QVERIFY(calibration.GasEnabled(0) && !calibration.GasEnabled(3));
        QCOMPARE(calibration.GasName(2), QStringLiteral("H2S"));
        QVERIFY(!r.model.GasEnabled(0)); // the link's own model is untouched

        r.sim.injectFault(SimFault::Silence, "GJ", -1);
        QVERIFY(!r.link.GetGasInfo(&calibration));
        QCOMPARE(r.link.Status(), uclKdif::XchgIdle);
        QCOMPARE(r.link.Instrument(), &r.model);
        for (int i = 0; i < clsInstrument::Channels; ++i) {
            QVERIFY(!calibration.GasEnabled(i));
            QCOMPARE(calibration.GasFullScale(i), -101.0f);
        }
    }
};

QTEST_GUILESS_MAIN(tst_read)
#include "tst_read.moc"
