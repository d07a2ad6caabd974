// The calibration certificate as PDF, read back as text with pdftotext (poppler-utils).

#include "app/CalibrationCertificate.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

CalibrationRecord::Row row(const QString &serial, int channel, const QString &kind, const QString &gas,
                           bool passed, int day)
{
    CalibrationRecord::Row r;
    r.time = QDateTime(QDate(2026, 12, day), QTime(9, 30, 0));
    r.serialNo = serial;
    r.user = QStringLiteral("j.tech");
    r.channel = channel;
    r.calibration = kind;
    r.gas = gas;
    r.concentration = kind == u"Zero" ? QStringLiteral("0") : QStringLiteral("50");
    r.readingBefore = QStringLiteral("47");
    r.readingAfter = QStringLiteral("50");
    r.passed = passed;
    return r;
}

QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class tst_calibrationcertificate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One page naming the instrument, serial number, technician, each channel's gas with the
    // latest results, and the due date from the calibration interval; another instrument's rows
    // stay out.
    void pdfNamesSerialAndGases()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
                 "pdftotext is needed (poppler-utils, installed by scripts/deps.sh)");
        const QList<CalibrationRecord::Row> history{
            row(QStringLiteral("TQ5K-7"), 1, QStringLiteral("Zero"), QStringLiteral("CH4"), true, 1),
            row(QStringLiteral("TQ5K-7"), 1, QStringLiteral("Span"), QStringLiteral("CH4"), false, 1),
            row(QStringLiteral("TQ5K-7"), 1, QStringLiteral("Span"), QStringLiteral("CH4"), true, 2),
            row(QStringLiteral("TQ5K-7"), 4, QStringLiteral("Span"), QStringLiteral("CO"), true, 2),
            row(QStringLiteral("OTHER-1"), 3, QStringLiteral("Span"), QStringLiteral("H2S"), true, 3),
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cert.pdf"));
        QString error;
        QVERIFY2(CalibrationCertificate::writePdf(
                     path, {QStringLiteral("TQ-5700"), QStringLiteral("TQ5K-7  "), 90},
                     CalibrationCertificate::rowsOf(history, QStringLiteral("TQ5K-7")), &error),
                 qPrintable(error));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        const QString text = pdfText(path);
        QVERIFY2(text.contains(QStringLiteral("TQ5K-7")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("TQ-5700")));
        QVERIFY(text.contains(QStringLiteral("CH4")));
        QVERIFY(text.contains(QStringLiteral("CO")));
        QVERIFY(!text.contains(QStringLiteral("H2S")));
        QVERIFY(text.contains(QStringLiteral("j.tech")));
        QVERIFY(text.contains(QStringLiteral("2027-03-02"))); // 2 December + 90 days
        QCOMPARE(text.count(u'\f'), 1);                       // one page
    }

    // Nothing recorded: no file, a reason; an existing certificate is not replaced by a broken one.
    void nothingToCertify()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cert.pdf"));
        QString error;
        QVERIFY(!CalibrationCertificate::writePdf(path, {QString(), QStringLiteral("X"), 90}, {}, &error));
        QVERIFY(error.contains(QStringLiteral("no calibration recorded")));
        QVERIFY(!QFile::exists(path));
        QVERIFY(!CalibrationCertificate::writePdf(
            dir.filePath(QStringLiteral("no/dir/c.pdf")), {QString(), QStringLiteral("X"), 90},
            {row(QStringLiteral("X"), 1, QStringLiteral("Zero"), QStringLiteral("CH4"), true, 1)}, &error));
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
    }
};

QTEST_MAIN(tst_calibrationcertificate)
#include "tst_calibrationcertificate.moc"
