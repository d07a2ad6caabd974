/*
 * Checks that each catalogue rule is judged the same on every route a setting can take into the
 * instrument. The routes are the JSON write checks, the ".seq" import, the options grid, the
 * identifier and station fields of the window, and the station CSV. Each route starts from the
 * reference instrument built by instrument() and reduces its answer to refused or taken, so one
 * row can compare them all. Further slots check that every catalogue row is writable and survives
 * JSON, change copying and ".seq" round trips. Others check that reasons name the setting and
 * rule, that only changed values are judged, and the span check.
 */
#include "cli/WriteCheck.h"
#include "config/CommandSequenceFile.h"
#include "config/StationCsv.h"
#include "model/CopySettings.h"
#include "model/SettingsCatalogue.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/OptionGridEdit.h"

#include <QJsonArray>
#include <QtTest>

// One rule, every way in: the options grid and the window's identifier and station fields, the
// ".seq" import, "tq5000ctl write" (its JSON checks) and the station file. Each row is one value;
// every path that carries the setting must refuse it, or take it, alike.
class tst_settingscatalogue : public QObject
{
    Q_OBJECT

    // Channel 0 methane 100 %LEL (warning 10, alarm 50), 1 oxygen 25.0 vol% (19.5 / 23.5, alarm type
    // 0), 2 CO 300 ppm (25 / 50), 3 H2S 30.0 ppm (5.0 / 10.0), 4 without sensor.
    static clsInstrument instrument()
    {
        clsInstrument m;
        m.ApplyGasRecord(0, GasRecord{true, QStringLiteral("CH4"), 100, 1, 0, QStringLiteral("%LEL")});
        m.ApplyGasRecord(1, GasRecord{true, QStringLiteral("O2"), 25, 0.1f, 1, QStringLiteral("vol%")});
        m.ApplyGasRecord(2, GasRecord{true, QStringLiteral("CO"), 300, 1, 0, QStringLiteral("ppm")});
        m.ApplyGasRecord(3, GasRecord{true, QStringLiteral("H2S"), 30, 0.1f, 1, QStringLiteral("ppm")});
        m.ApplyGasRecord(4, GasRecord::noSensor());
        // Channel 4 has no sensor, so both its levels are -101, the value these tests use for a
        // level that is not set.
        const float warning[5] = {10, 19.5f, 25, 5, -101};
        const float alarm[5] = {50, 23.5f, 50, 10, -101};
        for (int ch = 0; ch < clsInstrument::Channels; ++ch) {
            m.setWarning(ch, warning[ch]);
            m.setAlarm(ch, alarm[ch]);
            m.setStel(ch, -101);
            m.setTwa(ch, -101);
        }
        m.setAlarmO2(0);
        m.setCalLimit(180);
        m.setLcdBackLight(30);
        m.setIntervals(60);
        m.setSpecNo(QStringLiteral("A1"));
        m.setFlowLevel(100);
        for (int n = 0; n < clsInstrument::Stations; ++n)
            m.setStationList(n, QStringLiteral("ST%1").arg(n));
        // Clearing the flags last means any flag seen later comes from the change the test makes
        // itself.
        m.ClearChangeFlags();
        return m;
    }

    // Values of `row` other than `now`, the test takes the first that keeps every rule.
    static QVariantList otherValues(const SettingsCatalogue::Row &row, const QVariant &now)
    {
        // For a range, the candidates are the first three values up from low plus high. With a
        // range of 1..365 and now 180, that gives 1, 2, 3, 365. Level rows try 20, 15, 5 and 1,
        // and free floats try now+1 and now+2.
        QVariantList out;
        switch (row.rule) {
        case SettingsCatalogue::Rule::Text: out = {QStringLiteral("B"), QStringLiteral("C")}; break;
        case SettingsCatalogue::Rule::Range:
            for (int v = row.low; v <= row.high && out.size() < 3; ++v)
                out << v;
            out << row.high;
            break;
        case SettingsCatalogue::Rule::List:
            for (const int v : row.list)
                out << v;
            break;
        case SettingsCatalogue::Rule::Level: out = {20.0f, 15.0f, 5.0f, 1.0f}; break;
        case SettingsCatalogue::Rule::GasValue:
        case SettingsCatalogue::Rule::Finite: out = {now.toFloat() + 1, now.toFloat() + 2}; break;
        }
        // Dropping `now` keeps every candidate a real change, which changedWell requires.
        out.removeAll(now);
        return out;
    }

    // The JSON file that changes key[index] (index -1: a single value) to `value`.
    static QJsonObject jsonOf(const QString &key, int index, const QJsonValue &value)
    {
        // A single value makes an object with just that key. Otherwise the array comes from the
        // reference instrument's JSON with one element replaced, so the other channels hold their
        // current values.
        if (index < 0)
            return {{key, value}};
        QJsonArray array = SettingsJson::toJson(instrument()).value(key).toArray();
        array[index] = value;
        return {{key, array}};
    }

    // The file is judged in two stages. It is first checked on its own. Only if that finds nothing
    // is it merged into a copy of the reference, with changed values only and its groups marked,
    // and the merged instrument is judged against the original. Any reason text counts as a
    // refusal.
    static bool jsonRefuses(const QJsonObject &json, QStringList *why)
    {
        *why = WriteCheck::checkFile(json);
        if (!why->isEmpty())
            return true;
        const clsInstrument before = instrument();
        clsInstrument merged = before;
        const QStringList changed =
            SettingsJson::fromJson(json, merged, SettingsJson::Store::ChangedOnly).changed;
        WriteCheck::markGroups(json, changed, merged);
        *why = WriteCheck::checkMerged(changed, merged, before);
        return !why->isEmpty();
    }

    static bool seqRefuses(const QString &line, QStringList *why)
    {
        const clsInstrument before = instrument();
        clsInstrument after = before;
        // The line gets a CRLF ending as a file line would. Malformed lines are refusals by
        // themselves; only a file that parses is then judged for the values it changes.
        const CommandSequenceFile::ReadResult r = CommandSequenceFile::parse(line.toLatin1() + "\r\n", after);
        QList<CommandSequenceFile::Problem> problems = r.malformed;
        if (r.ok())
            problems = CommandSequenceFile::refusals(r, before, after);
        for (const CommandSequenceFile::Problem &p : problems)
            why->append(p.reason);
        return !problems.isEmpty();
    }

    // The options grid: the typed value, then the check before "Update".
    static bool gridRefuses(const QString &key, int channel, const QString &typed)
    {
        // The column is the key's place in this list plus 2, giving grid columns 2 to 5. The
        // answer is a refusal when the cell rejects the text, or when it takes it but the
        // channel's pair then fails LevelsWritable, as with warning 55 above alarm 50.
        const QStringList columns = {QStringLiteral("Warning"), QStringLiteral("Alarm"),
                                     QStringLiteral("Stel"), QStringLiteral("Twa")};
        clsInstrument m = instrument();
        return !ApplyOptionGridEdit(m, channel, int(columns.indexOf(key)) + 2, typed) ||
               !LevelsWritable(m, channel);
    }

private slots:
    void everyPathJudgesAlike_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("index");
        QTest::addColumn<QJsonValue>("json");
        QTest::addColumn<QString>("seq"); // "" when the file carries no such line
        // "grid" (a level), "identifier" (typed into txtOption 0..2), "chosen" (from the station
        // list), "station" (a station name), "" (not in the window)
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("refused");

        // a1 and a2 build the warning and alarm lines with only channel 0's five-character field
        // replaced. The other fields hold the reference levels, plus "*****" for the channel
        // without a sensor.
        const auto a1 = [&](const QString &ch0) {
            return QStringLiteral("A1,W,%1,19.5,   25,  5.0,*****,").arg(ch0);
        };
        const auto a2 = [&](const QString &ch0) {
            return QStringLiteral("A2,W,%1,23.5,   50, 10.0,*****,").arg(ch0);
        };
        QTest::newRow("warning 30 %LEL")
            << "Warning" << 0 << QJsonValue(30) << a1(QStringLiteral("   30")) << "grid" << false;
        QTest::newRow("warning 999 on 100 %LEL")
            << "Warning" << 0 << QJsonValue(999) << a1(QStringLiteral("  999")) << "grid" << true;
        QTest::newRow("warning above its alarm")
            << "Warning" << 0 << QJsonValue(55) << a1(QStringLiteral("   55")) << "grid" << true;
        QTest::newRow("warning -20") << "Warning" << 0 << QJsonValue(-20) << a1(QStringLiteral("  -20"))
                                     << "grid" << true;
        // The window column is empty here because the grid snaps typed values to the step instead
        // of refusing them.
        QTest::newRow("warning 12.5 on a whole-number channel")
            << "Warning" << 0 << QJsonValue(12.5) << a1(QStringLiteral(" 12.5")) << "" << true;
        QTest::newRow("alarm 61 above 60% of 100 %LEL")
            << "Alarm" << 0 << QJsonValue(61) << a2(QStringLiteral("   61")) << "grid" << true;
        QTest::newRow("alarm 60") << "Alarm" << 0 << QJsonValue(60) << a2(QStringLiteral("   60")) << "grid"
                                  << false;
        QTest::newRow("oxygen warning 26 above 25")
            << "Warning" << 1 << QJsonValue(26) << QStringLiteral("A1,W,   10, 26.0,   25,  5.0,*****,")
            << "grid" << true;
        QTest::newRow("CO alarm 301 above full scale")
            << "Alarm" << 2 << QJsonValue(301) << QStringLiteral("A2,W,   50, 23.5,  301, 10.0,*****,")
            << "grid" << true;
        // The values on these ".seq" lines are four-digit hexadecimal: 016D is 365 and 1388 is
        // 5000.
        QTest::newRow("calibration interval 0") << "CalLimit" << -1 << QJsonValue(0) << "SC,W,0000,"
                                                << "" << true;
        QTest::newRow("calibration interval 365") << "CalLimit" << -1 << QJsonValue(365) << "SC,W,016D,"
                                                  << "" << false;
        QTest::newRow("calibration interval 5000") << "CalLimit" << -1 << QJsonValue(5000) << "SC,W,1388,"
                                                   << "" << true;
        QTest::newRow("backlight 0") << "LcdBackLight" << -1 << QJsonValue(0) << "XT,W,0000,"
                                     << "" << true;
        QTest::newRow("backlight 255") << "LcdBackLight" << -1 << QJsonValue(255) << "XT,W,00FF,"
                                       << "" << false;
        QTest::newRow("backlight 1000") << "LcdBackLight" << -1 << QJsonValue(1000) << "XT,W,03E8,"
                                        << "" << true;
        // The JSON side gives -1 for the line's FFFF.
        QTest::newRow("backlight FFFF") << "LcdBackLight" << -1 << QJsonValue(-1) << "XT,W,FFFF,"
                                        << "" << true;
        QTest::newRow("alarm mode 99") << "AlarmMode" << -1 << QJsonValue(99) << "AP,W,99,"
                                       << "" << true;
        QTest::newRow("alarm mode 1") << "AlarmMode" << -1 << QJsonValue(1) << "AP,W,1,"
                                      << "" << false;
        QTest::newRow("oxygen alarm type 9") << "AlarmO2" << -1 << QJsonValue(9) << "AT,W,9,"
                                             << "" << true;
        QTest::newRow("interval 45 s") << "Intervals" << -1 << QJsonValue(45) << "XP,W,002D,"
                                       << "" << true;
        QTest::newRow("interval 600 s") << "Intervals" << -1 << QJsonValue(600) << "XP,W,0258,"
                                        << "" << false;
        QTest::newRow("type number of 16 characters")
            << "SpecNo" << -1 << QJsonValue("ABCDEFGHIJKLMNOP") << "BS,W,ABCDEFGHIJKLMNOP,"
            << "" << true;
        QTest::newRow("type number B-7") << "SpecNo" << -1 << QJsonValue("B-7") << "BS,W,B-7,"
                                         << "" << false;
        // 70000 needs five hexadecimal digits, 11170. The pressure offsets 300 and 60 are 12C and
        // 3C.
        QTest::newRow("pump level 70000") << "FlowLevel" << -1 << QJsonValue(70000) << "CP,W,11170,"
                                          << "" << true;
        QTest::newRow("pressure offset 300") << "pressOffset" << -1 << QJsonValue(300) << "HF,W,12C,"
                                             << "" << true;
        QTest::newRow("pressure offset 60") << "pressOffset" << -1 << QJsonValue(60) << "HF,W,3C,"
                                            << "" << false;
        // These rows have no ".seq" line; the window checks the text with IdentifierTextAllowed,
        // using the field number taken from the key.
        QTest::newRow("user ID with #") << "UserID" << -1 << QJsonValue("SVC#1") << ""
                                        << "identifier" << true;
        QTest::newRow("serial of 21 characters")
            << "SerialNo" << -1 << QJsonValue("123456789012345678901") << ""
            << "identifier" << true;
        // A station identifier is picked from the station names, so only the name rule applies to
        // it.
        QTest::newRow("station identifier chosen from the names")
            << "StationID" << -1 << QJsonValue("NORTH/2") << ""
            << "chosen" << false;
        QTest::newRow("station ST#1") << "StationList" << 1 << QJsonValue("ST#1") << ""
                                      << "station" << true;
        QTest::newRow("station NORTH/2") << "StationList" << 1 << QJsonValue("NORTH/2") << ""
                                         << "station" << false;
        // The whole array goes into the file as it stands. The ".seq" line repeats a field of 25
        // stars and a comma five times.
        QTest::newRow("every sensor off")
            << "GasEnabled" << -1 << QJsonValue(QJsonArray{false, false, false, false, false})
            << QStringLiteral("GJ,W,%1%1%1%1%1").arg(QString(25, u'*') + u',') << "" << true;
    }

    void everyPathJudgesAlike()
    {
        QFETCH(QString, key);
        QFETCH(int, index);
        QFETCH(QJsonValue, json);
        QFETCH(QString, seq);
        QFETCH(QString, window);
        QFETCH(bool, refused);

        QStringList why;
        // An array value replaces the whole key; a single value goes through jsonOf so that arrays
        // keep their other elements.
        const QJsonObject file = json.isArray() ? QJsonObject{{key, json}} : jsonOf(key, index, json);
        QVERIFY2(jsonRefuses(file, &why) == refused,
                 qPrintable(QStringLiteral("write: ") + why.join(QStringLiteral("; "))));
        if (!seq.isEmpty()) {
            why.clear();
            QVERIFY2(seqRefuses(seq, &why) == refused,
                     qPrintable(QStringLiteral(".seq import: ") + why.join(QStringLiteral("; "))));
        }
        // toVariant().toString() gives the text a user would type, e.g. "30" or "12.5".
        if (window == u"grid")
            QCOMPARE(gridRefuses(key, index, json.toVariant().toString()), refused);
        if (window == u"identifier") {
            // SerialNo is field 0, StationID is field 1, and any other key is field 2.
            const int field = key == u"SerialNo" ? 0 : key == u"StationID" ? 1 : 2;
            QCOMPARE(!IdentifierTextAllowed(json.toString(), field), refused);
        }
        if (window == u"chosen") // from the station list in the window: a station name
            QCOMPARE(!StationCsv::isValidName(json.toString()), refused);
        if (window == u"station") {
            QCOMPARE(!StationCsv::isValidName(json.toString()), refused);
            // The name goes on the second line, after a valid first line, so only it can produce
            // bad lines.
            const StationCsv::ReadResult r =
                StationCsv::parse("1,ST0\r\n2," + json.toString().toLatin1() + "\r\n");
            QCOMPARE(!r.badLines.isEmpty(), refused);
        }
    }

    // Every setting of the catalogue can be written by "tq5000ctl write" and is a key of the settings
    // JSON, so no rule is without a way in.
    void everySettingHasAWayIn()
    {
        // A key refused by the write, or absent from the JSON keys, would leave its rule with no
        // way in through that route.
        for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows()) {
            QVERIFY2(WriteCheck::isWritable(QLatin1String(row.key)), row.key);
            QVERIFY2(SettingsJson::keys().contains(QLatin1String(row.key)), row.key);
        }
    }

    // A row of the catalogue is all a setting needs to travel: each one, changed alone, comes back
    // through the settings JSON, the copy of changed settings, and its ".seq" line when it has one;
    // clearing every flag clears its own.
    void everySettingTravelsEveryWay_data()
    {
        QTest::addColumn<QString>("key");
        for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows())
            QTest::newRow(row.key) << QString::fromLatin1(row.key);
    }

    void everySettingTravelsEveryWay()
    {
        QFETCH(QString, key);
        // The key comes from rows() in the data function.
        const SettingsCatalogue::Row &row = *SettingsCatalogue::find(key);
        const SettingsCatalogue::Access &a = row.access;
        const clsInstrument before = instrument();
        // Channel 0 (methane), or channel 2 (CO) for what methane does not take.
        clsInstrument after = before;
        // `at` is captured by reference, so changedWell always tests the element currently being
        // changed.
        int at = 0;
        // A candidate counts only if the value read back differs and the whole instrument still
        // passes changeProblems. One that breaks another rule, such as a warning above its alarm,
        // is passed over.
        const auto changedWell = [&] {
            return a.get(after, at) != a.get(before, at) &&
                   SettingsCatalogue::changeProblems(before, after).isEmpty();
        };
        // Channel 0 is tried first, then channel 2. qMin clamps the index for rows with fewer
        // elements, so a single-value row uses index 0 in both passes.
        for (const int index : {0, 2}) {
            at = qMin(index, row.count - 1);
            for (const QVariant &value : otherValues(row, a.get(before, at))) {
                after = before;
                a.set(after, at, value);
                if (changedWell())
                    break;
            }
            // When no candidate counted, `after` keeps the last one, and the check below reports
            // its problems.
            if (changedWell())
                break;
        }
        QVERIFY2(changedWell(),
                 qPrintable(
                     SettingsCatalogue::texts(SettingsCatalogue::changeProblems(before, after)).join(u';')));

        // The changed instrument is sent through JSON into a copy of the unchanged reference,
        // storing changed values only, and the changed element must arrive.
        clsInstrument viaJson = before;
        SettingsJson::fromJson(SettingsJson::toJson(after), viaJson, SettingsJson::Store::ChangedOnly);
        QCOMPARE(a.get(viaJson, at), a.get(after, at));

        // Rows with no change accessor skip this part. Otherwise the change must set the flag, the
        // copy into the reference must carry the value, and clearing all flags must clear this one
        // too.
        if (a.changed) {
            QVERIFY(a.changed(after, at));
            clsInstrument copied = before;
            CopySettings(copied, after, true);
            QCOMPARE(a.get(copied, at), a.get(after, at));
            clsInstrument cleared = after;
            ClearAllChangeFlags(cleared);
            QVERIFY(!a.changed(cleared, at));
        }

        if (row.seq != SettingsCatalogue::Field::None) {
            clsInstrument viaSeq = before;
            // The whole ".seq" contents are parsed into the reference. Texts are trimmed before
            // comparing because fixed-width fields pad them.
            const auto r = CommandSequenceFile::parse(CommandSequenceFile::contents(after), viaSeq);
            QVERIFY(r.ok());
            // Texts travel in fixed-width fields.
            const auto text = [](const QVariant &v) { return v.toString().trimmed(); };
            QCOMPARE(text(a.get(viaSeq, at)), text(a.get(after, at)));
        }
    }

    // The reason names the setting, the channel, the value and the rule.
    void reasonsNameWhatAndWhy()
    {
        // Two problems come from one change and are compared as an ordered list, so the order
        // changeProblems reports them in is part of what is checked.
        clsInstrument after = instrument();
        after.setWarning(0, 999);
        after.setCalLimit(0);
        const QStringList texts =
            SettingsCatalogue::texts(SettingsCatalogue::changeProblems(instrument(), after));
        QCOMPARE(texts, (QStringList{QStringLiteral("CalLimit: 0 is outside 1..365 days"),
                                     QStringLiteral("Warning/Alarm[0]: warning 999 is above the alarm 50")}));
    }

    // A value the instrument already holds is not written, so not judged: its own export imports
    // back even when a value breaks a rule. A change of full scale judges the levels again.
    void onlyChangesAreJudged()
    {
        // CalLimit 0 breaks its 1..365 rule, but comparing `held` with itself finds no change, so
        // it raises no problem. Its export likewise imports back with no refusals.
        clsInstrument held = instrument();
        held.setCalLimit(0); // outside the rule, as read from an instrument
        QVERIFY(SettingsCatalogue::changeProblems(held, held).isEmpty());
        clsInstrument exported = held;
        const CommandSequenceFile::ReadResult r =
            CommandSequenceFile::parse(CommandSequenceFile::contents(held), exported);
        QVERIFY(r.ok());
        QVERIFY(CommandSequenceFile::refusals(r, held, exported).isEmpty());

        // Only the full scale changes, yet the alarm is judged again: 60% of 50 is 30, below the
        // alarm 50.
        clsInstrument smaller = instrument();
        smaller.setGasFullScale(0, 50); // the alarm 50 is now above 60% of the full scale
        QCOMPARE(SettingsCatalogue::texts(SettingsCatalogue::changeProblems(instrument(), smaller)),
                 QStringList{QStringLiteral("Alarm[0]: 50 is above 60% of the full scale 50")});
    }

    // spanProblem returns empty text when the value is accepted, and the reason otherwise. Reasons
    // number channels from 1, so index 4 reads "channel 5". Oxygen takes 18, below its warning
    // 19.5.
    void spanConcentration_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("problem");
        QTest::newRow("50 %LEL") << 0 << 50.0 << "";
        QTest::newRow("500 on 100 %LEL") << 0 << 500.0 << "500 is outside 0..100 %LEL";
        QTest::newRow("below the warning level")
            << 0 << 5.0 << "5 does not reach the warning level of channel 1";
        QTest::newRow("channel without sensor") << 4 << 5.0 << "channel 5 has no sensor";
        QTest::newRow("oxygen 18 below its warning") << 1 << 18.0 << "";
    }

    // The calibration window, the grid's auto-calibration column and "tq5000ctl span" ask this.
    void spanConcentration()
    {
        QFETCH(int, channel);
        QFETCH(double, value);
        QFETCH(QString, problem);
        const clsInstrument m = instrument();
        QCOMPARE(SettingsCatalogue::spanProblem(m, channel, value), problem);
        clsInstrument grid = m;
        // Grid column 6 must agree: it takes the value exactly when spanProblem finds nothing.
        // QString::number(50.0) gives "50".
        QCOMPARE(ApplyOptionGridEdit(grid, channel, 6, QString::number(value)).has_value(),
                 problem.isEmpty());
    }
};

QTEST_MAIN(tst_settingscatalogue)
#include "tst_settingscatalogue.moc"
