/*
 * Unit tests for the text and number helpers: float to eight-digit hex and back, two-digit hex,
 * the reversible Scramble/Unscramble pair, the interval code table, the key and text filters, and
 * the dash placeholder and blank trimming. Most checks are data-driven: a _data slot fills named
 * rows, and the slot of the same name fetches them with QFETCH. Malformed input is expected to
 * throw TqError, and each failing test checks the error code as well as the fact that something
 * was thrown.
 */
#include "app/Conversions.h"
#include "app/TextFilters.h"
#include "app/TqError.h"
#include "app/modHexSingle.h"

#include <QtTest>

#include <bit>
#include <cstdint>

class tst_conversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Wire images written down from the IEEE 754 layout, not from the code.
    void hexSingle_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<float>("value");
        // Worked row: 1.0 has sign 0, biased exponent 127 (0x7F) and a zero fraction, so its bits
        // are 0x3F800000.
        QTest::newRow("3F800000") << "3F800000" << 1.0f;
        QTest::newRow("C2CA0000") << "C2CA0000" << -101.0f;
        QTest::newRow("00000000") << "00000000" << 0.0f;
        QTest::newRow("42C80000") << "42C80000" << 100.0f;
        QTest::newRow("3E4CCCCD") << "3E4CCCCD" << 0.2f;
        // The smallest positive subnormal cannot be written as a plain literal, so it is built
        // from the bit pattern 1 with std::bit_cast.
        QTest::newRow("00000001") << "00000001" << std::bit_cast<float>(std::uint32_t(1));
    }
    void hexSingle()
    {
        QFETCH(QString, hex);
        QFETCH(float, value);
        QCOMPARE(HexOfSingle(value), hex);
        QCOMPARE(SingleFromHex(hex), value);
        // Lower-case digits must parse too, while HexOfSingle is expected to write upper case.
        QCOMPARE(SingleFromHex(hex.toLower()), value);
    }

    void hexSingleKeepsEveryBitPattern()
    {
        // These patterns are negative zero, a NaN with a payload and negative infinity. The
        // comparison is done on the hex text because -0 equals +0 as a float and a NaN never
        // equals itself.
        for (const char *hex : {"80000000", "7FC00001", "FF800000"})
            QCOMPARE(HexOfSingle(SingleFromHex(QLatin1String(hex))), QLatin1String(hex));
    }

    void singleFromMalformedHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("3F80000 short") << "3F80000";
        QTest::newRow("3F80000G") << "3F80000G";
        // The leading blank and the minus sign keep the text at eight characters, so these rows
        // need a per-character check, not just a length check.
        QTest::newRow(" 3F80000") << " 3F80000";
        QTest::newRow("-3F80000") << "-3F80000";
        QTest::newRow("*****") << "*****";
        // U+0663 is a digit to Unicode but not a hex digit, so a check that accepts any Unicode
        // digit fails this row.
        QTest::newRow("3F80\u0663000 arabic digit") << QStringLiteral("3F80\u0663000");
    }
    void singleFromMalformedHex()
    {
        QFETCH(QString, text);
        try {
            SingleFromHex(text);
            QFAIL("no error");
        } catch (const TqError &e) {
            // Malformed hex must raise TypeMismatch; any other exception type escapes the catch
            // and fails the test as well.
            QCOMPARE(e.code(), TqError::TypeMismatch);
        }
    }

    void twoDigitHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("f") << "f"
                           << "0F";
        QTest::newRow("A5") << "A5"
                            << "A5";
        // Empty text yields a single "0", not "00"; "f" is padded and upper-cased, and "1FF" keeps
        // only its last two digits.
        QTest::newRow("") << ""
                          << "0";
        QTest::newRow("1FF") << "1FF"
                             << "FF";
    }
    void twoDigitHex()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TwoDigitHex(text), expected);
    }

    void scramble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("scrambled");
        // Each input character becomes two output characters, so three letters give six.
        QTest::newRow("abc") << "abc"
                             << "GLILKL";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("vordu") << "vordu"
                               << "LMFMJMMLOM";
    }
    void scramble()
    {
        QFETCH(QString, text);
        QFETCH(QString, scrambled);
        QCOMPARE(Scramble(text), scrambled);
        // Both directions run on the same row, so each pair is both a known scramble and a known
        // unscramble.
        QCOMPARE(Unscramble(scrambled), text);
    }

    // Every single-byte code at every position 0..255, and the double pass the configuration uses.
    void scrambleRoundTripsAllCodes()
    {
        QString all;
        for (int c = 0; c < 256; ++c)
            all += QChar(c);
        // Reversing places each code c also at position 255 - c, so each code is tried at a second
        // position.
        QString reversed = all;
        std::reverse(reversed.begin(), reversed.end());
        for (const QString &t : {all, reversed}) {
            QCOMPARE(Unscramble(Scramble(t)), t);
            // The double pass needs scrambled text to be valid input for a second Scramble, and
            // the two Unscrambles to undo both passes in reverse order.
            QCOMPARE(Unscramble(Unscramble(Scramble(Scramble(t)))), t);
        }
    }

    // Damaged text is of odd length or holds characters outside the scrambled range, and must
    // raise InvalidCall.
    void unscrambleDamagedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("GLI odd") << "GLI";
        QTest::newRow("!! below") << "!!";
        QTest::newRow("F~ above") << "F~";
        QTest::newRow("FF at pair 1") << "GLFF"; // code 0 - 1
    }
    void unscrambleDamagedText()
    {
        QFETCH(QString, text);
        try {
            Unscramble(text);
            QFAIL("no error");
        } catch (const TqError &e) {
            QCOMPARE(e.code(), TqError::InvalidCall);
        }
    }

    void intervalCode_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<int>("code");
        // 300 maps to 5, and so do the unlisted 45, 0 and -10, so 5 is the result for any interval
        // not in the table.
        const QList<QPair<int, int>> rows = {{10, 0},  {20, 1},  {30, 2}, {60, 3}, {180, 4},
                                             {600, 6}, {300, 5}, {45, 5}, {0, 5},  {-10, 5}};
        for (const auto &[s, c] : rows)
            QTest::newRow(qPrintable(QString::number(s))) << s << c;
    }
    void intervalCode()
    {
        QFETCH(int, seconds);
        QFETCH(int, code);
        QCOMPARE(IntervalCode(qint16(seconds)), qint16(code));
    }

    void keyFilters_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("data");
        QTest::addColumn<bool>("station");
        // Each row gives one key code and whether the data filter and the station filter must let
        // it through.
        auto row = [](const char *name, int key, bool data, bool station) {
            QTest::newRow(name) << key << data << station;
        };
        row("backspace", 8, true, true);
        row("tab", 9, false, false);
        row("CR", 13, false, false);
        row("blank", ' ', true, true);
        row("0", '0', true, true);
        row("9", '9', true, true);
        row("A", 'A', true, true);
        row("Z", 'Z', true, true);
        row("a", 'a', true, true);
        row("z", 'z', true, true);
        // The star is allowed only in data, while underscore, slash and angle brackets are allowed
        // only in station text.
        row("*", '*', true, false);
        row("-", '-', true, true);
        row("_", '_', false, true);
        row("/", '/', false, true);
        row(">", '>', false, true);
        row("<", '<', false, true);
        row(".", '.', false, false);
        row(",", ',', false, false);
        row("~", '~', false, false);
        row("DEL", 127, false, false);
        // 0xE9 and -1 check that codes outside printable ASCII are refused after the cast to
        // qint16, whatever their sign.
        row("e acute", 0xE9, false, false);
        row("negative", -1, false, false);
    }
    void keyFilters()
    {
        QFETCH(int, key);
        QFETCH(bool, data);
        QFETCH(bool, station);
        QCOMPARE(DataKeyAllowed(qint16(key)), data);
        QCOMPARE(StationKeyAllowed(qint16(key)), station);
    }

    void textChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("station");
        QTest::addColumn<bool>("digits");
        // Empty text counts both as all digits and as station text.
        QTest::newRow("empty") << "" << true << true;
        QTest::newRow("0123") << "0123" << true << true;
        QTest::newRow("Tank-3 <B>/x_y") << "Tank-3 <B>/x_y" << true << false;
        QTest::newRow("12 3") << "12 3" << true << false;
        QTest::newRow("a*b") << "a*b" << false << false;
        QTest::newRow("Caf\u00e9") << QStringLiteral("Caf\u00e9") << false << false;
        QTest::newRow("tab") << "a\tb" << false << false;
        // The minus sign is a station character but not a digit.
        QTest::newRow("-1") << "-1" << true << false;
    }
    void textChecks()
    {
        QFETCH(QString, text);
        QFETCH(bool, station);
        QFETCH(bool, digits);
        QCOMPARE(IsStationText(text), station);
        QCOMPARE(IsAllDigits(text), digits);
    }

    void dashPlaceholder_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        // Blank text becomes 16 dashes for kinds 0 and 1 and 20 dashes for kinds 2 and 3, and it
        // stays empty for kinds 4 and -1. Non-blank text comes back trimmed.
        const QString d16(16, u'-'), d20(20, u'-');
        QTest::newRow("' SN01 ' 0") << " SN01 " << 0 << "SN01";
        QTest::newRow("'' 0") << "" << 0 << d16;
        QTest::newRow("'   ' 1") << "   " << 1 << d16;
        QTest::newRow("'' 2") << "" << 2 << d20;
        QTest::newRow("' ' 3") << " " << 3 << d20;
        QTest::newRow("'' 4") << "" << 4 << "";
        QTest::newRow("'  ' -1") << "  " << -1 << "";
        QTest::newRow("'x' 4") << "x" << 4 << "x";
    }
    void dashPlaceholder()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QCOMPARE(DashPlaceholder(text, kind), expected);
    }

    void trimBlanksKeepsTabs()
    {
        QCOMPARE(TrimBlanks(QStringLiteral("  a b  ")), QStringLiteral("a b"));
        // Only blanks are trimmed: tabs at either end stay, unlike QString::trimmed, which strips
        // all white space.
        QCOMPARE(TrimBlanks(QStringLiteral("\ta\t")), QStringLiteral("\ta\t"));
    }
};

// Runs the tests with a QCoreApplication, since nothing here needs widgets.
QTEST_GUILESS_MAIN(tst_conversions)
#include "tst_conversions.moc"
