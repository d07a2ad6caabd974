// tq5000ctl read: against the in-process simulator (--simulate) and against tq5000-sim over a
// pseudo-terminal with faults, parsed back as the settings JSON.

#include "CtlProcess.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

class tst_ctl_read : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // Every run shares tmp as its folder.
    CtlRun ctl(const QStringList &args) { return RunCtl(tmp.path(), args); }

private Q_SLOTS:
    void jsonReadsBack()
    {
        // This is a JSON read against the built-in simulator; the values checked below are that
        // simulator's fixed settings.
        const CtlRun r =
            ctl({QStringLiteral("--simulate"), QStringLiteral("--json"), QStringLiteral("read")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toLatin1(), &error);
        QVERIFY2(doc.isObject(), qPrintable(error.errorString()));
        const QJsonObject json = doc.object();

        QCOMPARE(json.value(QStringLiteral("SerialNo")).toString(), QStringLiteral("TQ5K-24A-000123"));
        QCOMPARE(json.value(QStringLiteral("RomNumber")).toInt(), 20417);
        QCOMPARE(json.value(QStringLiteral("Intervals")).toInt(), 60);
        QCOMPARE(json.value(QStringLiteral("Warning")).toArray(), (QJsonArray{10, 19.5, 5, 25, 10}));
        QCOMPARE(json.value(QStringLiteral("GasName")).toArray().at(2).toString(), QStringLiteral("H2S"));
        QCOMPARE(json.value(QStringLiteral("CalibDate")).toArray().at(0).toString(),
                 QStringLiteral("2024-01-15T09:30:12"));
        QCOMPARE(json.value(QStringLiteral("StationList")).toArray().size(), 128);
        // Levels the instrument does not use are null, never -101.
        QCOMPARE(json.value(QStringLiteral("Stel")).toArray().at(0), QJsonValue(QJsonValue::Null));
        // -101 must not appear anywhere in the output, not only in Stel.
        QVERIFY(!r.out.contains(QStringLiteral("-101")));
        QCOMPARE(json.value(QStringLiteral("LI_Name")).toArray().size(), 31);
        QCOMPARE(json.value(QStringLiteral("C1_lel_zero")).toString(), QStringLiteral("0200"));
        const QDateTime clock =
            QDateTime::fromString(json.value(QStringLiteral("SysDate")).toString(), Qt::ISODate);
        // The instrument clock read back lies about 95 s behind the host clock. An offset from 91
        // to 99 s passes, and anything further off fails.
        QVERIFY(qAbs(clock.secsTo(QDateTime::currentDateTime()) - 95) < 5);

        // The same document goes back into a model unchanged.
        clsInstrument model;
        // Loading the document must give no errors, and SysDate must be reported as read-only.
        const SettingsJson::Result back = SettingsJson::fromJson(json, model);
        QVERIFY2(back.errors.isEmpty(), qPrintable(back.errors.join(u'\n')));
        QVERIFY(back.readOnly.contains(QStringLiteral("SysDate")));
        QJsonObject again = SettingsJson::toJson(model);
        // Read-only keys are copied from the original document, so the comparison checks every
        // other key exactly.
        for (const QString &key : back.readOnly)
            again.insert(key, json.value(key));
        QCOMPARE(again, json);
    }

    void textShowsTheSettings()
    {
        // The same read, shown as text.
        const CtlRun r = ctl({QStringLiteral("--simulate"), QStringLiteral("read")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        const QString out = r.out;
        // The window's captions and values as the window shows them; channels 1 to 5.
        for (const char *expected :
             {"Serial No.                    TQ5K-24A-000123\n", "Alarm pattern                 Latch\n",
              "Alarm Function                ON\n", "Cal.Interval(Days)            20\n",
              "CH2 O2(25.0vol%)     ON     19.5    18.0    -----   -----", "CH5 CH4(vol%)",
              "Station 128 Point 128"})
            QVERIFY2(out.contains(QLatin1String(expected)), expected);
        // Unused levels must show as dashes rather than -101, and no channel may be labelled CH0.
        QVERIFY(!out.contains(QStringLiteral("-101")));
        QVERIFY(!out.contains(QStringLiteral("CH0")));
    }

    void failedRead_data()
    {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QString>("errorText");
        // Each row is named after the simulator options it uses.
        QTest::newRow("--silence GJ:always")
            << QStringList{QStringLiteral("--silence"), QStringLiteral("GJ:always")}
            << "the read failed at \"GJ,R,\"";
        QTest::newRow("--invalid-clock") << QStringList{QStringLiteral("--invalid-clock")} << "FailLine HC,R";
    }
    void failedRead()
    {
        QFETCH(QStringList, simArgs);
        QFETCH(QString, errorText);
        QProcess sim;
        const QString device = StartPtySim(sim, simArgs);
        QVERIFY2(device.startsWith(u'/'), qPrintable(device));

        // --timeout 1 keeps the silent case short.
        const CtlRun r = ctl({QStringLiteral("--port"), device, QStringLiteral("--timeout"),
                              QStringLiteral("1"), QStringLiteral("--json"), QStringLiteral("read")});
        StopSim(sim);
        // A failed read must exit with 1, name the failing request on standard error, and leave
        // standard output empty.
        QCOMPARE(r.status, 1);
        QVERIFY2(r.err.contains(errorText), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_ctl_read)
#include "tst_ctl_read.moc"
