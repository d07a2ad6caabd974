/*
 * Compares two full-read snapshots by parsing each event's settings JSON and walking the union of
 * top-level keys (the model's order, then the rest sorted). Each setting is flattened into leaf
 * keys with text values. A leaf present in only one snapshot gets nullopt on the other side, so
 * changed() reports it. Per-channel settings also get a channel number and a name built from both
 * snapshots' GasName and GasUnit arrays.
 */
#include "fleet/FleetSnapshotDiff.h"

#include "model/SettingsJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

const QString NoneText = QStringLiteral("(none)");

// Integers as integers; any other number in its shortest exact form, so two values that differ in
// their last digit never look alike.
QString numberText(double v)
{
    // Above 2^53 a double no longer holds every integer exactly, so larger whole values take the
    // shortest-form path instead of a qint64 cast; e.g. 5.0 gives "5" and 2.5 gives "2.5".
    constexpr double exactIntegers = 9007199254740992.0; // 2^53
    if (std::trunc(v) == v && std::abs(v) < exactIntegers)
        return QString::number(qint64(v));
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

using Flat = std::vector<std::pair<QString, QString>>;

void flatten(const QJsonValue &v, const QString &prefix, Flat &out)
{
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it)
            flatten(it.value(), prefix.isEmpty() ? it.key() : prefix + u'.' + it.key(), out);
    } else if (v.isArray()) {
        const QJsonArray a = v.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            flatten(a.at(i), QStringLiteral("%1[%2]").arg(prefix).arg(i + 1), out);
    } else if (v.isDouble()) {
        out.emplace_back(prefix, numberText(v.toDouble()));
    } else if (v.isBool()) {
        out.emplace_back(prefix, v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    } else if (v.isNull()) {
        // A JSON null becomes "(none)", kept apart from the "(not recorded)" that Row::shown gives
        // for a key the snapshot lacks.
        out.emplace_back(prefix, NoneText);
    } else {
        out.emplace_back(prefix, v.toString());
    }
}

QJsonObject settingsOf(const FleetEvent &e)
{
    // Text that does not parse as a JSON object gives an empty object, so that side compares as
    // lacking every setting.
    return QJsonDocument::fromJson(e.settings.toUtf8()).object();
}

// The settings model's keys in its order, then the others by name.
QStringList keysOf(const QJsonObject &a, const QJsonObject &b)
{
    QStringList ordered;
    for (const QString &key : SettingsJson::keys())
        if (a.contains(key) || b.contains(key))
            ordered << key;
    QStringList others;
    for (const QJsonObject *o : {&a, &b})
        for (auto it = o->begin(); it != o->end(); ++it)
            if (!ordered.contains(it.key()) && !others.contains(it.key()))
                others << it.key();
    others.sort();
    return ordered + others;
}

// "CO ppm": what channel `channel` (1-5) of a snapshot measures, "" when it does not say.
QString gasOf(const QJsonObject &json, int channel)
{
    const QString gas = json.value(QStringLiteral("GasName")).toArray().at(channel - 1).toString().trimmed();
    const QString unit = json.value(QStringLiteral("GasUnit")).toArray().at(channel - 1).toString().trimmed();
    // Joined with a space only when both parts are present: "CO" and "ppm" give "CO ppm", a lone
    // "CO" gives "CO"; a missing array or an index past its end reads as empty.
    return gas.isEmpty() || unit.isEmpty() ? gas + unit : gas + u' ' + unit;
}

QString channelName(const QJsonObject &a, const QJsonObject &b, int channel)
{
    const QString before = gasOf(a, channel);
    const QString after = gasOf(b, channel);
    QString name = QStringLiteral("CH%1").arg(channel);
    // Both sides named and different gives "CH2 O2 % -> CO ppm"; otherwise b's name, else a's,
    // else just "CH2".
    if (!before.isEmpty() && !after.isEmpty() && before != after)
        return name + QStringLiteral(" %1 -> %2").arg(before, after);
    const QString gas = after.isEmpty() ? before : after;
    return gas.isEmpty() ? name : name + u' ' + gas;
}

// The rows of one top-level setting: its own value, or an array's elements by number.
void addRows(const QString &setting, const QJsonObject &a, const QJsonObject &b,
             QList<FleetSnapshotDiff::Row> &rows)
{
    Flat flatA;
    Flat flatB;
    if (a.contains(setting))
        flatten(a.value(setting), setting, flatA);
    if (b.contains(setting))
        flatten(b.value(setting), setting, flatB);
    const std::map<QString, QString> valuesA(flatA.begin(), flatA.end());
    const std::map<QString, QString> valuesB(flatB.begin(), flatB.end());
    // Leaves in a's order, then those only b has, each key once; the rows come out in this order.
    Flat both = flatA;
    for (const auto &kv : flatB)
        if (!valuesA.contains(kv.first))
            both.push_back(kv);
    auto valueIn = [](const std::map<QString, QString> &values, const QString &key) {
        const auto it = values.find(key);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    };
    const bool perChannel = SettingsJson::isPerChannel(setting);
    for (const auto &kv : both) {
        FleetSnapshotDiff::Row row;
        row.key = kv.first;
        row.setting = setting;
        row.a = valueIn(valuesA, kv.first);
        row.b = valueIn(valuesB, kv.first);
        // Only a direct element setting[1] to setting[5] gets a channel; a deeper leaf such as
        // setting[2].x keeps 0.
        for (int channel = 1; perChannel && channel <= 5 && row.channel == 0; ++channel)
            if (kv.first == QStringLiteral("%1[%2]").arg(setting).arg(channel))
                row.channel = channel;
        if (row.channel != 0)
            row.channelName = channelName(a, b, row.channel);
        rows.append(row);
    }
}

} // namespace

namespace FleetSnapshotDiff {

QString Row::shown(const std::optional<QString> &value)
{
    return value ? *value : QStringLiteral("(not recorded)");
}

QList<FleetEvent> snapshots(const QList<FleetEvent> &history)
{
    QList<FleetEvent> reads;
    for (const FleetEvent &e : history)
        if (e.kind == FleetEventKind::FullRead && !e.settings.isEmpty())
            reads.append(e);
    return reads;
}

QList<Row> compare(const FleetEvent &a, const FleetEvent &b)
{
    const QJsonObject jsonA = settingsOf(a);
    const QJsonObject jsonB = settingsOf(b);
    QList<Row> rows;
    for (const QString &setting : keysOf(jsonA, jsonB))
        addRows(setting, jsonA, jsonB, rows);
    return rows;
}

QList<Row> changes(const QList<Row> &rows)
{
    QList<Row> out;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(out), [](const Row &r) { return r.changed(); });
    return out;
}

QString describe(const FleetEvent &snapshot)
{
    QStringList parts{snapshot.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    for (const QString &who : {snapshot.technician, snapshot.bench})
        if (!who.isEmpty())
            parts << who;
    return parts.join(QStringLiteral(", "));
}

} // namespace FleetSnapshotDiff
