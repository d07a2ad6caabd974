// Where the fleet record lives, written as a URL, and an event as one spool line.

#include "fleet/FleetEvent.h"
#include "fleet/FleetLocation.h"
#include "model/clsInstrument.h"

#include <QJsonDocument>
#include <QtTest>

class tst_FleetLocation : public QObject
{
    Q_OBJECT

private slots:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("shown"); // displayName(), "" when refused

        QTest::newRow("server with password")
            << "postgresql://shop:s3cr%40t@db.example:5433/fleet" << true << "db.example" << 5433 << "shop"
            << "fleet"
            << "postgresql://shop@db.example:5433/fleet";
        QTest::newRow("socket folder") << "postgresql://shop@/fleet?host=/run/postgresql&port=5440" << true
                                       << "/run/postgresql" << 5440 << "shop"
                                       << "fleet"
                                       << "postgresql://shop@/fleet?host=/run/postgresql&port=5440";
        QTest::newRow("short scheme, default port") << "postgres://db/fleet" << true << "db" << 5432 << ""
                                                    << "fleet"
                                                    << "postgresql://db:5432/fleet";
        QTest::newRow("no database") << "postgresql://shop@db/" << true << "" << 0 << ""
                                     << ""
                                     << "";
        QTest::newRow("bad port") << "postgresql://db/fleet?port=70000" << true << "" << 0 << ""
                                  << ""
                                  << "";
        QTest::newRow("sqlite URL") << "sqlite:///var/lib/fleet.sqlite" << false << "" << 0 << ""
                                    << ""
                                    << "/var/lib/fleet.sqlite";
        QTest::newRow("plain path") << "/tmp/f.sqlite" << false << "" << 0 << ""
                                    << ""
                                    << "/tmp/f.sqlite";
    }

    void parses()
    {
        QFETCH(QString, text);
        QFETCH(bool, postgres);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(QString, database);
        QFETCH(QString, shown);
        QString error;
        const std::optional<FleetLocation> l = FleetLocation::parse(text, &error);
        QCOMPARE(bool(l), !shown.isEmpty());
        if (!l) {
            QVERIFY(!error.isEmpty());
            QVERIFY(!error.contains(QLatin1String("s3cr")));
            return;
        }
        QCOMPARE(l->isPostgres(), postgres);
        QCOMPARE(l->displayName(), shown);
        if (!postgres)
            return;
        QCOMPARE(l->host(), host);
        QCOMPARE(l->port(), port);
        QCOMPARE(l->user(), user);
        QCOMPARE(l->database(), database);
    }

    void passwordIsKeptButNeverShown()
    {
        QString error;
        const auto l = FleetLocation::parse(QStringLiteral("postgresql://shop:s3cr%40t@db/fleet"), &error);
        QVERIFY(l);
        QCOMPARE(l->password(), QStringLiteral("s3cr@t"));
        QVERIFY(!l->displayName().contains(QLatin1String("s3cr")));
    }

    void emptyIsTheDefaultFile()
    {
        QString error;
        const auto l = FleetLocation::parse(QString(), &error);
        QVERIFY(l && !l->isPostgres());
        QVERIFY(l->path().endsWith(QLatin1String("TQ5000AlarmOnOff/fleet.sqlite")));
    }

    // Unknown readings stay unknown through the spool; a line that is not a whole event is refused.
    void eventSurvivesASpoolLine()
    {
        FleetInstrument who;
        who.serial = QStringLiteral("SN 7");
        who.rom = 12;
        FleetEvent e = FleetEvent::create(FleetEventKind::Span, who, FleetOutcome::Cancelled);
        e.channels = {{3, QStringLiteral("H2S"), QStringLiteral("ppm"), 25.0, std::nullopt, 24.75,
                       FleetOutcome::NotAnswered, e.time}};
        e.changes = {{QStringLiteral("UserID"), QStringLiteral("a"), QStringLiteral("b")}};
        const QByteArray line = QJsonDocument(e.toJson()).toJson(QJsonDocument::Compact);
        QVERIFY(!line.contains('\n'));
        QCOMPARE(FleetEvent::fromJson(QJsonDocument::fromJson(line).object()), std::optional<FleetEvent>(e));

        QJsonObject broken = e.toJson();
        broken.insert(QStringLiteral("outcome"), QStringLiteral("Maybe"));
        QVERIFY(!FleetEvent::fromJson(broken));
        broken = e.toJson();
        broken.remove(QStringLiteral("uid"));
        QVERIFY(!FleetEvent::fromJson(broken));
    }

    // A model nothing was read into (its blank fields are dashes) names nobody; a read one does.
    void serialOfDashesNamesNobody()
    {
        clsInstrument model;
        QVERIFY(!FleetInstrument::fromModel(model, QStringLiteral("TQ-5500")).identified());
        model.setSerialNo(QStringLiteral("SN 1"));
        model.setCalLimit(180);
        const FleetInstrument read = FleetInstrument::fromModel(model, QStringLiteral("TQ-5500"));
        QVERIFY(read.identified());
        QCOMPARE(read.calibrationIntervalDays, 180);
        QCOMPARE(read.station, QString()); // dashes of a blank field are not a station

        FleetInstrument who;
        QVERIFY(!who.identified());
        who.serial = QStringLiteral(" -------------------- ");
        QVERIFY(!who.identified());
        who.serial = QStringLiteral("A-1");
        QVERIFY(who.identified());
    }
};

QTEST_GUILESS_MAIN(tst_FleetLocation)
#include "tst_fleetlocation.moc"
