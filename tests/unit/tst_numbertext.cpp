/*
 * Tests the conversions between text and numbers. These cover parsing typed text (IsNumeric,
 * ToNumber), formatting with "#0.00"-style masks, five-character short values, counting decimals,
 * narrowing to 16-bit, 32-bit and single values, and snapping a value to a step. Most slots are
 * data-driven, and each failure is checked through the TqError code that errorCodeOf reads from
 * the throwing call. The rows fix two rounding rules. Formatting rounds halves away from zero,
 * while conversion to an integer and snapping round halves to even.
 */
#include "app/NumberText.h"
#include "app/TqError.h"

#include <QtTest>

#include <functional>

namespace {

// Runs `f` and returns the TqError code it threw, or -1 when it threw nothing.
int errorCodeOf(const std::function<void()> &f)
{
    // Only TqError is caught; any other exception leaves errorCodeOf and fails the test.
    try {
        f();
    } catch (const TqError &e) {
        return e.code();
    }
    return -1;
}

} // namespace

class tst_numbertext : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void isNumeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<double>("value");
        // Accepted forms are surrounding blanks or tabs, an optional sign, a bare leading or
        // trailing point, and an exponent with or without its own sign. Each entry is paired by
        // index with `values`, so the two lists must keep the same length and order.
        const QStringList yes = {"12", "  10.0", "12 ", "\t7\t", "-1.5",   "+.5",
                                 "5.", "0",      "-0",  "1e3",   "1.5E-2", "2e+2"};
        const QList<double> values = {12, 10, 12, 7, -1.5, 0.5, 5, 0, 0, 1000, 0.015, 200};
        for (qsizetype i = 0; i < yes.size(); ++i)
            QTest::newRow(qPrintable(yes[i])) << yes[i] << true << values[i];
        // Refused forms include blank text, a lone sign or point, an exponent without digits, and
        // inner blanks. Also refused are a trailing sign, a sign split off by a blank, hex
        // prefixes, the words nan and inf, a comma decimal, and the masked fields "*****" and
        // "-----". The list also holds 1e999, which is past double range, and a leading carriage
        // return, even though tabs are trimmed.
        const QStringList no = {"",    "   ", ".",     "-",   "+",     "1e",    "e3",   "1.2.3",
                                "1 2", "- 5", "abc",   "12a", "*****", "-----", "0x1F", "&H1F",
                                "nan", "inf", "1e999", "1,5", "5-",    "\r5"};
        // The "not " prefix keeps the names of the empty and blank rows non-empty and distinct.
        for (const QString &t : no)
            QTest::newRow(qPrintable(QStringLiteral("not ") + t)) << t << false << 0.0;
    }
    void isNumeric()
    {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(double, value);
        QCOMPARE(IsNumeric(text), numeric);
        // Refused text must make ToNumber throw TypeMismatch rather than return a default, so the
        // value column is unused for those rows.
        if (numeric)
            QCOMPARE(ToNumber(text), value);
        else
            QCOMPARE(errorCodeOf([&] { ToNumber(text); }), int(TqError::TypeMismatch));
    }

    // Halves: away from zero when formatting, to even when converting to an integer.
    void formatMask_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");
        QTest::newRow("0.5 #0") << 0.5 << "#0"
                                << "1";
        QTest::newRow("1.5 #0") << 1.5 << "#0"
                                << "2";
        QTest::newRow("2.5 #0") << 2.5 << "#0"
                                << "3";
        QTest::newRow("-2.5 #0") << -2.5 << "#0"
                                 << "-3";
        QTest::newRow("0.125 #0.00") << 0.125 << "#0.00"
                                     << "0.13";
        // As a double, 2.675 sits just below 2.675, yet the row expects 2.68, so mask rounding
        // cannot work from the exact binary value alone.
        QTest::newRow("2.675 #0.00") << 2.675 << "#0.00"
                                     << "2.68"; // binary value is just below
        QTest::newRow("12.345 #0.00") << 12.345 << "#0.00"
                                      << "12.35";
        // A carry from the last place runs into the integer part, so 9.995 gives 10.00, one digit
        // wider than the input.
        QTest::newRow("9.995 #0.00 carry") << 9.995 << "#0.00"
                                           << "10.00";
        QTest::newRow("0.05 #0.0") << 0.05 << "#0.0"
                                   << "0.1";
        QTest::newRow("0.0004 #0.00") << 0.0004 << "#0.00"
                                      << "0.00";
        QTest::newRow("0 #0.000") << 0.0 << "#0.000"
                                  << "0.000";
        // A negative value that rounds to zero prints with no minus sign.
        QTest::newRow("-0.4 #0 no sign") << -0.4 << "#0"
                                         << "0";
        QTest::newRow("-1.25 #0.0") << -1.25 << "#0.0"
                                    << "-1.3";
        QTest::newRow("500 #0") << 500.0 << "#0"
                                << "500";
        QTest::newRow("123456789 #0.0") << 123456789.0 << "#0.0"
                                        << "123456789.0";
        // A value far beyond the 64-bit integer range still prints in full digits, not in exponent
        // form.
        QTest::newRow("1e20 #0") << 1e20 << "#0"
                                 << "100000000000000000000";
        // "00" pads the integer part to at least two digits.
        QTest::newRow("5 00") << 5.0 << "00"
                              << "05";
        // Optional "#" places after the point are shown only when they hold a nonzero digit.
        QTest::newRow("0.5 0.##") << 0.5 << "0.##"
                                  << "0.5";
        // "#" alone shows no leading zero, so 0.3 rounded to 0 prints as an empty string.
        QTest::newRow("0.3 #") << 0.3 << "#"
                               << "";
        QTest::newRow("1.23456789 #0.000000000") << 1.23456789 << "#0.000000000"
                                                 << "1.234567890";
        // NaN and the infinities ignore the mask and print as words.
        QTest::newRow("nan") << qQNaN() << "#0"
                             << "NaN";
        QTest::newRow("-inf") << -qInf() << "#0"
                              << "-Inf";
    }
    void formatMask()
    {
        QFETCH(double, value);
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        QCOMPARE(FormatMask(value, mask), expected);
    }

    // Singles are taken to 7 digits first: the value the user typed, not its binary neighbour.
    void formatSingleMask_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("expected");
        // As a float, 2.675f is not exactly 2.675. Taking it first to 7 significant digits
        // restores the half, which then rounds up to 2.68.
        QTest::newRow("2.675f") << 2.675f << "#0.00"
                                << "2.68";
        QTest::newRow("12.345f") << 12.345f << "#0.00"
                                 << "12.35";
        // Past the seventh digit the places are zeros, not the float's binary tail.
        QTest::newRow("0.1f 9 places") << 0.1f << "#0.000000000"
                                       << "0.100000000";
        QTest::newRow("19.45f #0.0") << 19.45f << "#0.0"
                                     << "19.5";
        QTest::newRow("-101 #0") << -101.0f << "#0"
                                 << "-101";
    }
    void formatSingleMask()
    {
        QFETCH(float, value);
        QFETCH(QString, mask);
        QFETCH(QString, expected);
        QCOMPARE(FormatSingleMask(value, mask), expected);
    }

    // Grouping commas and a second decimal point are not mask forms accepted here; both are
    // refused with InvalidCall.
    void badMaskIsAnError()
    {
        QCOMPARE(errorCodeOf([] { FormatMask(1, QStringLiteral("#,##0")); }), int(TqError::InvalidCall));
        QCOMPARE(errorCodeOf([] { FormatMask(1, QStringLiteral("0.0.0")); }), int(TqError::InvalidCall));
    }

    // The mask is "#0." followed by one 0 per place. Counts 0 and anything outside 1..9, such as
    // 10 or -1, give the whole-number mask "#0".
    void maskForDecimals_data()
    {
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("mask");
        QTest::newRow("0") << 0 << "#0";
        QTest::newRow("1") << 1 << "#0.0";
        QTest::newRow("3") << 3 << "#0.000";
        QTest::newRow("9") << 9 << "#0.000000000";
        QTest::newRow("10") << 10 << "#0";
        QTest::newRow("-1") << -1 << "#0";
    }
    void maskForDecimals()
    {
        QFETCH(int, places);
        QFETCH(QString, mask);
        QCOMPARE(MaskForDecimals(places), mask);
    }

    // ShortValue right-aligns a float in five characters. When the asked-for decimals do not fit,
    // it drops decimals: 100 with 2 becomes "100.0", and 1234.56 with 2 becomes " 1235". A value
    // that does not fit even as a whole number gives "*****", and so does a negative value or NaN.
    void shortValue_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("expected");
        QTest::newRow("5 1") << 5.0f << 1 << "  5.0";
        QTest::newRow("123456 0 does not fit") << 123456.0f << 0 << "*****";
        QTest::newRow("100 2 keeps one decimal") << 100.0f << 2 << "100.0";
        QTest::newRow("100 3 keeps one decimal") << 100.0f << 3 << "100.0";
        QTest::newRow("1234.56 2 keeps none") << 1234.56f << 2 << " 1235";
        // "99999.4" is seven characters, so the decimal is dropped and the value rounds to 99999,
        // which still fits.
        QTest::newRow("99999.4 1") << 99999.4f << 1 << "99999";
        // 99999.6 rounds to 100000, six digits, so no number of decimals fits.
        QTest::newRow("99999.6 0 rounds past five digits") << 99999.6f << 0 << "*****";
        // At three places the value rounds to 10.000, which is six characters; one place fewer
        // gives 10.00, which fits.
        QTest::newRow("9.9996 3 rounds to 10.000") << 9.9996f << 3 << "10.00";
        QTest::newRow("12.345 2") << 12.345f << 2 << "12.35";
        QTest::newRow("0.5 3") << 0.5f << 3 << "0.500";
        // Four decimals is past what ShortValue takes, so the whole-number mask applies and 0.5
        // rounds half up to 1.
        QTest::newRow("0.5 4 uses #0") << 0.5f << 4 << "    1";
        QTest::newRow("2.5 0 half up") << 2.5f << 0 << "    3";
        QTest::newRow("0 0") << 0.0f << 0 << "    0";
        // Any negative value gives the overflow mark, even one as small as -0.1.
        QTest::newRow("-0.1") << -0.1f << 1 << "*****";
        QTest::newRow("-101") << -101.0f << 0 << "*****";
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN() << 1 << "*****";
    }
    void shortValue()
    {
        QFETCH(float, value);
        QFETCH(int, decimals);
        QFETCH(QString, expected);
        QCOMPARE(ShortValue(value, decimals), expected);
    }

    // The rows count every character after the first point, trailing blanks and further points
    // included. " 0.5 " gives 2 (the 5 and the blank), and "1.2.3" gives 3. No point, or nothing
    // after the point, gives 0.
    void decimalsOf_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("decimals");
        QTest::newRow("1") << "1" << 0;
        QTest::newRow("0.01") << "0.01" << 2;
        QTest::newRow(" 0.5 ") << " 0.5 " << 2; // blanks count: the field is taken as it stands
        QTest::newRow("1.2.3") << "1.2.3" << 3;
        QTest::newRow("5.") << "5." << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void decimalsOf()
    {
        QFETCH(QString, text);
        QFETCH(int, decimals);
        QCOMPARE(DecimalsOf(text), qint16(decimals));
    }

    void toInt_data()
    {
        QTest::addColumn<double>("value");
        // -99999 lies outside qint16, so it cannot clash with a real expected result.
        QTest::addColumn<int>("expected"); // -99999: overflow
        // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4, -2.5 gives -2.
        QTest::newRow("2.5") << 2.5 << 2;
        QTest::newRow("3.5") << 3.5 << 4;
        QTest::newRow("-2.5") << -2.5 << -2;
        QTest::newRow("-3.5") << -3.5 << -4;
        QTest::newRow("2.4999") << 2.4999 << 2;
        QTest::newRow("32767.4") << 32767.4 << 32767;
        QTest::newRow("-32768") << -32768.0 << -32768;
        // 32767.5 rounds to the even 32768, one past the qint16 maximum, so it overflows, while
        // 32767.4 still fits.
        QTest::newRow("32767.5") << 32767.5 << -99999;
        QTest::newRow("-32769") << -32769.0 << -99999;
        // NaN has no integer value and is reported as Overflow, not as a type error.
        QTest::newRow("nan") << qQNaN() << -99999;
    }
    void toInt()
    {
        QFETCH(double, value);
        QFETCH(int, expected);
        if (expected == -99999)
            QCOMPARE(errorCodeOf([&] { ToInt16(value); }), int(TqError::Overflow));
        else
            QCOMPARE(ToInt16(value), qint16(expected));
    }

    void toInt32AndSingle()
    {
        // 70000.5 rounds to the even 70000. 3e9 is above the qint32 maximum of about 2.1e9, and
        // 1e39 is above the float maximum of about 3.4e38.
        QCOMPARE(ToInt32(70000.5), qint32(70000));
        QCOMPARE(errorCodeOf([] { ToInt32(3e9); }), int(TqError::Overflow));
        QCOMPARE(ToSingle(1.5), 1.5f);
        QCOMPARE(errorCodeOf([] { ToSingle(1e39); }), int(TqError::Overflow));
    }

    // The rows match value/step rounded to a whole count, halves to even, then multiplied back.
    // For example, 12/5 = 2.4 gives 2, so 10; 7.5/5 = 1.5 gives 2, so 10; 19.6/0.5 = 39.2 gives
    // 39, so 19.5. A negative value and a zero step both give 0.
    void snapToStep_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<float>("step");
        QTest::addColumn<float>("expected");
        QTest::newRow("12 by 5") << 12.0f << 5.0f << 10.0f;
        QTest::newRow("13 by 5") << 13.0f << 5.0f << 15.0f;
        QTest::newRow("2.5 by 1 half to even") << 2.5f << 1.0f << 2.0f;
        QTest::newRow("3.5 by 1 half to even") << 3.5f << 1.0f << 4.0f;
        QTest::newRow("7.5 by 5 half to even") << 7.5f << 5.0f << 10.0f;
        QTest::newRow("19.6 by 0.5") << 19.6f << 0.5f << 19.5f;
        QTest::newRow("negative value") << -3.0f << 1.0f << 0.0f;
        QTest::newRow("zero step") << 3.0f << 0.0f << 0.0f;
    }
    void snapToStep()
    {
        QFETCH(float, value);
        QFETCH(float, step);
        QFETCH(float, expected);
        QCOMPARE(SnapToStep(value, step), expected);
    }

    // Snapping 100000 by a step of 1 must throw Overflow, not return the value unchanged.
    void snapToStepOverflow()
    {
        QCOMPARE(errorCodeOf([] { SnapToStep(100000.0f, 1.0f); }), int(TqError::Overflow));
    }
};

QTEST_GUILESS_MAIN(tst_numbertext)
#include "tst_numbertext.moc"
