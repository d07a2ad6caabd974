// tq5000ctl's calibration record and certificate, and live readings that do not arrive, against
// the simulator (built in, or on a pseudo-terminal for the faults).

#include "CtlProcess.h"
#include "fleet/FleetDb.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

class tst_ctl_calibration : public QObject
{
    Q_OBJECT

    static inline const QString kScale = QStringLiteral("0.05");
    static inline const QString kHistory = QStringLiteral("Calibration_TQ5K-24A-000123.csv");

    // Every run records into the folder's own fleet record.
    static CtlRun ctl(const QTemporaryDir &dir, const QStringList &args)
    {
        return RunCtl(dir.path(),
                      QStringList{QStringLiteral("--fleet-db"), dir.filePath(QStringLiteral("fleet.sqlite")),
                                  QStringLiteral("--technician"), QStringLiteral("A. Tech")} +
                          args,
                      kScale);
    }

    // The zero and span events the record holds for the simulator's instrument.
    static QList<FleetEvent> runs(const QTemporaryDir &dir)
    {
        FleetDb db(FleetLocation::sqliteFile(dir.filePath(QStringLiteral("fleet.sqlite"))));
        QList<FleetEvent> out;
        if (!db.open())
            return out;
        for (const FleetEvent &e : db.history(QStringLiteral("TQ5K-24A-000123")))
            if (e.kind == FleetEventKind::Zero || e.kind == FleetEventKind::Span)
                out << e;
        return out;
    }

    static QStringList lines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    // Zero and span each append their rows (with the instrument's readings before and after) to the
    // instrument's history; the certificate made from it names the serial number and the gases.
    void recordAndCertificate()
    {
        QTemporaryDir dir;
        const CtlRun zero = ctl(dir, {QStringLiteral("--simulate"), QStringLiteral("zero")});
        QVERIFY2(zero.status == 0, qPrintable(zero.err));
        const QStringList afterZero = lines(dir.filePath(kHistory));
        QCOMPARE(afterZero.size(), 1 + 5);
        QVERIFY2(afterZero.at(2).contains(QStringLiteral(",2,Zero,O2,0.0,")), qPrintable(afterZero.at(2)));
        QVERIFY(afterZero.at(2).endsWith(QStringLiteral(",20.9,Pass"))); // the reading after, as recorded

        // A fresh instrument: the one the zero left would hold a history entry of this same second.
        const CtlRun span = ctl(dir, {QStringLiteral("--demo-reset"), QStringLiteral("span"),
                                      QStringLiteral("1=50"), QStringLiteral("4=100")});
        QVERIFY2(span.status == 0, qPrintable(span.err));
        const QStringList afterSpan = lines(dir.filePath(kHistory));
        QCOMPARE(afterSpan.mid(0, afterZero.size()), afterZero);
        QCOMPARE(afterSpan.size(), afterZero.size() + 2);
        QVERIFY2(afterSpan.last().endsWith(QStringLiteral(",4,Span,CO,100,96,100,Pass")),
                 qPrintable(afterSpan.last()));

        const QString pdf = dir.filePath(QStringLiteral("cert.pdf"));
        const CtlRun report =
            ctl(dir, {QStringLiteral("--simulate"), QStringLiteral("calibration-report"), pdf});
        QVERIFY2(report.status == 0, qPrintable(report.err));
        QVERIFY2(report.out.startsWith(QStringLiteral("CERTIFICATE: TQ5K-24A-000123-")),
                 qPrintable(report.out));
        // Channels 2, 3 and 5 had no span: no Pass, no due date.
        QVERIFY2(report.out.contains(QStringLiteral("(overall result: Not complete)")),
                 qPrintable(report.out));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is needed (poppler-utils, installed by scripts/deps.sh)");
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        for (const char *expected : {"TQ5K-24A-000123", "CH4", "O2", "H2S", "CO", "A. Tech", "%LEL", "ppm"})
            QVERIFY2(out.contains(QLatin1String(expected)), expected);

        // Zero and span of the last session, each recorded once with the technician of the setting.
        const QList<FleetEvent> events = runs(dir);
        QCOMPARE(events.size(), 2);
        QCOMPARE(events.at(0).outcome, FleetOutcome::Pass);
        QCOMPARE(events.at(1).kind, FleetEventKind::Span);
        QCOMPARE(events.at(1).technician, QStringLiteral("A. Tech"));
        QCOMPARE(events.at(1).channels.size(), 2);
    }

    // What the instrument did when its answer went wrong, as the record and the exit status tell
    // it: a refusal or silence is no Fail and no CSV row, and the error names the command that
    // failed; a garbled answer to a calibration the instrument carried out is a Pass, and a span
    // is never sent twice.
    void faults_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("error");
        QTest::addColumn<int>("csvRows");
        const QStringList zero{QStringLiteral("zero")};
        const QStringList span{QStringLiteral("span"), QStringLiteral("1=50"), QStringLiteral("4=100")};
        QTest::newRow("zero refused")
            << QStringList{"--nak", "SZ,W"} << zero << 1 << int(FleetOutcome::Refused)
            << QStringLiteral("the instrument refused \"SZ,W\"") << 0;
        QTest::newRow("zero unanswered")
            << QStringList{"--silence", "SZ:always"} << zero << 1 << int(FleetOutcome::NotAnswered)
            << QStringLiteral("the instrument did not answer \"SZ,W\"") << 0;
        QTest::newRow("zero ack garbled") << QStringList{"--bad-checksum", "SZ,W:always"} << zero << 0
                                          << int(FleetOutcome::Pass) << QString() << 5;
        QTest::newRow("span refused")
            << QStringList{"--nak", "S2,W"} << span << 1 << int(FleetOutcome::Refused)
            << QStringLiteral("the instrument refused \"S2,W\"") << 0;
        QTest::newRow("span answer garbled") << QStringList{"--bad-checksum", "S2,W:always"} << span << 0
                                             << int(FleetOutcome::Pass) << QString() << 2;
    }

    void faults()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, command);
        QFETCH(int, status);
        QFETCH(int, outcome);
        QFETCH(QString, error);
        QFETCH(int, csvRows);
        QTemporaryDir dir;
        QProcess sim;
        const QString device = StartPtySim(sim, simArgs, kScale);
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));
        const CtlRun r = ctl(dir, QStringList{QStringLiteral("--port"), device} + command);
        StopSim(sim);
        QVERIFY2(r.status == status, qPrintable(r.err));
        if (!error.isEmpty())
            QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QVERIFY(!r.err.contains(QStringLiteral("SO,R")));
        const QStringList csv = lines(dir.filePath(kHistory));
        QCOMPARE(csv.isEmpty() ? 0 : csv.size() - 1, csvRows);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Calibration_unknown.csv"))));
        const QList<FleetEvent> events = runs(dir);
        QCOMPARE(events.size(), 1);
        QCOMPARE(int(events.first().outcome), outcome);
        for (const FleetEvent::Channel &c : events.first().channels)
            QCOMPARE(int(c.result), outcome);
    }

    void certificateWithoutHistory()
    {
        QTemporaryDir dir;
        const CtlRun r = ctl(dir, {QStringLiteral("--simulate"), QStringLiteral("calibration-report"),
                                   dir.filePath(QStringLiteral("c.pdf"))});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(
                     QStringLiteral("tq5000ctl: no instrument \"TQ5K-24A-000123\" in the fleet record")),
                 qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("c.pdf"))));
    }

    // Readings the instrument refuses are missing (never 0), in text and as null in JSON, and the
    // command fails naming why.
    void liveRefused_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("json") << true;
    }

    void liveRefused()
    {
        QFETCH(bool, json);
        QTemporaryDir dir;
        QProcess sim;
        const QString device =
            StartPtySim(sim, {QStringLiteral("--nak"), QStringLiteral("DN:always")}, kScale);
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));
        QStringList args{QStringLiteral("--port"), device, QStringLiteral("live"), QStringLiteral("--count"),
                         QStringLiteral("2")};
        if (json)
            args.prepend(QStringLiteral("--json"));
        const CtlRun r = ctl(dir, args);
        StopSim(sim);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("2 of 2 readings did not arrive")), qPrintable(r.err));
        QVERIFY(r.err.contains(QStringLiteral("NAK")));
        if (json) {
            const QJsonArray readings =
                QJsonDocument::fromJson(r.out.toLatin1()).object().value(u"readings").toArray();
            QCOMPARE(readings.size(), 2);
            QVERIFY(readings.at(0).toArray().at(1).isNull());
        } else {
            QVERIFY2(r.out.startsWith(QStringLiteral("CH1 CH4 (missing) %LEL  CH2 O2 (missing) vol%")),
                     qPrintable(r.out));
            QVERIFY(!r.out.contains(QStringLiteral("CH2 0")));
        }
    }

    // An instrument that stops answering ends the command after three missing readings.
    void liveStops()
    {
        QTemporaryDir dir;
        QProcess sim;
        const QString device =
            StartPtySim(sim, {QStringLiteral("--silence"), QStringLiteral("DN:always")}, kScale);
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));
        const CtlRun r = ctl(dir, {QStringLiteral("--port"), device, QStringLiteral("live")});
        StopSim(sim);
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("stopped giving readings: no answer")), qPrintable(r.err));
        QCOMPARE(r.out.count(QStringLiteral("\n")), 3);
    }
};

QTEST_GUILESS_MAIN(tst_ctl_calibration)
#include "tst_ctl_calibration.moc"
