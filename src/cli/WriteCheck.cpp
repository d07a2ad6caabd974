#include "cli/WriteCheck.h"

#include "link/uclKdif.h"
#include "model/SettingsCatalogue.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

#include <QJsonArray>

#include <algorithm>
#include <functional>

namespace {

using M = clsInstrument;

using Row = SettingsCatalogue::Row;
using Rule = SettingsCatalogue::Rule;
using Field = SettingsCatalogue::Field;

QString named(const QString &key, qsizetype index)
{
    return index < 0 ? key : QStringLiteral("%1[%2]").arg(key).arg(index);
}

// Every value of a key: a scalar as index -1, an array entry by its index.
void forEachValue(const QJsonValue &value, const std::function<void(qsizetype, const QJsonValue &)> &f)
{
    if (!value.isArray()) {
        f(-1, value);
        return;
    }
    const QJsonArray a = value.toArray();
    for (qsizetype i = 0; i < a.size(); ++i)
        f(i, a.at(i));
}

// Answers carry printable ASCII only, and a comma ends a field: anything else would come back
// different from what was written.
QString textProblem(const QString &text, int width)
{
    if (text.size() > width)
        return QStringLiteral("%1 characters, the field holds %2").arg(text.size()).arg(width);
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127)
            return QStringLiteral("holds the control character %1").arg(c.unicode());
        if (c.unicode() > 126)
            return QStringLiteral("holds \"%1\"; only printable ASCII comes back from the instrument").arg(c);
        if (c == u',')
            return QStringLiteral("holds a comma, which ends a field of the instrument's answer");
    }
    return {};
}

QString numberProblem(const QJsonValue &v, double low, double high)
{
    const double d = v.toDouble();
    if (d < low || d > high)
        return QStringLiteral("%1 is outside %2..%3").arg(d).arg(low).arg(high);
    return {};
}

// A level arrives as -101 ("not used"; JSON null) or a number the 5-character field can carry.
QString levelProblem(const QJsonValue &v)
{
    if (v.isNull() || v.toDouble() == FieldCodec::NoValue)
        return {};
    const double d = v.toDouble();
    if (d < 0)
        return QStringLiteral("%1 is negative; only -101 (not used) is, and it goes out as \"*****\"").arg(d);
    if (d > 99999)
        return QStringLiteral("%1 does not fit the 5-character field").arg(d);
    return {};
}

// What the field a value is written in can carry: no wrap, no cut, no "*****" for a level. The
// rules of the values themselves are judged once the file is applied (checkMerged), on what changes.
QString fileProblem(const Row &row, const QJsonValue &v)
{
    if (row.rule == Rule::Text)
        return textProblem(v.toString(), row.high);
    if (!v.isDouble() && !v.isNull())
        return {}; // a type the settings model refuses on its own
    switch (row.rule) {
    case Rule::Level: return levelProblem(v);
    case Rule::GasValue: return v.toDouble() == FieldCodec::NoValue ? QString() : numberProblem(v, 0, 99999);
    case Rule::Finite:
    case Rule::Text: return {};
    case Rule::Range:
    case Rule::List: break;
    }
    switch (row.seq) {
    case Field::Flag: return numberProblem(v, 0, 1);
    case Field::Dec: return numberProblem(v, 0, 32767);
    case Field::Hex2: return numberProblem(v, 0, 0xFF);
    case Field::Hex4: return numberProblem(v, 0, row.high > 0x7FFF ? 0xFFFF : 0x7FFF);
    case Field::Composite:
    case Field::None:
    case Field::Text: break;
    }
    return numberProblem(v, row.low, row.high);
}

struct KnownLevel
{
    const char *key;
    bool (M::*known)(int) const;
};

// A STEL or TWA write carries every channel: each must be known, from the read or from the file.
void checkUnread(const QStringList &changed, const M &merged, QStringList &problems)
{
    for (const KnownLevel &k : {KnownLevel{"Stel", &M::StelKnown}, KnownLevel{"Twa", &M::TwaKnown}}) {
        if (!changed.contains(QLatin1String(k.key)))
            continue;
        QStringList unread;
        for (int ch = 0; ch < M::Channels; ++ch)
            if (!(merged.*k.known)(ch))
                unread << named(QLatin1String(k.key), ch);
        if (!unread.isEmpty())
            problems << unread.join(QStringLiteral(", ")) +
                            QStringLiteral(": the instrument did not give these levels when read; the file "
                                           "must name every channel");
    }
}

bool isGasKey(const QString &key)
{
    return key.startsWith(QLatin1String("Gas"));
}

// A channel without sensor goes out as 25 asterisks: its other gas values would be lost.
void checkChannelsWithoutSensor(const QStringList &changed, const M &merged, const M &instrument,
                                QStringList &problems)
{
    if (std::none_of(changed.begin(), changed.end(), isGasKey))
        return;
    for (int ch = 0; ch < M::Channels; ++ch) {
        if (merged.GasEnabled(ch))
            continue;
        const bool other =
            merged.GasName(ch) != instrument.GasName(ch) || merged.GasUnit(ch) != instrument.GasUnit(ch) ||
            merged.GasFullScale(ch) != instrument.GasFullScale(ch) ||
            merged.GasDesit(ch) != instrument.GasDesit(ch) || merged.GasPoint(ch) != instrument.GasPoint(ch);
        if (other)
            problems << QStringLiteral("GasName/GasUnit/GasFullScale/GasDesit/GasPoint[%1]: channel %1 "
                                       "is without sensor (GasEnabled false) and goes out as one")
                            .arg(ch);
    }
}

// Texts come back trimmed (station names as they are, padded): compare them without the padding.
QJsonValue comparable(const QJsonValue &v)
{
    return v.isString() ? QJsonValue(v.toString().trimmed()) : v;
}

QString shown(const QJsonValue &v)
{
    if (v.isString())
        return u'"' + v.toString() + u'"';
    if (v.isNull() || v.toDouble() == FieldCodec::NoValue)
        return QStringLiteral("not used");
    return v.toVariant().toString();
}

// The optional reads may be refused: such a value was not read back at all.
bool readBackKnown(const M &readBack, const QString &key, int index)
{
    if (key == u"AutoZero")
        return readBack.AutoZeroKnown();
    if (key == u"Stel")
        return readBack.StelKnown(index);
    if (key == u"Twa")
        return readBack.TwaKnown(index);
    return true;
}

QJsonValue entry(const QJsonValue &v, qsizetype index)
{
    return index < 0 ? v : v.toArray().at(index);
}

} // namespace

bool WriteCheck::isWritable(const QString &key)
{
    return SettingsCatalogue::find(key) != nullptr;
}

QStringList WriteCheck::checkFile(const QJsonObject &json)
{
    QStringList problems;
    // Types, array lengths and unknown keys, as the settings model takes them.
    clsInstrument scratch;
    problems << SettingsJson::fromJson(json, scratch).errors;
    QStringList notWritable;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const Row *row = SettingsCatalogue::find(it.key());
        if (!row) {
            if (SettingsJson::keys().contains(it.key()))
                notWritable << it.key();
            continue;
        }
        forEachValue(it.value(), [&](qsizetype i, const QJsonValue &v) {
            if (const QString why = fileProblem(*row, v); !why.isEmpty())
                problems << named(it.key(), i) + QStringLiteral(": ") + why;
        });
    }
    if (!notWritable.isEmpty())
        problems << QStringLiteral("not writable (the write sequence never sends them): ") +
                        notWritable.join(QStringLiteral(", "));
    return problems;
}

QStringList WriteCheck::checkMerged(const QStringList &changed, const clsInstrument &merged,
                                    const clsInstrument &instrument)
{
    QStringList problems;
    checkChannelsWithoutSensor(changed, merged, instrument, problems);
    checkUnread(changed, merged, problems);
    problems << SettingsCatalogue::texts(SettingsCatalogue::changeProblems(instrument, merged));
    return problems;
}

void WriteCheck::markGroups(const QJsonObject &json, const QStringList &changed, clsInstrument &merged)
{
    if (std::any_of(changed.begin(), changed.end(), isGasKey)) {
        for (int ch = 0; ch < M::Channels; ++ch)
            merged.setChange_GasEnable(ch, true);
    }
    // A level the file gives as "not used" equals the unread value and was not stored: store it, so
    // the channel counts as known when its group is written.
    const auto known = [&](const char *key, void (M::*set)(int, float), float (M::*get)(int) const) {
        if (!changed.contains(QLatin1String(key)))
            return;
        const qsizetype n = json.value(QLatin1String(key)).toArray().size();
        for (int ch = 0; ch < n && ch < M::Channels; ++ch)
            (merged.*set)(ch, (merged.*get)(ch));
    };
    known("Stel", &M::setStel, &M::Stel);
    known("Twa", &M::setTwa, &M::Twa);
}

QStringList WriteCheck::readBackCommands(const QJsonObject &json, const QStringList &changed)
{
    QStringList commands;
    for (const Row &row : SettingsCatalogue::rows()) {
        const QString key = QLatin1String(row.key);
        if (!changed.contains(key))
            continue;
        const qsizetype n = row.count == 1 ? 1 : json.value(key).toArray().size();
        for (qsizetype i = 0; i < n; ++i) {
            const QString command = SettingsCatalogue::readCommand(row, static_cast<int>(i));
            if (!commands.contains(command))
                commands << command;
        }
    }
    // In the order of the instrument's read list, so a read-back asks in the usual order.
    const QStringList &list = uclKdif::ReadList();
    std::stable_sort(commands.begin(), commands.end(), [&list](const QString &a, const QString &b) {
        return list.indexOf(a) < list.indexOf(b);
    });
    return commands;
}

QStringList WriteCheck::notTaken(const QJsonObject &json, const QStringList &changed,
                                 const clsInstrument &intended, const clsInstrument &readBack)
{
    const QJsonObject want = SettingsJson::toJson(intended);
    const QJsonObject got = SettingsJson::toJson(readBack);
    QStringList missing;
    for (const QString &key : changed) {
        forEachValue(json.value(key), [&](qsizetype i, const QJsonValue &) {
            const QJsonValue sent = comparable(entry(want.value(key), i));
            const QJsonValue back = comparable(entry(got.value(key), i));
            if (sent == back)
                return;
            if (!readBackKnown(readBack, key, static_cast<int>(i)))
                missing << QStringLiteral("%1 (sent %2, the instrument refused to read it back)")
                               .arg(named(key, i), shown(sent));
            else
                missing
                    << QStringLiteral("%1 (sent %2, reads %3)").arg(named(key, i), shown(sent), shown(back));
        });
    }
    return missing;
}
