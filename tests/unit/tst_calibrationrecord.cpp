// The calibration history file: its name, appending without losing or gluing rows, reading back,
// and the rows a calibration run makes.

#include "app/CalibrationRecord.h"
#include "model/CalibrationResults.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The same arguments always give an equal row, so a row read back can be compared with a freshly
// built one.
CalibrationRecord::Row row(int channel, const QString &gas, bool passed)
{
    CalibrationRecord::Row r;
    r.time = QDateTime(QDate(2026, 12, 13), QTime(9, 30, 0));
    r.serialNo = QStringLiteral("TQ5K-1");
    r.user = QStringLiteral("tech");
    r.channel = channel;
    r.calibration = QStringLiteral("Span");
    r.gas = gas;
    r.concentration = QStringLiteral("50");
    r.readingBefore = QStringLiteral("47");
    r.readingAfter = QString(); // missing
    r.passed = passed;
    return r;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class tst_calibrationrecord : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The name keeps the serial trimmed and turns '.', '/' and spaces into '_', so "../a b/c"
    // becomes "___a_b_c"; a serial that is empty or all dashes becomes "unknown".
    void fileName_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("name");
        QTest::newRow("padded") << "TQ5K-24A-000123     "
                                << "Calibration_TQ5K-24A-000123.csv";
        QTest::newRow("dashes of an unset field") << "--------------------"
                                                  << "Calibration_unknown.csv";
        QTest::newRow("path characters") << "../a b/c"
                                         << "Calibration____a_b_c.csv";
        QTest::newRow("empty") << ""
                               << "Calibration_unknown.csv";
    }

    void fileName()
    {
        QFETCH(QString, serial);
        QFETCH(QString, name);
        QCOMPARE(CalibrationRecord::fileName(serial), name);
    }

    // A new file gets its header; a second append keeps the first rows byte for byte; a gas name
    // with a comma and quotes survives; a missing value stays empty.
    void appendAndRead()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.csv"));
        QVERIFY(CalibrationRecord::append(path, {row(1, QStringLiteral("CH4"), true)}));
        const QByteArray first = readAll(path);
        // The first append writes the header before the row, with CRLF line ends.
        QVERIFY(first.startsWith("Time,SerialNo,User,Channel,"));
        QVERIFY(first.endsWith("\r\n"));
        QVERIFY(CalibrationRecord::append(
            path, {row(2, QStringLiteral("Gas \"A\", mix"), false), row(3, QStringLiteral("CO"), true)}));
        const QByteArray both = readAll(path);
        // Appending never rewrites what is there: the grown file begins with the first one's exact
        // bytes, and the header appears only once.
        QVERIFY(both.startsWith(first));
        QCOMPARE(both.count("Time,"), 1);

        QList<CalibrationRecord::Row> rows;
        QVERIFY(CalibrationRecord::read(path, rows));
        QCOMPARE(rows.size(), 3);
        // A gas holding a comma and quotes reads back equal, so its quoting survives the round
        // trip without splitting the row.
        QCOMPARE(rows.at(0), row(1, QStringLiteral("CH4"), true));
        QCOMPARE(rows.at(1), row(2, QStringLiteral("Gas \"A\", mix"), false));
        // The missing reading comes back as an empty string, not as 0.
        QCOMPARE(rows.at(2).readingAfter, QString());
    }

    // A last line cut short by a crash is closed before the new rows, so neither is lost or merged;
    // damaged lines are skipped when reading.
    void appendAfterCutLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("h.csv"));
        QVERIFY(CalibrationRecord::append(path, {row(1, QStringLiteral("CH4"), true)}));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            // Part of a row without its line end, as a crash mid-write would leave it.
            f.write("2026-12-13 09:31:00,TQ5K-1,tech,2,Sp");
        }
        const QByteArray before = readAll(path);
        QVERIFY(CalibrationRecord::append(path, {row(4, QStringLiteral("CO"), true)}));
        const QByteArray after = readAll(path);
        // The cut bytes stay in the file; append only closes that line before the new row.
        QVERIFY(after.startsWith(before));
        QList<CalibrationRecord::Row> rows;
        QVERIFY(CalibrationRecord::read(path, rows));
        // Two rows: the cut line is skipped as damaged, and the new one, channel 4, is not glued
        // to it.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).channel, 4);
    }

    void unwritable()
    {
        QTemporaryDir dir;
        QString error;
        // A missing folder is not created: append fails and its error says the path does not
        // exist.
        QVERIFY(!CalibrationRecord::append(dir.filePath(QStringLiteral("no/such/dir/h.csv")),
                                           {row(1, QStringLiteral("CH4"), true)}, &error));
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
        QList<CalibrationRecord::Row> rows;
        // Reading a missing file fails and leaves the list empty.
        QVERIFY(!CalibrationRecord::read(dir.filePath(QStringLiteral("missing.csv")), rows, &error));
        QVERIFY(rows.isEmpty());
    }

    // Rows of a run: only calibrated channels with a verdict; readings before/after only where the
    // instrument's history entry changed; missing values empty, never a number.
    void resultRows()
    {
        clsInstrument gas;
        clsInstrument history;
        // The trailing spaces here and in serial "SN1  " are dropped in the rows.
        gas.setGasName(0, QStringLiteral("CH4 "));
        gas.setGasPoint(0, 0);
        gas.setGasName(1, QStringLiteral("O2"));
        gas.setGasPoint(1, 1);
        gas.setGasName(2, QStringLiteral("H2S"));
        gas.setGasPoint(2, 1);
        CalibrationResults run;
        run.zero = false;
        run.serialNo = QStringLiteral("SN1  ");
        // Only the first three channels are calibrated, so there are three rows at most.
        run.calibrated = {true, true, true, false, false};
        run.concentration = {50.0f, 12.0f, 25.0f, 0.0f, 0.0f};
        // Set before takeBefore(), so channel 2's entry is part of the snapshot and looks
        // unchanged afterwards, hence no readings in its row.
        history.setCalibBefore(1, 11.0f); // channel 2's entry unchanged: an older calibration
        run.takeBefore(gas, history);
        // Changed after the snapshot, so channel 1's readings 47 and 50 appear in its row.
        history.setCalibDate(0, OleDate(46000.5)); // written by this run
        history.setCalibBefore(0, 47.0f);
        history.setCalibAfter(0, 50.0f);
        run.judge(CalibrationResults::Ending::Answered, QStringLiteral("00111"), &history);
        const QList<CalibrationRecord::Row> rows = run.rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).gas, QStringLiteral("CH4"));
        QCOMPARE(rows.at(0).serialNo, QStringLiteral("SN1"));
        QCOMPARE(rows.at(0).readingBefore, QStringLiteral("47"));
        QCOMPARE(rows.at(0).readingAfter, QStringLiteral("50"));
        // Channel 2 has gas point 1, so its concentration 12 is written with one decimal as
        // "12.0".
        QCOMPARE(rows.at(1).concentration, QStringLiteral("12.0"));
        QCOMPARE(rows.at(1).readingBefore, QString());
        // Channel 3's verdict, taken from the status characters, is a fail.
        QVERIFY(!rows.at(2).passed);
        // A value marked as none gives empty text rather than a number.
        QCOMPARE(CalibrationResults::valueText(FieldCodec::NoValue, 1), QString());
    }

    // Each asked channel's outcome from how the run ended, the status characters and the history
    // entries it wrote. Channels 1-3 asked; "W" marks a channel whose history entry changed.
    void judge_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("status");
        // In "written", W gives the channel a new history date, and R keeps the date but changes
        // the after-reading; outcome letters follow the switch in judge().
        QTest::addColumn<QString>("written"); // per channel 1-3: W written, R readings only, . not
        QTest::addColumn<bool>("historyRead");
        QTest::addColumn<QString>("outcomes"); // per channel 1-3
        using E = CalibrationResults::Ending;
        QTest::newRow("answered") << int(E::Answered) << QStringLiteral("01011") << QStringLiteral("W.W")
                                  << true << QStringLiteral("PFP");
        // Refused and Cancelled mark every asked channel the same way whatever the history shows:
        // "W.." under Cancelled still gives CCC.
        QTest::newRow("refused") << int(E::Refused) << QStringLiteral("") << QStringLiteral("...") << true
                                 << QStringLiteral("RRR");
        QTest::newRow("cancelled") << int(E::Cancelled) << QStringLiteral("") << QStringLiteral("W..") << true
                                   << QStringLiteral("CCC");
        // With the history unread every channel is Unknown, where NotAnswered with a read history
        // would give N.
        QTest::newRow("line lost") << int(E::LineLost) << QStringLiteral("") << QStringLiteral("...") << false
                                   << QStringLiteral("UUU");
        QTest::newRow("not answered, nothing written")
            << int(E::NotAnswered) << QStringLiteral("") << QStringLiteral("...") << true
            << QStringLiteral("NNN");
        QTest::newRow("not answered, history unread")
            << int(E::NotAnswered) << QStringLiteral("") << QStringLiteral("...") << false
            << QStringLiteral("UUU");
        // Under InDoubt only channels whose entry was written get a verdict from the status;
        // channel 3, unwritten, stays U.
        QTest::newRow("garbled ack, status then came")
            << int(E::InDoubt) << QStringLiteral("00011") << QStringLiteral("WW.") << true
            << QStringLiteral("PPU");
        QTest::newRow("garbled span answer") << int(E::NotAnswered) << QStringLiteral("")
                                             << QStringLiteral("WW.") << true << QStringLiteral("PPU");
        QTest::newRow("in doubt, nothing written") << int(E::InDoubt) << QStringLiteral("")
                                                   << QStringLiteral("...") << true << QStringLiteral("UUU");
        // The same date with a changed after-reading still counts as written by this run, so
        // channel 1 passes.
        QTest::newRow("same second, readings differ")
            << int(E::InDoubt) << QStringLiteral("") << QStringLiteral("R..") << true
            << QStringLiteral("PUU");
        // Answered with no status still passes a written channel but leaves unwritten ones U.
        QTest::newRow("confirmed without status") << int(E::Answered) << QStringLiteral("")
                                                  << QStringLiteral("W..") << true << QStringLiteral("PUU");
    }

    void judge()
    {
        QFETCH(int, ending);
        QFETCH(QString, status);
        QFETCH(QString, written);
        QFETCH(bool, historyRead);
        QFETCH(QString, outcomes);
        clsInstrument before;
        clsInstrument after;
        CalibrationResults run;
        run.calibrated = {true, true, true, false, false};
        // One empty instrument serves as both gas and history snapshot, so any entry set on after
        // differs from it.
        run.takeBefore(before, before);
        for (int ch = 0; ch < 3; ++ch) {
            if (written.at(ch) == u'W')
                after.setCalibDate(ch, OleDate(46000.5 + ch));
            if (written.at(ch) == u'R') // the date of the entry before, new readings
                after.setCalibAfter(ch, 42.0f);
        }
        // A null history stands for one that could not be read.
        run.judge(CalibrationResults::Ending(ending), status, historyRead ? &after : nullptr);
        QString got;
        for (int ch = 0; ch < 3; ++ch) {
            switch (run.outcome[std::size_t(ch)]) {
            case CalibrationOutcome::Pass: got += u'P'; break;
            case CalibrationOutcome::Fail: got += u'F'; break;
            case CalibrationOutcome::Refused: got += u'R'; break;
            case CalibrationOutcome::Cancelled: got += u'C'; break;
            case CalibrationOutcome::NotAnswered: got += u'N'; break;
            case CalibrationOutcome::Unknown: got += u'U'; break;
            case CalibrationOutcome::NotRun: got += u'-'; break;
            }
        }
        QCOMPARE(got, outcomes);
        // Channel 4 was not asked, so it stays NotRun.
        QCOMPARE(run.outcome[3], CalibrationOutcome::NotRun);
        // Only a verdict reaches the CSV.
        for (const CalibrationRecord::Row &r : run.rows())
            QVERIFY(CalibrationOutcomes::known(run.outcome[std::size_t(r.channel - 1)]));
    }
};

QTEST_MAIN(tst_calibrationrecord)
#include "tst_calibrationrecord.moc"
