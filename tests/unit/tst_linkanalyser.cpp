// The link analyser's reading of serial logs: the reader's cutting of lines into records, and the
// decoder's exchanges (repeats, faults, answers, operations) for logs written as the link writes
// them.

#include "analysis/ExchangeDecoder.h"
#include "analysis/ExchangeSummary.h"
#include "analysis/LogExchangeText.h"
#include "analysis/SerialLogReader.h"
#include "link/SerialLog.h"
#include "protocol/Frame.h"

#include <QtTest>

namespace {

// The time is counted in seconds from noon, so stamp(3) formats 12 * 3600 + 3 = 43203. demoMarked
// expects the stamp to be followed by a space at index 8.
QByteArray stamp(int second)
{
    return LogExchangeText::time(12 * 3600 + second).toLatin1() + ' ';
}

// A line as the link writes a frame it sent or received.
QByteArray sent(int second, const QString &text)
{
    // "W : " marks a frame the link sent and "R : " one it received. Frame::visible writes control
    // characters as bracketed names, such as [STX].
    return stamp(second) + "W : " + Frame::visible(Frame::build(text)).toLatin1() + "\r\n";
}

// An answer ends with EOT unless the caller asks for another end; the listing row ends a middle
// frame with ETB.
QByteArray received(int second, const QString &text, char16_t end = Frame::EOT)
{
    return stamp(second) + "R : " + Frame::visible(Frame::build(text, end)).toLatin1() + "\r\n";
}

// A note is a time-stamped line of free text, like the link's own messages "<<< Checksum error
// >>>" and "= timeout =".
QByteArray note(int second, const char *text)
{
    return stamp(second) + text + "\r\n";
}

// An answer with its checksum digits spoilt.
QByteArray badChecksum(int second, const QString &text)
{
    QString frame = Frame::build(text);
    // A frame ends in ETX, two checksum digits and EOT, so size() - 2 is the last checksum digit.
    // It is flipped between '0' and '1', which always changes it, for example "[ETX]00[EOT]"
    // becomes "[ETX]01[EOT]".
    frame[frame.size() - 2] = frame.at(frame.size() - 2) == u'0' ? u'1' : u'0';
    return stamp(second) + "R : " + Frame::visible(frame).toLatin1() + "\r\n";
}

// The same log as the demo writes it: every time-stamped line marked after its time.
QByteArray demoMarked(const QByteArray &log)
{
    // Splitting at LF leaves each CR in place, so join gives back the same line ends.
    QList<QByteArray> lines = log.split('\n');
    // Only lines with a readable time followed by a space get the mark, right after that space.
    // Continuation lines of a broken answer have no time and stay as they are.
    for (QByteArray &line : lines)
        if (SerialLogReader::timeOf(line) >= 0 && line.size() > 8 && line.at(8) == ' ')
            line.insert(9, SerialLog::DemoMark.toByteArray());
    return lines.join('\n');
}

// The whole pipeline runs on one log. All bytes are fed before finish, so a last line without a
// line end still becomes a record. The decoder's finish closes the last open exchange before it is
// read out.
QList<LogExchange> decode(const QByteArray &log)
{
    SerialLogReader reader;
    ExchangeDecoder decoder;
    decoder.setSource(QStringLiteral("test.log"));
    reader.feed(log);
    reader.finish();
    // next returns an empty optional once nothing is ready, which ends each loop.
    while (const auto r = reader.next())
        decoder.add(*r);
    decoder.finish();
    QList<LogExchange> out;
    while (auto ex = decoder.next())
        out.append(*ex);
    return out;
}

// "A1,R x2 data: 1 checksum" - what a test compares of an exchange.
QString signature(const LogExchange &ex)
{
    QStringList problems;
    for (const LogExchange::Problem &p : ex.problems)
        problems << QStringLiteral("%1 %2").arg(p.send).arg(LogExchangeText::problemKind(p.kind));
    // The result reads as the code, the number of sends, the answer, FAILED when the exchange
    // failed, and each problem with the number of the send it belongs to.
    return QStringLiteral("%1 x%2 %3%4%5")
        .arg(ex.code)
        .arg(ex.sends)
        .arg(LogExchangeText::answer(ex.answer), ex.failed ? QStringLiteral(" FAILED") : QString(),
             problems.isEmpty() ? QString() : QStringLiteral(": ") + problems.join(QStringLiteral(", ")));
}

// Five warning levels; "*****" and "ALRM" come back as "not used" and "alarm" in
// fieldsInTechniciansWords.
const QString Levels = QStringLiteral("   10, 19.5,*****,  100,  ALRM");

} // namespace

class tst_linkanalyser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void visibleFormReadsBack()
    {
        // Every character a frame can hold comes back from the log's visible form.
        QString all;
        // CR and LF are left out because they break log lines; every other Latin-1 character must
        // survive visible and frameOf.
        for (int c = 0; c < 256; ++c)
            if (c != '\n' && c != '\r')
                all += QChar(char16_t(c));
        QCOMPARE(SerialLogReader::frameOf(Frame::visible(all).toLatin1()), all);
        // Brackets that name nothing are text.
        QCOMPARE(SerialLogReader::frameOf("[41][STX"), QStringLiteral("[41][STX"));
    }

    void recordsOfAFile()
    {
        // An answer whose CRs break it over lines is one record; a message's own line break leaves
        // an empty line; text with no time stamp and nothing to continue is unreadable.
        const QByteArray log = sent(0, QStringLiteral("HA,R,")) + stamp(1) +
                               "R : [STX]0001HA,R,0001\r0002\r\n" + "0003[ETX]00[EOT]\r\n" +
                               note(2, "--- Finished ---\r\n") + "stray text\r\n" + "12:00:0";
        SerialLogReader reader;
        // Fed a byte at a time: nothing depends on where the pieces end.
        for (const char c : log)
            reader.feed(QByteArrayView(&c, 1));
        reader.finish();
        QList<LogRecord> records;
        while (const auto r = reader.next())
            records << *r;
        QCOMPARE(records.size(), 5);
        QCOMPARE(records.at(1).kind, LogRecord::Kind::Received);
        // The answer's lone CR stays a CR, while the CR LF that breaks it across lines becomes LF.
        QCOMPARE(records.at(1).text, QStringLiteral("\x02") + QStringLiteral("0001HA,R,0001\r0002\n0003") +
                                         QChar(0x03) + QStringLiteral("00") + QChar(0x04));
        QCOMPARE(records.at(1).time, 12 * 3600 + 1);
        QCOMPARE(records.at(2).text, QStringLiteral("--- Finished ---"));
        QCOMPARE(records.at(3).kind, LogRecord::Kind::Unreadable);
        QCOMPARE(records.at(3).line, 6);
        QVERIFY(records.at(3).text.startsWith(QStringLiteral("no time stamp")));
        // Only finish reads this piece, since it has no line end.
        QCOMPARE(records.at(4).kind, LogRecord::Kind::Unreadable); // cut in its time stamp
    }

    void badInputNeverStops_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("unreadable");
        QTest::addColumn<int>("exchanges");
        // i * 7 % 256 runs through every byte value, NUL and line ends included, so the 4096 bytes
        // break into many lines.
        QByteArray binary(4096, '\0');
        for (int i = 0; i < binary.size(); ++i)
            binary[i] = char(i * 7 % 256);
        QTest::newRow("binary") << binary << 17 << 0;
        // A 1 MiB line with no line end gives one unreadable record and nothing else.
        QTest::newRow("one line of 1 MB") << QByteArray(1 << 20, 'x') << 1 << 0;
        // Another program's time stamps are not read as this log's, so each line is unreadable.
        QTest::newRow("another program's log")
            << QByteArray("Dec 13 12:00:01 host kernel: usb 1-1: new device\nDec 13 12:00:02 host x\n") << 2
            << 0;
        // The 100000-byte answer becomes one unreadable record, and the two sends around it still
        // become exchanges.
        QTest::newRow("a huge line between good ones")
            << sent(0, QStringLiteral("VP,R,")) + stamp(1) + "R : " + QByteArray(100000, 'A') + "\r\n" +
                   sent(2, QStringLiteral("XZ,R,"))
            << 1 << 2;
    }

    void badInputNeverStops()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, unreadable);
        QFETCH(int, exchanges);
        int bad = 0;
        int good = 0;
        for (const LogExchange &ex : decode(input))
            (ex.kind == LogExchange::Kind::Unreadable ? bad : good)++;
        QCOMPARE(bad, unreadable);
        QCOMPARE(good, exchanges);
    }

    void exchanges_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QStringList>("expected");
        const QString a1 = QStringLiteral("A1,R,");
        const QString a1Answer = QStringLiteral("A1,R,") + Levels;

        // A2 is never answered before the log ends, so its exchange fails.
        QTest::newRow("answered") << sent(0, a1) + received(0, a1Answer) + sent(1, QStringLiteral("A2,R,"))
                                  << QStringList{QStringLiteral("A1,R x1 data"),
                                                 QStringLiteral("A2,R x1 no answer FAILED: 1 no answer")};
        // Sending A1 again three seconds later counts the first send as timed out; the second
        // send's answer still makes the exchange end with data.
        QTest::newRow("time-out, then answered") << sent(0, a1) + sent(3, a1) + received(3, a1Answer)
                                                 << QStringList{QStringLiteral("A1,R x2 data: 1 no answer")};
        // The checksum note belongs to send 1, and the repeat's answer closes the exchange.
        QTest::newRow("bad checksum, repeated")
            << sent(0, a1) + badChecksum(0, a1Answer) + note(0, "<<< Checksum error >>>") + sent(0, a1) +
                   received(1, a1Answer)
            << QStringList{QStringLiteral("A1,R x2 data: 1 checksum")};
        // A NAK (0x15) answer with a refusal note on both sends fails the exchange.
        QTest::newRow("refused each time")
            << sent(0, a1) + received(0, QStringLiteral("A1,R,\x15")) + note(0, "<<< A1,R refused >>>") +
                   sent(0, a1) + received(0, QStringLiteral("A1,R,\x15")) + note(0, "<<< A1,R refused >>>")
            << QStringList{QStringLiteral("A1,R x2 refused FAILED: 1 refused, 2 refused")};
        // A note ending "value left unread" keeps the refusal as a problem without failing the
        // exchange.
        QTest::newRow("optional value refused")
            << sent(0, QStringLiteral("AS,R,")) + received(0, QStringLiteral("AS,R,\x15")) +
                   note(0, "<<< AS,R refused >>> value left unread")
            << QStringList{QStringLiteral("AS,R x1 refused: 1 refused")};
        // Bytes before the STX count as noise on send 1, and the frame behind them is still read
        // as data.
        QTest::newRow("noise in front") << sent(0, a1) + stamp(0) + "R : xx[1F]" +
                                               Frame::visible(Frame::build(a1Answer)).toLatin1() + "\r\n"
                                        << QStringList{QStringLiteral("A1,R x1 data: 1 noise")};
        // The sent value is padded with spaces and the good answer is not, yet it counts as an
        // echo. The wrong echo and the response note both go to send 1.
        QTest::newRow("echo that differs")
            << sent(0, QStringLiteral("XZ,W,USER01          ")) + received(0, QStringLiteral("XZ,W,USER02")) +
                   note(0, "<<< Response error >>>") + sent(0, QStringLiteral("XZ,W,USER01          ")) +
                   received(0, QStringLiteral("XZ,W,USER01"))
            << QStringList{QStringLiteral("XZ,W x2 echo: 1 response, 1 response")};
        // An answer holding ACK (0x06) is read as acknowledged.
        QTest::newRow("acknowledged")
            << sent(0, QStringLiteral("DW,W,")) + received(0, QStringLiteral("DW,W,\x06"))
            << QStringList{QStringLiteral("DW,W x1 acknowledged")};
        // A NUL inserted at index 3 of the answer frame does not keep it from being acknowledged.
        QTest::newRow("acknowledged, a NUL byte on the line")
            << sent(0, QStringLiteral("DW,W,")) + stamp(0) + "R : " +
                   Frame::visible(Frame::build(QStringLiteral("DW,W,\x06")).insert(3, QChar(0))).toLatin1() +
                   "\r\n"
            << QStringList{QStringLiteral("DW,W x1 acknowledged")};
        // The format note comes after A2 was sent but belongs to the earlier A1 answer. The A1
        // that is sent again joins that first exchange, so A1 has two sends and A2 is left clean.
        QTest::newRow("format error found after the next command left")
            << sent(0, a1) + received(0, a1Answer) + sent(0, QStringLiteral("A2,R,")) +
                   note(0, "<<< Format error >>>") + received(0, QStringLiteral("A2,R,") + Levels) +
                   sent(0, a1) + received(0, a1Answer)
            << QStringList{QStringLiteral("A1,R x2 data: 1 format"), QStringLiteral("A2,R x1 data")};
        // An answer to another command does not answer A1, so A1 fails.
        QTest::newRow("answer of another command")
            << sent(0, a1) + received(0, QStringLiteral("A2,R,") + Levels)
            << QStringList{QStringLiteral("A1,R x1 no answer FAILED: 1 unexpected answer")};
        // A line-level note such as a parity error is recorded as a problem of the send in flight.
        QTest::newRow("line event") << sent(0, a1) + note(0, "Parity Error. Date = 2026/12/13 12:00:00")
                                    << QStringList{QStringLiteral(
                                           "A1,R x1 no answer FAILED: 1 line event, 1 no answer")};
        // A block that timed out and was asked for again stays one EP exchange, with two sends and
        // a block answer.
        QTest::newRow("flash block timed out, then whole")
            << sent(0, QStringLiteral("EP,R,0000")) + note(3, "= timeout =") +
                   note(3, "--- Dump List Download Finished. ---(2026/12/13 12:00:03[Time = ])") +
                   note(3, "<<< Block 0000 not answered: asked for again >>>") +
                   sent(3, QStringLiteral("EP,R,0000")) +
                   note(4, "--- Dump List Download Finished. ---(2026/12/13 12:00:04[Time = ])")
            << QStringList{QStringLiteral("EP,R x2 block: 1 no answer")};
        // A listing comes in several frames, each middle one ending in ETB, and the
        // acknowledgement the PC writes between them is not counted as a send.
        QTest::newRow("listing in frames")
            << sent(0, QStringLiteral("EF,R,")) + received(0, QStringLiteral("EF,R,0000,00"), Frame::ETB) +
                   stamp(0) +
                   "W : " + Frame::visible(Frame::ack(Frame::build(QStringLiteral("EF,R,")))).toLatin1() +
                   "\r\n" + received(1, QStringLiteral("EF,R,0010,00"))
            << QStringList{QStringLiteral("EF,R x1 data")};
    }

    // Each log reads the same as written before the demo mark existed and as the demo writes it;
    // only the demo's exchanges say DEMO.
    void exchanges()
    {
        QFETCH(QByteArray, log);
        QFETCH(QStringList, expected);
        // Each log is decoded twice, plain and with demo marks, and must give the same signatures
        // both times.
        for (const bool demo : {false, true}) {
            QStringList got;
            for (const LogExchange &ex : decode(demo ? demoMarked(log) : log)) {
                got << signature(ex);
                QCOMPARE(ex.demo, demo);
                QCOMPARE(LogExchangeText::entry(ex).startsWith(LogExchangeText::time(ex.time) + " DEMO "),
                         demo);
                QCOMPARE(LogExchangeText::json(ex).value(QStringLiteral("demo")).toBool(), demo);
            }
            QCOMPARE(got, expected);
        }
    }

    void fieldsInTechniciansWords()
    {
        // GJ answers with one channel description followed by four fields of 25 asterisks.
        const QByteArray log =
            sent(0, QStringLiteral("GJ,R,")) +
            received(0, QStringLiteral("GJ,R,CO           500    1ppm ,") + QString(25, u'*') + u',' +
                            QString(25, u'*') + u',' + QString(25, u'*') + u',' + QString(25, u'*')) +
            sent(1, QStringLiteral("A1,W,") + Levels) + received(1, QStringLiteral("A1,W,") + Levels) +
            sent(2, QStringLiteral("AF,W,1")) + received(2, QStringLiteral("AF,W,1"));
        const QList<LogExchange> xs = decode(log);
        // The three exchanges are GJ, A1,W and AF,W, in log order.
        QCOMPARE(xs.size(), 3);
        QCOMPARE(xs.at(1).meaning, QStringLiteral("Write warning levels"));
        // The fields are named in the technician's terms: "*****" reads as not used and "ALRM" as
        // alarm.
        QCOMPARE(
            LogExchangeText::fields(xs.at(1).fields),
            QStringLiteral("Warning 1 = 10 ppm, Warning 2 = 19.5, Warning 3 = not used, Warning 4 = 100, "
                           "Warning 5 = alarm"));
        QCOMPARE(xs.at(1).answer, LogExchange::Answer::Echo);
        QCOMPARE(xs.at(2).meaning, QStringLiteral("Switch alarm function"));
        QCOMPARE(LogExchangeText::fields(xs.at(2).fields), QStringLiteral("Alarm function = ON"));
        // Only the first 50 characters are compared, which covers channel 1's description.
        QCOMPARE(LogExchangeText::fields(xs.at(0).answerFields).left(50),
                 QStringLiteral("Channel 1 = CO, full scale 500 ppm, resolution 1, "));
    }

    void operationsFromTheCommands()
    {
        // Connect (probe, alarm state), a read, an Update ending with DW, an alarm switch (which asks
        // the model first), another read.
        QByteArray log = sent(0, QStringLiteral("RC,R,")) + received(0, QStringLiteral("RC,R,TQ-5000")) +
                         sent(0, QStringLiteral("AF,R,")) + received(0, QStringLiteral("AF,R,1"));
        // The three reads come as one group at second 1.
        for (const char *read : {"VP,R,", "XZ,R,", "AF,R,"})
            log += sent(1, QString::fromLatin1(read)) + received(1, QString::fromLatin1(read) + u'1');
        log += sent(2, QStringLiteral("AP,W,1")) + received(2, QStringLiteral("AP,W,1")) +
               sent(2, QStringLiteral("DW,W,")) + received(2, QStringLiteral("DW,W,\x06"));
        log += sent(3, QStringLiteral("RC,R,")) + received(3, QStringLiteral("RC,R,TQ-5000")) +
               sent(3, QStringLiteral("AF,W,0")) + received(3, QStringLiteral("AF,W,0"));
        log += sent(4, QStringLiteral("VP,R,")) + received(4, QStringLiteral("VP,R,1"));
        QStringList ops;
        ExchangeSummary summary;
        for (const LogExchange &ex : decode(log)) {
            ops << LogExchangeText::operation(ex);
            summary.add(ex);
        }
        // Each exchange is named after the operation it belongs to, and the operation is numbered
        // by the runs of that name. The RC probe before AF,W goes to the alarm switch, and the
        // last VP starts read #2.
        QCOMPARE(ops, (QStringList{"connect #1", "connect #1", "read #1", "read #1", "read #1", "Update #1",
                                   "Update #1", "alarm switch #1", "alarm switch #1", "read #2"}));
        QStringList runs;
        for (const ExchangeSummary::Line &l : summary.operations())
            runs << QStringLiteral("%1 %2/%3").arg(l.name).arg(l.runs).arg(l.exchanges);
        // Each line gives the name, its number of runs and its number of exchanges: read ran
        // twice, with 3 + 1 = 4 exchanges.
        QCOMPARE(runs, (QStringList{"connect 1/2", "read 2/4", "Update 1/2", "alarm switch 1/2"}));
    }
};

QTEST_GUILESS_MAIN(tst_linkanalyser)
#include "tst_linkanalyser.moc"
