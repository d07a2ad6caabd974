// The calibration certificate: its verdict and due date as a table of sessions, and the PDF read
// back as text with pdftotext (poppler-utils).

#include "app/CalibrationCertificate.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Outcome = CalibrationOutcome;
using Overall = CalibrationCertificate::Overall;

// Fixed issue instant for every session: the zero checks are stamped 600 s before it and the spans
// at it, so due dates in the tables are computed from 2 December 2026.
const QDateTime Issued(QDate(2026, 12, 2), QTime(9, 30), Qt::UTC);

// Per channel "Z/S": P pass, F fail, C cancelled, U unknown, - not calibrated; "" not fitted.
Outcome outcomeOf(QChar c)
{
    // Reads one character of a channel spec; '-' and any character not listed here fall to NotRun,
    // meaning the check was not done in this session.
    switch (c.unicode()) {
    case 'P': return Outcome::Pass;
    case 'F': return Outcome::Fail;
    case 'C': return Outcome::Cancelled;
    case 'U': return Outcome::Unknown;
    default: break;
    }
    return Outcome::NotRun;
}

// Builds a session from one spec per channel position: an empty spec leaves that channel unfitted,
// and otherwise character 0 gives the zero outcome and character 2 the span outcome, skipping the
// slash at 1; intervalDays defaults to 180.
CalibrationCertificate::Data session(const QStringList &channels, int intervalDays = 180)
{
    // Indexed by channel position, so channel 5 is CH4 in vol% while channel 1 is CH4 in %LEL; the
    // five entries cover the positions the loop below can reach.
    static const char *const gases[] = {"CH4", "O2", "H2S", "CO", "CH4"};
    static const char *const units[] = {"%LEL", "vol%", "ppm", "ppm", "vol%"};
    CalibrationCertificate::Data d;
    d.number = QStringLiteral("TQ5K-7-202612020930");
    d.model = QStringLiteral("TQ-5700");
    d.serialNo = QStringLiteral("TQ5K-7");
    d.manufactureNo = QStringLiteral("M-0042");
    d.technician = QStringLiteral("A. Tech");
    d.bench = QStringLiteral("bench-2");
    d.cylinderLot = QStringLiteral("LOT-77");
    d.issued = Issued;
    d.intervalDays = intervalDays;
    // Specs past CalibrationCertificate::Channels are ignored, and a shorter list leaves the
    // remaining channels unfitted, as in the "nothing fitted" row.
    for (int i = 0; i < channels.size() && i < CalibrationCertificate::Channels; ++i) {
        const QString &spec = channels.at(i);
        if (spec.isEmpty())
            continue;
        CalibrationCertificate::Channel &ch = d.channels[std::size_t(i)];
        ch.fitted = true;
        ch.gas = QLatin1String(gases[i]);
        ch.unit = QLatin1String(units[i]);
        ch.zero = {outcomeOf(spec.at(0)), Issued.addSecs(-600), std::nullopt, 0.4, 0.0};
        ch.span = {outcomeOf(spec.at(2)), Issued, 50.0, 47.0, 50.0};
    }
    return d;
}

// Runs pdftotext with -layout to keep table columns on one line and "-" to write to standard
// output; if it has not finished within 30 s the result is empty, so every expected string is then
// reported missing.
QString pdfToText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    // The PDF's fonts set "fi" as one glyph.
    return QString::fromUtf8(p.readAllStandardOutput()).replace(QChar(0xFB01), QStringLiteral("fi"));
}

} // namespace

// Two data-driven tests run the verdict rules and the PDF text over tables of sessions; unwritable
// checks the error path of writePdf.
class tst_calibrationcertificate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pass only when every fitted channel passed its zero and its span; any Fail fails it; a
    // cancelled, unknown or missing check leaves it not complete. Only a Pass has a due date: the
    // issue date plus the instrument's interval.
    void rules_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("overall");
        QTest::addColumn<QDate>("due");
        const QDate none;
        // 2 December 2026 plus 180 days: 29 days to 31 December, then 31, 28 (2027 is not a leap
        // year), 31, 30 and 31 days end on 31 May 2027.
        const QDate due(2027, 5, 31); // 2 December + 180 days
        QTest::newRow("all pass") << QStringList{"P/P", "P/P", "P/P", "P/P"} << 180 << int(Overall::Pass)
                                  << due;
        // Unfitted channels, here 3 and 5, do not count against a Pass and still leave the due
        // date set.
        QTest::newRow("channel 5 not fitted")
            << QStringList{"P/P", "P/P", "", "P/P", ""} << 180 << int(Overall::Pass) << due;
        QTest::newRow("one span fails")
            << QStringList{"P/P", "P/F", "P/P", "P/P"} << 180 << int(Overall::Fail) << none;
        QTest::newRow("one zero fails") << QStringList{"F/P", "P/P"} << 180 << int(Overall::Fail) << none;
        // Channel 1 is cancelled with no span and channel 2 fails its span; a single Fail
        // outweighs the incomplete channel.
        QTest::newRow("fail beats cancelled")
            << QStringList{"C/-", "P/F"} << 180 << int(Overall::Fail) << none;
        QTest::newRow("zero cancelled")
            << QStringList{"C/P", "P/P"} << 180 << int(Overall::Incomplete) << none;
        QTest::newRow("zero unknown") << QStringList{"U/P", "P/P"} << 180 << int(Overall::Incomplete) << none;
        QTest::newRow("three spans missing")
            << QStringList{"P/P", "P/-", "P/-", "P/-", "P/P"} << 180 << int(Overall::Incomplete) << none;
        QTest::newRow("only a zero") << QStringList{"P/-", "P/-"} << 180 << int(Overall::Incomplete) << none;
        // An empty list fits no channel, and with nothing checked the verdict is Incomplete rather
        // than Pass.
        QTest::newRow("nothing fitted") << QStringList{} << 180 << int(Overall::Incomplete) << none;
        // With an interval of 0 a Pass still carries no due date.
        QTest::newRow("pass, interval not known") << QStringList{"P/P"} << 0 << int(Overall::Pass) << none;
    }

    void rules()
    {
        QFETCH(QStringList, channels);
        QFETCH(int, interval);
        QFETCH(int, overall);
        QFETCH(QDate, due);
        const CalibrationCertificate::Data d = session(channels, interval);
        QCOMPARE(int(CalibrationCertificate::overall(d)), overall);
        // value_or(QDate()) turns "no due date" into a null QDate, so it compares equal to the
        // `none` column.
        QCOMPARE(CalibrationCertificate::nextDue(d).value_or(QDate()), due);
    }

    // One page: number, instrument, technician, bench, lot; one row per channel 1-5 with gas and
    // unit and each check's own time; channels without a check say so.
    void pdfText_data()
    {
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");
        // Channel 3 is left unfitted so that its row shows the no-sensor text; "Fail" must not
        // appear anywhere on a passing certificate.
        QTest::newRow("pass") << QStringList{"P/P", "P/P", "", "P/P", "P/P"}
                              << QStringList{"TQ5K-7-202612020930",
                                             "TQ-5700",
                                             "M-0042",
                                             "A. Tech",
                                             "bench-2",
                                             "LOT-77",
                                             "%LEL",
                                             "vol%",
                                             "ppm",
                                             "Overall result: Pass",
                                             "2027-05-31",
                                             "no sensor calibrated in this session"}
                              << QStringList{"not fit for use", "Fail"};
        // A failed session carries no due date, so the date the pass row prints must be absent.
        QTest::newRow("fail") << QStringList{"P/P", "P/F"}
                              << QStringList{"Overall result: Fail", "not fit for use",
                                             "none (not certified)"}
                              << QStringList{"2027-05-31", "Overall result: Pass"};
        // Spans missing on channels 2 and 3 give Not complete, with those checks shown as not
        // calibrated.
        QTest::newRow("spans missing")
            << QStringList{"P/P", "P/-", "P/-"}
            << QStringList{"Overall result: Not complete", "not calibrated in this session"}
            << QStringList{"Overall result: Pass", "2027-05-31"};
    }

    void pdfText()
    {
        QFETCH(QStringList, channels);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        // A missing pdftotext fails the test rather than skipping it.
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is needed (poppler-utils, installed by scripts/deps.sh)");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cert.pdf"));
        QString error;
        QVERIFY2(CalibrationCertificate::writePdf(path, session(channels), &error), qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must start with the PDF header before its text is read back.
        QVERIFY(f.read(5) == "%PDF-");
        const QString text = pdfToText(path);
        for (const QString &e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + QStringLiteral(" missing in:\n") + text));
        for (const QString &a : absent)
            QVERIFY2(!text.contains(a), qPrintable(a));
        // pdftotext ends each page with a form feed, so exactly one '\f' means the certificate
        // fits on one page.
        QCOMPARE(text.count(u'\f'), 1); // one page
    }

    // A folder that does not exist: a reason, no file.
    void unwritable()
    {
        QTemporaryDir dir;
        QString error;
        // The two missing parent folders make writePdf return false and give a reason in error.
        QVERIFY(!CalibrationCertificate::writePdf(dir.filePath(QStringLiteral("no/dir/c.pdf")),
                                                  session({"P/P"}), &error));
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
    }
};

QTEST_MAIN(tst_calibrationcertificate)
#include "tst_calibrationcertificate.moc"
