// The settings model as JSON: what goes in and what is refused.

#include "model/SettingsJson.h"
#include "model/clsInstrument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// QtTest runs each private slot as one test case; every case builds a fresh clsInstrument, feeds
// it through SettingsJson::fromJson and reads it back with SettingsJson::toJson.
class tst_settingsjson : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void valuesAndFlags()
    {
        clsInstrument m;
        // One document mixes a padded text, scalar numbers, short arrays, a null entry, a digit
        // string and two keys the instrument sets itself.
        const QJsonObject in = QJsonDocument::fromJson(R"({
            "UserID":"  OPS  ", "Intervals":30, "Warning":[5,6], "Stel":[null], "GasEnabled":[true],
            "C1_lel_zero":"0300", "CalibDate":[null], "SysDate":"2024-01-01T00:00:00"})")
                                   .object();
        const SettingsJson::Result r = SettingsJson::fromJson(in, m);
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
        // CalibDate and SysDate raise no error but come back in readOnly, in this order, and the
        // model keeps its own CalibDate, which still goes out as null.
        QCOMPARE(r.readOnly, (QStringList{QStringLiteral("CalibDate"), QStringLiteral("SysDate")}));
        // The surrounding spaces of "  OPS  " are trimmed away before storing.
        QCOMPARE(m.UserID(), QStringLiteral("OPS"));
        // Warning held two entries, so only indices 0 and 1 get a change flag; index 2 keeps both
        // its flag off and its default -101.
        QVERIFY(m.Change_UserID() && m.Change_Interval() && m.Change_Warn(1) && !m.Change_Warn(2));
        QCOMPARE(m.Warning(1), 6.0f);
        QCOMPARE(m.Warning(2), -101.0f);
        QCOMPARE(m.Stel(0), -101.0f); // null is "not used"
        QVERIFY(m.StelKnown(0));
        QVERIFY(m.GasEnabled(0) && m.Change_GasEnable(0));
        // The text stays as sent, leading zero included: "0300" is never read as a number.
        QCOMPARE(m.C1_lel_zero(), QStringLiteral("0300"));
        QVERIFY(m.Change_C1());

        const QJsonObject out = SettingsJson::toJson(m);
        QCOMPARE(out.value(QStringLiteral("Warning")).toArray().at(1).toDouble(), 6.0);
        QCOMPARE(out.value(QStringLiteral("CalibDate")).toArray().at(0), QJsonValue(QJsonValue::Null));
        // toJson writes one key for each entry of keys(), so a key added to one list and not the
        // other breaks this count.
        QCOMPARE(out.keys().size(), SettingsJson::keys().size());
    }

    // "Not used" (-101) goes out as null; null and -101 both come back as -101.
    void notUsedIsNull()
    {
        clsInstrument m;
        m.setWarning(0, 10.0f);
        QCOMPARE(m.Stel(0), -101.0f);
        const QJsonObject out = SettingsJson::toJson(m);
        QCOMPARE(out.value(QStringLiteral("Stel")).toArray().at(0), QJsonValue(QJsonValue::Null));
        QCOMPARE(out.value(QStringLiteral("Warning")).toArray().at(0).toDouble(), 10.0);

        clsInstrument back;
        // Slots 1 and 2 start from a real value, so the checks below prove that null and an
        // explicit -101 overwrite them.
        back.setWarning(1, 5.0f);
        back.setWarning(2, 5.0f);
        const SettingsJson::Result r = SettingsJson::fromJson(
            QJsonDocument::fromJson(R"({"Warning":[7, null, -101], "Stel":[null]})").object(), back);
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(u'\n')));
        QCOMPARE(back.Warning(0), 7.0f);
        QCOMPARE(back.Warning(1), -101.0f);
        QCOMPARE(back.Warning(2), -101.0f);
        QCOMPARE(back.Stel(0), -101.0f);
        // A whole document goes round unchanged.
        clsInstrument again;
        // The Result is left unchecked; this step only shows that Stel comes back the same.
        SettingsJson::fromJson(out, again);
        QCOMPARE(SettingsJson::toJson(again).value(QStringLiteral("Stel")),
                 out.value(QStringLiteral("Stel")));
    }

    // Each row pairs one faulty document with the single error fromJson must give, written as
    // "key: reason"; array entries are counted from 0, so "entry 2" is the third.
    void badValuesStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown key") << QByteArray(R"({"Colour":1})") << "Colour: unknown key";
        QTest::newRow("text for a number")
            << QByteArray(R"({"AlarmMode":"1"})") << "AlarmMode: value of the wrong type or out of range";
        // 40000 is above 32767, the largest signed 16-bit value.
        QTest::newRow("beyond 16 bits")
            << QByteArray(R"({"AlarmMode":40000})") << "AlarmMode: value of the wrong type or out of range";
        QTest::newRow("fraction for an integer")
            << QByteArray(R"({"CalLimit":1.5})") << "CalLimit: value of the wrong type or out of range";
        QTest::newRow("six warnings")
            << QByteArray(R"({"Warning":[1,2,3,4,5,6]})") << "Warning: more than 5 entries";
        QTest::newRow("null for a text")
            << QByteArray(R"({"UserID":null})") << "UserID: value of the wrong type or out of range";
        // The first two entries are valid, yet nothing may be stored: one bad entry refuses the
        // whole array.
        QTest::newRow("bad third warning")
            << QByteArray(R"({"Warning":[1,2,"x"]})") << "Warning: entry 2 of the wrong type or out of range";
        QTest::newRow("scalar for an array")
            << QByteArray(R"({"Warning":1})") << "Warning: an array is expected";
    }
    void badValuesStoreNothing()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        clsInstrument m;
        // The snapshot taken before the call proves a refused document changes no field at all.
        const QJsonObject before = SettingsJson::toJson(m);
        const SettingsJson::Result r = SettingsJson::fromJson(QJsonDocument::fromJson(json).object(), m);
        QCOMPARE(r.errors, QStringList{error});
        QVERIFY(r.stored.isEmpty());
        QCOMPARE(SettingsJson::toJson(m), before);
    }
};

QTEST_GUILESS_MAIN(tst_settingsjson)
#include "tst_settingsjson.moc"
