/*
 * Checks the Frame codec against hand-made wire vectors. Each *_data slot fills rows whose control
 * characters are spelled as tags, and the matching test slot turns them into real characters
 * through wire() before comparing with Frame::build, ack, nak, checksumValid and visible. build
 * also passes its expected frames to checksumValid, so build and the validator must agree on the
 * checksum. ack and nak are defined by what build gives with the ETB terminator, so changing build
 * shifts all three. In every good vector the two hex digits bring the byte sum from STX through
 * ETX up to a multiple of 256, e.g. 517 + 0xFB = 768.
 */
#include "protocol/Frame.h"

#include <QtTest>

namespace {

// Wire text with control characters spelled out: "<STX>0001RC,R,<ETX>FB<EOT>".
QString wire(QString s)
{
    // Only the tag spellings are replaced, so a row may mix tags with raw control characters, as
    // the visible rows do.
    s.replace(QStringLiteral("<STX>"), QChar(0x02));
    s.replace(QStringLiteral("<ETX>"), QChar(0x03));
    s.replace(QStringLiteral("<EOT>"), QChar(0x04));
    s.replace(QStringLiteral("<ACK>"), QChar(0x06));
    s.replace(QStringLiteral("<NAK>"), QChar(0x15));
    s.replace(QStringLiteral("<ETB>"), QChar(0x17));
    s.replace(QStringLiteral("<CR>"), QChar(0x0D));
    return s;
}

} // namespace

// The frame codec against wire vectors worked out by hand.
class tst_frame : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void build_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("frame");
        // 2+48+48+48+49 + 82+67+44+82+44 + 3 = 517 = 0x205 -> 0x100-0x05 = FB
        QTest::newRow("RC,R,") << "RC,R,"
                               << "<STX>0001RC,R,<ETX>FB<EOT>";
        // 198 + 'z'+'z'+'F' (314) = 512: low byte 0 gives "00"
        QTest::newRow("zzF") << "zzF"
                             << "<STX>0001zzF<ETX>00<EOT>";
        // 198 + 'A'+'F'+','+'W'+','+'1' (65+70+44+87+44+49 = 359) = 557 = 0x22D -> D3
        QTest::newRow("AF,W,1") << "AF,W,1"
                                << "<STX>0001AF,W,1<ETX>D3<EOT>";
    }
    void build()
    {
        QFETCH(QString, text);
        QFETCH(QString, frame);
        // The frame must match byte for byte, and the same hand-made frame must pass
        // checksumValid, which ties the expected digits to the validator as well as to build.
        QCOMPARE(Frame::build(text), wire(frame));
        QVERIFY(Frame::checksumValid(wire(frame)));
    }

    void acknowledgements_data()
    {
        QTest::addColumn<QString>("lastSent");
        QTest::addColumn<QString>("ackText");
        QTest::newRow("EF,R,00") << "<STX>0001EF,R,00<ETX>xx<EOT>"
                                 << "<ACK>EF,R,";
        QTest::newRow("IH,R,0102") << "<STX>0001IH,R,0102<ETX>xx<EOT>"
                                   << "<ACK>IH,R,01";
        // After one acknowledgement the next one echoes that acknowledgement's first characters.
        QTest::newRow("<ACK>EF,R,") << "<STX>0001<ACK>EF,R,<ETX>xx<ETB>"
                                    << "<ACK><ACK>EF,R";
    }
    void acknowledgements()
    {
        QFETCH(QString, lastSent);
        QFETCH(QString, ackText);
        const QString ack = Frame::ack(wire(lastSent));
        // ack is pinned only relative to build with ETB, and the endsWith check fixes that
        // terminator as 0x17.
        QCOMPARE(ack, Frame::build(wire(ackText), Frame::ETB));
        QVERIFY(ack.endsWith(QChar(0x17)));
        QString nakText = wire(ackText);
        // nak is expected to be the same echo with its first character, the ACK, turned into NAK
        // (0x15).
        nakText[0] = QChar(0x15);
        QCOMPARE(Frame::nak(wire(lastSent)), Frame::build(nakText, Frame::ETB));
    }

    void checksumValid_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("valid");
        QTest::newRow("RC good") << "<STX>0001RC,R,<ETX>FB<EOT>" << true;
        // Lower-case hex digits are accepted, so the digits are compared by value rather than by
        // spelling.
        QTest::newRow("RC lower-case digits") << "<STX>0001RC,R,<ETX>fb<EOT>" << true;
        QTest::newRow("RC wrong digits") << "<STX>0001RC,R,<ETX>FC<EOT>" << false;
        // Changing the last ',' (44) to '.' (46) raises the sum from 517 to 519, which would need
        // F9, so FB no longer fits.
        QTest::newRow("RC damaged text") << "<STX>0001RC,R.<ETX>FB<EOT>" << false;
        QTest::newRow("too short") << "<EOT>" << false;
    }
    void checksumValid()
    {
        QFETCH(QString, frame);
        QFETCH(bool, valid);
        QCOMPARE(Frame::checksumValid(wire(frame)), valid);
    }

    void visible_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("shown");
        QTest::newRow("RC,R,") << "<STX>0001RC,R,<ETX>FB<EOT>"
                               << "[STX]0001RC,R,[ETX]FB[EOT]";
        // CR and LF are not bracketed, so line breaks in the shown text stay as they are.
        QTest::newRow("CR and LF kept") << "A<CR>B\nC"
                                        << "A\rB\nC";
        QTest::newRow("named") << "<ACK><NAK><ETB>\x05\x1A\x1B"
                               << "[ACK][NAK][ETB][ENQ][SUB][ESC]";
        // A control character with no name here is shown as two upper-case hex digits in brackets.
        QTest::newRow("0x1F") << "\x1F"
                              << "[1F]";
        QTest::newRow("0x00 0x01") << QString(QChar(0)) + QChar(1) << "[00][01]";
        // Characters above the control range, such as 0xE9, pass through unchanged.
        QTest::newRow("Latin-1 kept") << QString(QChar(0xE9)) << QString(QChar(0xE9));
    }
    void visible()
    {
        QFETCH(QString, frame);
        QFETCH(QString, shown);
        QCOMPARE(Frame::visible(wire(frame)), shown);
    }
};

QTEST_GUILESS_MAIN(tst_frame)
#include "tst_frame.moc"
