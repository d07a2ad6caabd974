/*
 * Table-driven checks of FieldCodec's readers and writers for the instrument's fixed-width text
 * fields: text, decimal and hex integers, flags, reals, five-character numbers, level words, hex
 * singles, twelve-digit dates, gas records and gas-table entries. Each row pairs a wire string
 * with the value expected from it; where a writer exists the test also writes the value back and
 * compares with the wire. A reader that rejects its input returns an empty optional, which the
 * rows give as kNoInt or kNoFloat, and the 16-bit and 32-bit integer readers are widened to one
 * optional<int> so a single column type compares both.
 */
#include "protocol/FieldCodec.h"

#include <QtTest>

#include <optional>

// Wire vectors are written down by hand from the field layouts, not produced by the codec.
using namespace FieldCodec;

// QTest columns of these optional types need the types registered with the meta-type system.
Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(std::optional<float>)

namespace {

// An empty optional stays empty; a value is widened to int, so 16-bit and 32-bit results compare
// against the same column.
std::optional<int> widen(std::optional<qint16> v)
{
    return v ? std::optional<int>(*v) : std::nullopt;
}

std::optional<int> widen(std::optional<qint32> v)
{
    return v ? std::optional<int>(*v) : std::nullopt;
}

// Empty optionals stand for a rejected field in the data rows.
const std::optional<int> kNoInt;
const std::optional<float> kNoFloat;

} // namespace

class tst_fieldcodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void text_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("wire");
        QTest::newRow("AB  ") << "AB" << 4 << "AB  ";
        QTest::newRow("ABCD (cut)") << "ABCDEFG" << 4 << "ABCD";
        QTest::newRow("blank") << "" << 3 << "   ";
        QTest::newRow("exact") << "0123456789" << 10 << "0123456789";
    }
    void text()
    {
        QFETCH(QString, value);
        QFETCH(int, width);
        QFETCH(QString, wire);
        // The writer pads with spaces or cuts to the width, e.g. ABCDEFG at width 4 gives ABCD.
        QCOMPARE(writeText(value, width), wire);
        // Reading trims the padding, so the round trip returns the value cut to width and trimmed:
        // AB at width 4 comes back as AB.
        QCOMPARE(readText(wire), value.left(width).trimmed());
    }

    void readDecimal_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<std::optional<int>>("dec16");
        QTest::addColumn<std::optional<int>>("dec32");
        QTest::newRow("12") << "12" << std::optional<int>(12) << std::optional<int>(12);
        QTest::newRow("-5") << "-5" << std::optional<int>(-5) << std::optional<int>(-5);
        QTest::newRow(" 7 ") << " 7 " << std::optional<int>(7) << std::optional<int>(7);
        // Fractions round half to even: 2.5 gives 2, 3.5 gives 4.
        QTest::newRow("2.5 half to even") << "2.5" << std::optional<int>(2) << std::optional<int>(2);
        QTest::newRow("3.5 half to even") << "3.5" << std::optional<int>(4) << std::optional<int>(4);
        QTest::newRow("1E3") << "1E3" << std::optional<int>(1000) << std::optional<int>(1000);
        QTest::newRow("32767") << "32767" << std::optional<int>(32767) << std::optional<int>(32767);
        // 32768 is one past the 16-bit maximum, so only readDec32 accepts it; 2147483648 is one
        // past the 32-bit maximum and both reject it.
        QTest::newRow("32768") << "32768" << kNoInt << std::optional<int>(32768);
        QTest::newRow("-32769") << "-32769" << kNoInt << std::optional<int>(-32769);
        QTest::newRow("2147483648") << "2147483648" << kNoInt << kNoInt;
        // Empty text, trailing letters and a doubled sign are all rejected, though surrounding
        // spaces are accepted as for " 7 ".
        QTest::newRow("empty") << "" << kNoInt << kNoInt;
        QTest::newRow("1A") << "1A" << kNoInt << kNoInt;
        QTest::newRow("--1") << "--1" << kNoInt << kNoInt;
    }
    void readDecimal()
    {
        QFETCH(QString, wire);
        QFETCH(std::optional<int>, dec16);
        QFETCH(std::optional<int>, dec32);
        QCOMPARE(widen(readDec(wire)), dec16);
        QCOMPARE(widen(readDec32(wire)), dec32);
    }

    void writeDecimal()
    {
        QCOMPARE(writeDec(-5), QStringLiteral("-5"));
        QCOMPARE(writeDec(0), QStringLiteral("0"));
        // writeDec is not limited to 16 bits: 70000 is written in full.
        QCOMPARE(writeDec(70000), QStringLiteral("70000"));
    }

    void writeHexFields_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("wire");
        QTest::newRow("00FF") << 255 << 4 << "00FF";
        // Negative values are written in two's complement cut to the digits asked for: -1 in four
        // digits is FFFF, -32768 is 8000.
        QTest::newRow("FFFF (-1)") << -1 << 4 << "FFFF";
        QTest::newRow("8000 (-32768)") << -32768 << 4 << "8000";
        QTest::newRow("FFFF (65535)") << 65535 << 4 << "FFFF";
        QTest::newRow("0000") << 0 << 4 << "0000";
        QTest::newRow("05") << 5 << 2 << "05";
        QTest::newRow("FF (-1)") << -1 << 2 << "FF";
        QTest::newRow("FE (-2)") << -2 << 2 << "FE";
        // Only the low byte fits two digits, so 0x1FF keeps FF.
        QTest::newRow("FF (0x1FF cut)") << 0x1FF << 2 << "FF";
    }
    void writeHexFields()
    {
        QFETCH(int, value);
        QFETCH(int, digits);
        QFETCH(QString, wire);
        QCOMPARE(writeHex(value, digits), wire);
    }

    void readHexFields_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<std::optional<int>>("hex16");
        QTest::addColumn<std::optional<int>>("hex32");
        QTest::newRow("00FF") << "00FF" << std::optional<int>(255) << std::optional<int>(255);
        QTest::newRow("ff") << "ff" << std::optional<int>(255) << std::optional<int>(255);
        // readHex16 reads four digits as a signed 16-bit value, so FFFF is -1, while readHex32
        // gives 65535 for the same text.
        QTest::newRow("FFFF") << "FFFF" << std::optional<int>(-1) << std::optional<int>(65535);
        QTest::newRow("8000") << "8000" << std::optional<int>(-32768) << std::optional<int>(32768);
        QTest::newRow("0000000A") << "0000000A" << std::optional<int>(10) << std::optional<int>(10);
        // Five digits no longer fit 16 bits; nine no longer fit 32, and FFFFFFFF reads as -1 in
        // the signed 32-bit result.
        QTest::newRow("10000") << "10000" << kNoInt << std::optional<int>(65536);
        QTest::newRow("FFFFFFFF") << "FFFFFFFF" << kNoInt << std::optional<int>(-1);
        QTest::newRow("100000000") << "100000000" << kNoInt << kNoInt;
        QTest::newRow("empty") << "" << kNoInt << kNoInt;
        QTest::newRow("G1") << "G1" << kNoInt << kNoInt;
        // Spaces and a sign are not hex digits here, unlike the decimal reader that accepts
        // spaces.
        QTest::newRow(" 1") << " 1" << kNoInt << kNoInt;
        QTest::newRow("-1") << "-1" << kNoInt << kNoInt;
    }
    void readHexFields()
    {
        QFETCH(QString, wire);
        QFETCH(std::optional<int>, hex16);
        QFETCH(std::optional<int>, hex32);
        QCOMPARE(widen(readHex16(wire)), hex16);
        QCOMPARE(widen(readHex32(wire)), hex32);
    }

    void flag_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("value");
        QTest::newRow("1") << "1" << 1;
        // In every row the value is 1 exactly when the first character is 1: 10 gives 1, while 2
        // and " 1" give 0.
        QTest::newRow("10") << "10" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("2") << "2" << 0;
        QTest::newRow(" 1") << " 1" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void flag()
    {
        QFETCH(QString, wire);
        QFETCH(int, value);
        QCOMPARE(int(readFlag(wire)), value);
    }
    void writeFlags()
    {
        QCOMPARE(writeFlag(0), QStringLiteral("0"));
        QCOMPARE(writeFlag(1), QStringLiteral("1"));
        // Any nonzero value, negative or large, is written as 1.
        QCOMPARE(writeFlag(-1), QStringLiteral("1"));
        QCOMPARE(writeFlag(30), QStringLiteral("1"));
    }

    void real_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<std::optional<float>>("value");
        QTest::newRow("12.5") << "12.5" << std::optional<float>(12.5f);
        // Leading spaces and a missing integer part are accepted.
        QTest::newRow("  0.1") << "  0.1" << std::optional<float>(0.1f);
        QTest::newRow("-3") << "-3" << std::optional<float>(-3.0f);
        QTest::newRow(".5") << ".5" << std::optional<float>(0.5f);
        // 1e39 is beyond the largest single-precision value, so it is rejected rather than read as
        // infinity.
        QTest::newRow("1e39 beyond single") << "1e39" << kNoFloat;
        QTest::newRow("*****") << "*****" << kNoFloat;
        // Only a point separates decimals; a comma makes the field invalid.
        QTest::newRow("1,5") << "1,5" << kNoFloat;
        QTest::newRow("empty") << "" << kNoFloat;
    }
    void real()
    {
        QFETCH(QString, wire);
        QFETCH(std::optional<float>, value);
        QCOMPARE(readReal(wire), value);
    }

    void num5_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("wire");
        // The result is always five characters, right-aligned, with the number of decimals asked
        // for.
        QTest::newRow("  100") << 100.0f << 0 << "  100";
        QTest::newRow("  5.5") << 5.5f << 1 << "  5.5";
        QTest::newRow("100.0") << 100.0f << 1 << "100.0";
        QTest::newRow("0.000") << 0.0f << 3 << "0.000";
        // Rounding goes half up: 2.675 with 2 points gives 2.68, and 0.05 with 1 point gives 0.1.
        QTest::newRow(" 2.68 (half up)") << 2.675f << 2 << " 2.68";
        QTest::newRow("  0.1 (0.05 half up)") << 0.05f << 1 << "  0.1";
        // Points of 4 or of -101 both give no decimals at all.
        QTest::newRow("    5 (4 points: none)") << 5.0f << 4 << "    5";
        QTest::newRow("    5 (-101 points: none)") << 5.0f << -101 << "    5";
        // A value that cannot fit five characters becomes five asterisks.
        QTest::newRow("***** (123456 does not fit)") << 123456.0f << 0 << "*****";
        // 100 with 2 points would need six characters, so one decimal is dropped and 100.0 is
        // written.
        QTest::newRow("100.0 (100 with 2 points)") << 100.0f << 2 << "100.0";
        // Negative values, even -0.001, and NaN are all written as asterisks.
        QTest::newRow("***** (-1)") << -1.0f << 0 << "*****";
        QTest::newRow("***** (-101)") << -101.0f << 2 << "*****";
        QTest::newRow("***** (-0.001)") << -0.001f << 1 << "*****";
        QTest::newRow("***** (NaN)") << std::numeric_limits<float>::quiet_NaN() << 1 << "*****";
    }
    void num5()
    {
        QFETCH(float, value);
        QFETCH(int, points);
        QFETCH(QString, wire);
        QCOMPARE(writeNum5(value, points), wire);
    }

    void readNum5Fields_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<std::optional<float>>("value");
        QTest::newRow("  100") << "  100" << std::optional<float>(100.0f);
        QTest::newRow("  0.1") << "  0.1" << std::optional<float>(0.1f);
        // Five asterisks read as NoValue instead of being rejected, but a shorter run of asterisks
        // is rejected like any other non-number.
        QTest::newRow("*****") << "*****" << std::optional<float>(NoValue);
        QTest::newRow("**") << "**" << kNoFloat;
        QTest::newRow("ab") << "ab" << kNoFloat;
    }
    void readNum5Fields()
    {
        QFETCH(QString, wire);
        QFETCH(std::optional<float>, value);
        QCOMPARE(readNum5(wire), value);
    }

    void decimals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("places");
        QTest::newRow("0.01") << "0.01" << 2;
        QTest::newRow("  0.1") << "  0.1" << 1;
        QTest::newRow("  100") << "  100" << 0;
        // decimalsOf counts the characters after the first point: 5. gives 0, and 1.2.3 gives 3,
        // the length of 2.3.
        QTest::newRow("5.") << "5." << 0;
        QTest::newRow("1.2.3") << "1.2.3" << 3;
    }
    void decimals()
    {
        QFETCH(QString, text);
        QFETCH(int, places);
        QCOMPARE(int(decimalsOf(text)), places);
    }

    void level_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<float>("value");
        QTest::addColumn<bool>("isField");
        QTest::newRow("12.5") << "12.5" << 12.5f << true;
        QTest::newRow(" 50") << " 50" << 50.0f << true;
        // Numbers and five asterisks are level fields; asterisks read as -101.
        QTest::newRow("*****") << "*****" << -101.0f << true;
        // Status words read as fixed negative codes: ALRM -104, OVER -107, " war" -103, STEL -105,
        // TWA -106, NORMAL -102; none of them counts as a level field.
        QTest::newRow("ALRM") << "ALRM" << -104.0f << false;
        QTest::newRow("OVER") << "OVER" << -107.0f << false;
        QTest::newRow(" war") << " war" << -103.0f << false;
        QTest::newRow("STEL") << "STEL" << -105.0f << false;
        QTest::newRow("TWA") << "TWA" << -106.0f << false;
        QTest::newRow("NORMAL") << "NORMAL" << -102.0f << false;
        // Unknown words, dashes and empty text read as -101 and are not level fields.
        QTest::newRow("AL") << "AL" << -101.0f << false;
        QTest::newRow("-----") << "-----" << -101.0f << false;
        QTest::newRow("empty") << "" << -101.0f << false;
    }
    void level()
    {
        QFETCH(QString, wire);
        QFETCH(float, value);
        QFETCH(bool, isField);
        QCOMPARE(readLevel(wire), value);
        QCOMPARE(isLevelField(wire), isField);
    }

    void hexSingle_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<float>("value");
        // The wire holds the IEEE 754 single-precision bit pattern as eight hex digits, e.g.
        // 3F800000 for 1.0 and C2CA0000 for -101.
        QTest::newRow("3F800000") << "3F800000" << 1.0f;
        QTest::newRow("C2CA0000") << "C2CA0000" << -101.0f;
        QTest::newRow("00000000") << "00000000" << 0.0f;
        QTest::newRow("42C80000") << "42C80000" << 100.0f;
        QTest::newRow("3DCCCCCD") << "3DCCCCCD" << 0.1f;
    }
    void hexSingle()
    {
        QFETCH(QString, wire);
        QFETCH(float, value);
        QCOMPARE(writeHexSingle(value), wire);
        QCOMPARE(readHexSingle(wire), std::optional<float>(value));
        // Lower-case hex digits are read the same.
        QCOMPARE(readHexSingle(wire.toLower()), std::optional<float>(value));
    }
    void hexSingleRejects_data()
    {
        QTest::addColumn<QString>("wire");
        // Anything but exactly eight hex digits is rejected.
        QTest::newRow("3F8000 (short)") << "3F8000";
        QTest::newRow("3F8000000 (long)") << "3F8000000";
        QTest::newRow("3F80000G") << "3F80000G";
        QTest::newRow("empty") << "";
    }
    void hexSingleRejects()
    {
        QFETCH(QString, wire);
        QCOMPARE(readHexSingle(wire), kNoFloat);
    }

    void date12_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QDateTime>("expected"); // invalid: the field is rejected
        // The two-digit year maps into 2000 to 2099: 99 gives 2099 and 00 gives 2000.
        QTest::newRow("991231235959") << "991231235959" << QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59));
        QTest::newRow("240302140509") << "240302140509" << QDateTime(QDate(2024, 3, 2), QTime(14, 5, 9));
        QTest::newRow("000101000000") << "000101000000" << QDateTime(QDate(2000, 1, 1), QTime(0, 0));
        QTest::newRow("240229120000 leap day")
            << "240229120000" << QDateTime(QDate(2024, 2, 29), QTime(12, 0));
        // The date must exist: 29 February 2023, month 13, day 0, hour 24 and minute 60 are all
        // rejected.
        QTest::newRow("230229120000 no leap day") << "230229120000" << QDateTime();
        QTest::newRow("241301000000 month 13") << "241301000000" << QDateTime();
        QTest::newRow("240100000000 day 0") << "240100000000" << QDateTime();
        QTest::newRow("240101240000 hour 24") << "240101240000" << QDateTime();
        QTest::newRow("240101006000 minute 60") << "240101006000" << QDateTime();
        // Exactly twelve digits are needed: eleven, thirteen, spaces or a sign are rejected.
        QTest::newRow("24010100000 (11)") << "24010100000" << QDateTime();
        QTest::newRow("2401010000000 (13)") << "2401010000000" << QDateTime();
        QTest::newRow("99 12 31 2359") << "99 12 31 2359" << QDateTime();
        QTest::newRow("2401010000-1") << "2401010000-1" << QDateTime();
    }
    void date12()
    {
        QFETCH(QString, wire);
        QFETCH(QDateTime, expected);
        const auto date = readDate12(wire);
        QCOMPARE(date.has_value(), expected.isValid());
        if (date) {
            QCOMPARE(date->toDateTime(), expected);
            // Each accepted date written back gives the same twelve digits.
            QCOMPARE(writeDate12(expected), wire);
        }
    }

    void gasRecord_data()
    {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("name");
        QTest::addColumn<float>("fullScale");
        QTest::addColumn<float>("resolution");
        QTest::addColumn<int>("points");
        QTest::addColumn<QString>("unit");
        // A record is 25 characters: 11 for the name, 5 for the full scale, 5 for the resolution
        // and 4 for the unit, e.g. CH4 plus eight spaces, 100.0, two spaces and 0.1, then %LEL.
        QTest::newRow("CH4        100.0  0.1%LEL") << "CH4        100.0  0.1%LEL"
                                                   << "CH4" << 100.0f << 0.1f << 1 << "%LEL";
        // A unit with a trailing space is read trimmed, as ppm.
        QTest::newRow("CO           500    1ppm ") << "CO           500    1ppm "
                                                   << "CO" << 500.0f << 1.0f << 0 << "ppm";
        QTest::newRow("H2S        30.00 0.10ppm ") << "H2S        30.00 0.10ppm "
                                                   << "H2S" << 30.0f << 0.1f << 2 << "ppm";
        QTest::newRow("O2          25.0  0.1vol%") << "O2          25.0  0.1vol%"
                                                   << "O2" << 25.0f << 0.1f << 1 << "vol%";
        // Asterisks in the full-scale column read as -101 while the record stays enabled; points
        // is still 1, so here it follows the resolution column.
        QTest::newRow("X          *****  0.1ppm  (full scale not set)")
            << "X          *****  0.1ppm "
            << "X" << -101.0f << 0.1f << 1 << "ppm";
    }
    void gasRecord()
    {
        QFETCH(QString, wire);
        QFETCH(QString, name);
        QFETCH(float, fullScale);
        QFETCH(float, resolution);
        QFETCH(int, points);
        QFETCH(QString, unit);
        const auto r = readGasRecord(wire);
        QVERIFY(r);
        QVERIFY(r->enabled);
        QCOMPARE(r->name, name);
        QCOMPARE(r->fullScale, fullScale);
        QCOMPARE(r->resolution, resolution);
        QCOMPARE(int(r->points), points);
        QCOMPARE(r->unit, unit);
        // Writing the record back gives the same 25 characters, padding included.
        QCOMPARE(writeGasRecord(*r), wire);
    }

    void gasRecordNoSensor()
    {
        const QString stars(25, QLatin1Char('*'));
        QCOMPARE(noSensorRecord(), stars);
        const auto r = readGasRecord(stars);
        QVERIFY(r);
        // Twenty-five asterisks read as the disabled no-sensor record: full scale -101, points
        // -101, resolution 0.
        QCOMPARE(*r, GasRecord::noSensor());
        QVERIFY(!r->enabled);
        QCOMPARE(r->fullScale, -101.0f);
        QCOMPARE(int(r->points), -101);
        QCOMPARE(r->resolution, 0.0f);

        GasRecord disabled{false, QStringLiteral("CH4"), 100, 1, 0, QStringLiteral("%LEL")};
        // Any disabled record is written as the asterisk line, whatever its other fields hold.
        QCOMPARE(writeGasRecord(disabled), stars);
    }

    void gasRecordNameCutAndCharacter11()
    {
        // Eleven characters go out, ten come back: the eleventh column is a separator the
        // instrument does not read.
        GasRecord r{true, QStringLiteral("ABCDEFGHIJKL"), 100, 1, 0, QStringLiteral("ppmx")};
        // With 0 points the full scale 100 and resolution 1 are written as two spaces then 100,
        // and four spaces then 1.
        QCOMPARE(writeGasRecord(r), QStringLiteral("ABCDEFGHIJK  100    1ppmx"));
        QCOMPARE(readGasRecord(QStringLiteral("ABCDEFGHIJK  100    1ppmx"))->name,
                 QStringLiteral("ABCDEFGHIJ"));
    }

    void gasRecordRejects_data()
    {
        QTest::addColumn<QString>("wire");
        // The length must be exactly 25, so 24 or 26 characters are rejected, and so is a line of
        // 24 asterisks.
        QTest::newRow("24 characters") << "CH4        100.0  0.1%LE";
        QTest::newRow("26 characters") << "CH4        100.0  0.1%LEL ";
        QTest::newRow("24 asterisks") << QString(24, QLatin1Char('*'));
        // A non-digit in the full scale or the resolution rejects the whole record.
        QTest::newRow("CH4        1x0.0  0.1%LEL") << "CH4        1x0.0  0.1%LEL";
        QTest::newRow("CH4        100.0  ?.1%LEL") << "CH4        100.0  ?.1%LEL";
        // Negative resolution or full scale is rejected even though both parse as numbers.
        QTest::newRow("negative resolution") << "O3          25.0  -.1vol%";
        QTest::newRow("negative full scale") << "O3           -25  0.1vol%";
    }
    void gasRecordRejects()
    {
        QFETCH(QString, wire);
        QVERIFY(!readGasRecord(wire));
    }

    void lsEntryWrite()
    {
        GasTableEntry e{3, QStringLiteral("CH4"), 100, 1, 0, QStringLiteral("%LEL"), 0x12, 1.0f};
        // Fields are comma-separated with a trailing comma: 00, the name padded to ten, full scale
        // and digit as five-character numbers with the entry's points, the unit, elemVol as four
        // hex digits (0x12 gives 0012) and ratio as a hex single; the first field is 00 in both
        // rows although the numbers differ.
        QCOMPARE(writeLsEntry(e), QStringLiteral("00,CH4       ,  100,    1,%LEL,0012,3F800000,"));
        GasTableEntry n{0, QStringLiteral("i-C4H10"), 100, 0.5f, 1, QStringLiteral("%LEL"), -1, -101.0f};
        // With 1 point, 100 becomes 100.0 and 0.5 becomes "  0.5", and -1 is written as FFFF.
        QCOMPARE(writeLsEntry(n), QStringLiteral("00,i-C4H10   ,100.0,  0.5,%LEL,FFFF,C2CA0000,"));
    }

    void gasTableEntryRead()
    {
        const QStringList ls{"01", "CH4       ", "  100", "  0.1", "%LEL", "FFFF", "3F800000"};
        // The LS layout has seven fields beginning with the number; LI has the same fields without
        // it.
        const auto e = readGasTableEntry(ls, GasTable::LS);
        QVERIFY(e);
        QCOMPARE(int(e->number), 1);
        QCOMPARE(e->name, QStringLiteral("CH4       ")); // kept as received
        QCOMPARE(e->fullScale, 100.0f);
        QCOMPARE(e->digit, 0.1f);
        // point comes from the digit text "  0.1", which has one decimal.
        QCOMPARE(int(e->point), 1);
        QCOMPARE(e->unit, QStringLiteral("%LEL"));
        QCOMPARE(e->elemVol, 65535); // 32-bit element value
        QCOMPARE(e->ratio, 1.0f);

        const auto li = readGasTableEntry(ls.mid(1), GasTable::LI);
        QVERIFY(li);
        QCOMPARE(li->elemVol, -1); // 16-bit element value
        QCOMPARE(int(li->point), 1);

        // A wrong field count for either layout rejects the entry.
        QVERIFY(!readGasTableEntry(ls.mid(1), GasTable::LS)); // 6 fields for LS
        QVERIFY(!readGasTableEntry(ls, GasTable::LI));        // 7 fields for LI
        QStringList badRatio = ls;
        // A ratio shorter than eight hex digits rejects the entry.
        badRatio[6] = QStringLiteral("3F80");
        QVERIFY(!readGasTableEntry(badRatio, GasTable::LS));
        QStringList badElem = ls;
        badElem[5] = QStringLiteral("10000");
        // 10000 fits the 32-bit element value of LS but not the 16-bit one of LI.
        QVERIFY(readGasTableEntry(badElem, GasTable::LS));         // fits 32 bits
        QVERIFY(!readGasTableEntry(badElem.mid(1), GasTable::LI)); // not 16
        QStringList badScale = ls;
        // A full scale that is not a number rejects the entry.
        badScale[2] = QStringLiteral("full");
        QVERIFY(!readGasTableEntry(badScale, GasTable::LS));
    }
};

QTEST_GUILESS_MAIN(tst_fieldcodec)
#include "tst_fieldcodec.moc"
