// tq5000ctl's calibration record and certificate, and live readings that do not arrive, against
// the simulator (built in, or on a pseudo-terminal for the faults).

#include "CtlProcess.h"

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

    static CtlRun ctl(const QTemporaryDir &dir, const QStringList &args)
    {
        return RunCtl(dir.path(), args, kScale);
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
        QVERIFY(report.out.startsWith(QStringLiteral("CERTIFICATE: written to ")));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is needed (poppler-utils, installed by scripts/deps.sh)");
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        for (const char *expected : {"TQ5K-24A-000123", "CH4", "O2", "H2S", "CO"})
            QVERIFY2(out.contains(QLatin1String(expected)), expected);
    }

    void certificateWithoutHistory()
    {
        QTemporaryDir dir;
        const CtlRun r = ctl(dir, {QStringLiteral("--simulate"), QStringLiteral("calibration-report"),
                                   dir.filePath(QStringLiteral("c.pdf"))});
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(QStringLiteral("tq5000ctl: no calibration history")), qPrintable(r.err));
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
