#include "app/OleDate.h"
#include "model/SettingsRecord.h"
#include "model/clsInstrument.h"

#include <QtTest>

// The settings record file: its name, header, rows, and appending without losing rows.
class tst_settingsrecord : public QObject
{
    Q_OBJECT

    const QDateTime now{QDate(2026, 3, 4), QTime(5, 6, 7)};

    static clsInstrument instrument()
    {
        clsInstrument m;
        m.setSerialNo(QStringLiteral("SN123"));
        m.setRomNumber(42);
        for (int ch = 0; ch < 3; ++ch) {
            m.setGasEnabled(ch, true);
            m.setGasName(ch, QStringLiteral("G%1").arg(ch));
            m.setGasPoint(ch, 1);
            m.setWarning(ch, 5);
            m.setAlarm(ch, 12.5f);
        }
        m.setSysDateOffset(OleDate(1.5)); // the instrument's clock runs 36 hours ahead
        m.setStationList(127, QStringLiteral("LAST"));
        return m;
    }

    static QList<QByteArray> lines(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QList<QByteArray> result = f.readAll().split('\n');
        if (!result.isEmpty() && result.last().isEmpty())
            result.removeLast();
        return result;
    }

    // The fields of one CSV line as a spreadsheet reads them: quoted fields may hold separators,
    // a doubled quote inside is one quote.
    static QStringList csvFields(const QString &line)
    {
        QStringList fields{QString()};
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (quoted && c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"')
                fields.last() += line.at(++i);
            else if (c == u'"')
                quoted = !quoted;
            else if (c == u',' && !quoted)
                fields << QString();
            else
                fields.last() += c;
        }
        return fields;
    }

private Q_SLOTS:
    void rowColumns()
    {
        const QStringList header = SettingsRecord::header();
        const QStringList row =
            SettingsRecord::row(instrument(), SettingsRecord::Kind::Write, QStringLiteral("TQ-5000"), now);
        QCOMPARE(row.size(), 219);
        // One header text carries two commas of its own.
        QCOMPARE(header.join(u',').split(u',').size(), row.size() + 2);
        QCOMPARE(row.at(0), QStringLiteral("Write"));
        QCOMPARE(row.at(1), QStringLiteral("2026/03/04 05:06:07"));
        // The instrument's clock as the window shows it: PC clock plus the offset read.
        QCOMPARE(row.at(2), QStringLiteral("2026/03/05 17:06:07"));
        QCOMPARE(row.at(3), QStringLiteral("TQ-5000"));
        QCOMPARE(row.at(6), QStringLiteral("00042"));
        QCOMPARE(row.mid(23, 3), (QStringList{"G0", "  5.0", " 12.5"}));
        // Channel 3 has no sensor: six dashes.
        QCOMPARE(row.mid(23 + 18, 6), QStringList(6, QStringLiteral("-----")));
        QCOMPARE(row.at(53 + 127), QStringLiteral("LAST"));
        QCOMPARE(header.at(53), QStringLiteral("Station1"));
    }

    // Texts holding a separator or a quote read back as the one field they are, and the header
    // has as many columns as a row.
    void textsWithSeparators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("comma") << "SITE,4";
        QTest::newRow("semicolon") << "A;B";
        QTest::newRow("quote") << "SAY \"HI\"";
        QTest::newRow("plain") << "PLAIN 1";
    }
    void textsWithSeparators()
    {
        QFETCH(QString, text);
        QTemporaryDir dir;
        clsInstrument m = instrument();
        m.setUserID(text);
        m.setStationID(text);
        m.setStationList(0, text);
        QVERIFY(SettingsRecord::append(dir.path(), QString(), m, SettingsRecord::Kind::Read,
                                       QStringLiteral("TQ-5000"), now, nullptr));
        const QList<QByteArray> rows = lines(SettingsRecord::fileName(dir.path(), QString()));
        QCOMPARE(rows.size(), 2);
        const QStringList header = csvFields(QString::fromLatin1(rows.at(0)).chopped(1));
        const QStringList row = csvFields(QString::fromLatin1(rows.at(1)).chopped(1));
        QCOMPARE(header, SettingsRecord::header());
        QCOMPARE(row, SettingsRecord::row(m, SettingsRecord::Kind::Read, QStringLiteral("TQ-5000"), now));
        QCOMPARE(row.at(8), text);  // StationID
        QCOMPARE(row.at(9), text);  // UserID
        QCOMPARE(row.at(53), text); // Station1
    }

    // The first record creates the file with its header, the second only appends.
    void createsThenAppends()
    {
        QTemporaryDir dir;
        const QString path = SettingsRecord::fileName(dir.path(), QStringLiteral("A"));
        QVERIFY(path.endsWith(QLatin1String("/TQ5500_5600_5700_SettingA.csv")));
        QString error;
        QVERIFY(SettingsRecord::append(dir.path(), QStringLiteral("A"), instrument(),
                                       SettingsRecord::Kind::Write, QStringLiteral("TQ-5000"), now, &error));
        QVERIFY(SettingsRecord::append(dir.path(), QStringLiteral("A"), instrument(),
                                       SettingsRecord::Kind::WriteID, QStringLiteral("TQ-5000"), now,
                                       &error));
        const QList<QByteArray> rows = lines(path);
        QCOMPARE(rows.size(), 3);
        QVERIFY(rows.at(0).startsWith("Action,PC Date/Time,"));
        QVERIFY(rows.at(1).startsWith("Write,"));
        QVERIFY(rows.at(2).startsWith("WriteID,"));
        for (const QByteArray &r : rows)
            QVERIFY(r.endsWith('\r'));
    }

    // A record that cannot be written says why and leaves no trace.
    void failedAppend()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
        QString error;
        QVERIFY(!SettingsRecord::append(missing, QString(), instrument(), SettingsRecord::Kind::Write,
                                        QString(), now, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFileInfo::exists(SettingsRecord::fileName(missing, QString())));

        // A device that takes no byte: the write fails at the end of the disk.
        const QString full = SettingsRecord::fileName(dir.path(), QStringLiteral("F"));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), full));
        error.clear();
        QVERIFY(!SettingsRecord::append(dir.path(), QStringLiteral("F"), instrument(),
                                        SettingsRecord::Kind::Write, QString(), now, &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(tst_settingsrecord)
#include "tst_settingsrecord.moc"
