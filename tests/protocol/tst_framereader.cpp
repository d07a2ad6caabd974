#include "protocol/FrameReader.h"

#include <QtTest>

namespace {

// Wire text with control characters spelled out: "<STX>0001RC,R,<ETX>FB<EOT>".
QString wire(QString s)
{
    s.replace(QStringLiteral("<STX>"), QChar(0x02));
    s.replace(QStringLiteral("<ETX>"), QChar(0x03));
    s.replace(QStringLiteral("<EOT>"), QChar(0x04));
    s.replace(QStringLiteral("<ETB>"), QChar(0x17));
    s.replace(QStringLiteral("<CR>"), QChar(0x0D));
    s.replace(QStringLiteral("<NUL>"), QChar(0));
    return s;
}

// The items a reader gives for a sequence of reads, each as "A:frame", "B" (broken) or "O"
// (overflow); "|" between items.
QString cut(FrameReader &reader, const QStringList &reads)
{
    QStringList out;
    for (const QString &piece : reads) {
        reader.feed(wire(piece));
        while (const auto item = reader.next()) {
            switch (item->kind) {
            case FrameReader::Kind::Answer: out << QStringLiteral("A:") + item->frame; break;
            case FrameReader::Kind::Broken: out << QStringLiteral("B"); break;
            case FrameReader::Kind::Overflow: out << QStringLiteral("O"); break;
            }
        }
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

class tst_framereader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Reads as they come off the line, and the items the reader must give for them.
    void cutting_data()
    {
        QTest::addColumn<QStringList>("reads");
        QTest::addColumn<QString>("items");
        QTest::addColumn<int>("pending");

        const QString af = QStringLiteral("<STX>0001AF,R,1,<ETX>12<EOT>");
        QTest::newRow("whole frame") << QStringList{af} << "A:" + wire(af) << 0;
        QTest::newRow("split in three")
            << QStringList{"<STX>0001A", "F,R,1,", "<ETX>12<EOT>"} << "A:" + wire(af) << 0;
        QTest::newRow("byte by byte")
            << wire(af).split(QString(), Qt::SkipEmptyParts) << "A:" + wire(af) << 0;
        QTest::newRow("two in one read")
            << QStringList{"<STX>0001L1,R,<ETX>00<ETB><STX>0001L2,R,<ETX>00<EOT>"}
            << wire("A:<STX>0001L1,R,<ETX>00<ETB>|A:<STX>0001L2,R,<ETX>00<EOT>") << 0;
        QTest::newRow("frame and the start of the next")
            << QStringList{"<STX>0001L1,R,<ETX>00<ETB><STX>0001L2"} << wire("A:<STX>0001L1,R,<ETX>00<ETB>")
            << 7;
        QTest::newRow("noise before STX")
            << QStringList{"xx\xff<STX>0001AF,R,1,<ETX>12<EOT>"} << "A:" + wire(af) << 0;
        QTest::newRow("CR inside an answer still arriving")
            << QStringList{"<STX>0001SO,R,a<CR>", "b,<ETX>00<EOT>"}
            << wire("A:<STX>0001SO,R,a<CR>b,<ETX>00<EOT>") << 0;
        QTest::newRow("NUL bytes inside a frame")
            << QStringList{"<STX>00<NUL>01AF,R<NUL>,1,<ETX>12<EOT>"} << "A:" + wire(af) << 0;
        QTest::newRow("lone CR") << QStringList{"<CR>"} << "B" << 0;
        QTest::newRow("garbage then lone CR") << QStringList{"zz", "z<CR>"} << "B" << 0;
        QTest::newRow("garbage waits for more") << QStringList{"zzz"} << "" << 3;
        QTest::newRow("end without STX") << QStringList{"abc<EOT>"} << wire("A:abc<EOT>") << 0;
        QTest::newRow("empty read") << QStringList{""} << "" << 0;
    }

    void cutting()
    {
        QFETCH(QStringList, reads);
        QFETCH(QString, items);
        QFETCH(int, pending);
        FrameReader reader;
        QCOMPARE(cut(reader, reads), items);
        QCOMPARE(reader.pending(), qsizetype(pending));
    }

    // Noise stays in what was received (the serial log shows it) but not in the frame.
    // wholeAnswer() names the waiting text only when next() will give it back as one answer and
    // leave nothing behind: the link sends its next command on it before cutting.
    void wholeAnswer_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("final frame") << "<STX>0001AF,R,1,<ETX>12<EOT>" << true;
        QTest::newRow("frame with more to come") << "<STX>0001L1,R,<ETX>00<ETB>" << true;
        QTest::newRow("CR between fields") << "<STX>0001LS,R,1<CR>2<ETX>00<EOT>" << true;
        QTest::newRow("still arriving") << "<STX>0001AF,R,1,<ETX>1" << false;
        QTest::newRow("noise in front") << "x<STX>0001AF,R,1,<ETX>12<EOT>" << false;
        QTest::newRow("a second STX") << "<STX>00<STX>0001AF,R,1,<ETX>12<EOT>" << false;
        QTest::newRow("two frames") << "<STX>0001L1,R,<ETX>00<ETB><STX>0001L2,R,<ETX>00<EOT>" << false;
        QTest::newRow("behind its end") << "<STX>0001AF,R,1,<ETX>12<EOT>x" << false;
        QTest::newRow("only an end") << "<EOT>" << false;
        QTest::newRow("nothing") << "" << false;
    }

    void wholeAnswer()
    {
        QFETCH(QString, text);
        QFETCH(bool, whole);
        FrameReader reader;
        reader.feed(wire(text));
        const QString answer = reader.wholeAnswer();
        QCOMPARE(!answer.isEmpty(), whole);
        if (!whole)
            return;
        const auto item = reader.next();
        QVERIFY(item && item->kind == FrameReader::Kind::Answer);
        QCOMPARE(item->frame, answer);
        QCOMPARE(item->received, answer);
        QCOMPARE(reader.pending(), 0);
    }

    void receivedKeepsNoise()
    {
        FrameReader reader;
        reader.feed(wire("xy<STX>0001<NUL>A<ETX>00<EOT>"));
        const auto item = reader.next();
        QVERIFY(item);
        QCOMPARE(item->received, wire("xy<STX>0001<NUL>A<ETX>00<EOT>"));
        QCOMPARE(item->frame, wire("<STX>0001A<ETX>00<EOT>"));
    }

    // A run-away answer is dropped once past the limit, and the reader works on afterwards.
    void overflow()
    {
        FrameReader reader(16);
        QCOMPARE(cut(reader, {"<STX>0123456789", "0123456789"}), QStringLiteral("O"));
        QCOMPARE(reader.pending(), qsizetype(0));
        QCOMPARE(cut(reader, {"<STX>0001A<ETX>00<EOT>"}), wire("A:<STX>0001A<ETX>00<EOT>"));
        // Exactly at the limit is still waiting, not an overflow.
        FrameReader edge(4);
        QCOMPARE(cut(edge, {"<STX>abc"}), QString());
        QCOMPARE(edge.pending(), qsizetype(4));
    }

    void clearDropsWaitingText()
    {
        FrameReader reader;
        reader.feed(wire("<STX>0001AF"));
        reader.clear();
        QCOMPARE(reader.pending(), qsizetype(0));
        QCOMPARE(cut(reader, {",R,<ETX>00<EOT>"}), wire("A:,R,<ETX>00<EOT>"));
    }
};

QTEST_GUILESS_MAIN(tst_framereader)
#include "tst_framereader.moc"
