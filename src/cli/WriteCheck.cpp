#include "cli/WriteCheck.h"

#include "model/SettingsCatalogue.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

#include <QJsonArray>

#include <algorithm>
#include <functional>

namespace {

using M = clsInstrument;

// How a writable key travels: the field it is written in decides what it can carry.
enum class Kind {
    Text,      // text-N, N = the catalogue's width
    Flag,      // 0 or 1
    Count,     // decimal, 0 or more
    Hex4,      // hex4 from a 16-bit property: 0..32767 (a negative value would wrap)
    Choice,    // 0..the catalogue's highest
    Level,     // num5 with the channel's decimals, or -101 "not used"
    GasNumber, // num5 with the channel's decimals (full scale, resolution)
    Points,    // decimals of a num5 field: 0..3
    Bool,
    LsNumber, // num5 with the entry's decimals
    LsHex4,   // hex4 from a 32-bit property: 0..65535
    Ratio,    // hexsingle: any finite number
};

struct Writable
{
    const char *key;
    const char *read; // read command ("" for StationList: one per index)
    Kind kind;
};

// In the order of the instrument's read list, so a read-back asks in the usual order.
const Writable Keys[] = {
    {"UserID", "XZ,R,", Kind::Text},
    {"StationID", "XS,R,****", Kind::Text},
    {"SerialNo", "IN,R,", Kind::Text},
    {"DummySerial", "HN,R,", Kind::Text},
    {"AlarmMode", "AP,R,", Kind::Count},
    {"Intervals", "XP,R,", Kind::Hex4},
    {"DispCalLimit", "SD,R,", Kind::Flag},
    {"CalCheck", "SM,R,", Kind::Count},
    {"CalLimit", "SC,R,", Kind::Hex4},
    {"Confirmation", "XB,R,", Kind::Hex4},
    {"LogOverWrite", "XW,R,", Kind::Count},
    {"LcdBackLight", "XT,R,", Kind::Hex4},
    {"GasName", "GJ,R,", Kind::Text}, // read back from characters 1-10 of the record
    {"GasUnit", "GJ,R,", Kind::Text},
    {"GasFullScale", "GJ,R,", Kind::GasNumber},
    {"GasDesit", "GJ,R,", Kind::GasNumber},
    {"GasPoint", "GJ,R,", Kind::Points},
    {"GasEnabled", "GJ,R,", Kind::Bool},
    {"Warning", "A1,R,", Kind::Level},
    {"Alarm", "A2,R,", Kind::Level},
    {"Stel", "AS,R,", Kind::Level},
    {"Twa", "AW,R,", Kind::Level},
    {"AutoZero", "SJ,R,", Kind::Flag},
    {"AlarmO2", "AT,R,", Kind::Choice},
    {"DemandZero", "SG,R,", Kind::Flag},
    {"autoBackLight", "UQ,R,", Kind::Count},
    {"AlarmOnOff", "AF,R,", Kind::Flag},
    {"FlowLevel", "CP,R,", Kind::LsHex4},
    {"pressOffset", "HF,R,", Kind::Hex4},
    {"SpecNo", "BS,R,", Kind::Text},
    {"LS_Name", "LS,R,", Kind::Text},
    {"LS_FullScale", "LS,R,", Kind::LsNumber},
    {"LS_Digit", "LS,R,", Kind::LsNumber},
    {"LS_Point", "LS,R,", Kind::Points},
    {"LS_Unit", "LS,R,", Kind::Text},
    {"LS_elem_vol", "LS,R,", Kind::LsHex4},
    {"LS_Ratio", "LS,R,", Kind::Ratio},
    {"StationList", "", Kind::Text},
};

// A text's width or a choice's highest value, as the settings catalogue gives them.
int catalogueHigh(const Writable &w)
{
    const SettingsCatalogue::Row *row = SettingsCatalogue::find(QString::fromLatin1(w.key));
    return row ? row->high : 0;
}

const Writable *find(const QString &key)
{
    for (const Writable &w : Keys)
        if (key == QLatin1String(w.key))
            return &w;
    return nullptr;
}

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

QString fileProblem(const Writable &w, const QJsonValue &v)
{
    switch (w.kind) {
    case Kind::Text: return textProblem(v.toString(), catalogueHigh(w));
    case Kind::Flag: return numberProblem(v, 0, 1);
    case Kind::Count: return numberProblem(v, 0, 32767);
    case Kind::Hex4:
        return v.toDouble() < 0 ? QStringLiteral("%1 is negative and would wrap to %2 in its hex field")
                                      .arg(v.toDouble())
                                      .arg(static_cast<int>(v.toDouble()) & 0xFFFF)
                                : QString();
    case Kind::Choice: return numberProblem(v, 0, catalogueHigh(w));
    case Kind::Level: return levelProblem(v);
    case Kind::GasNumber:
    case Kind::LsNumber: return v.toDouble() == FieldCodec::NoValue ? QString() : numberProblem(v, 0, 99999);
    case Kind::Points: return numberProblem(v, 0, 3);
    case Kind::LsHex4: return numberProblem(v, 0, 0xFFFF);
    case Kind::Bool:
    case Kind::Ratio: return {};
    }
    return {};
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
    return find(key) != nullptr;
}

QStringList WriteCheck::checkFile(const QJsonObject &json)
{
    QStringList problems;
    // Types, array lengths and unknown keys, as the settings model takes them.
    clsInstrument scratch;
    problems << SettingsJson::fromJson(json, scratch).errors;
    QStringList notWritable;
    for (auto it = json.constBegin(); it != json.constEnd(); ++it) {
        const Writable *w = find(it.key());
        if (!w) {
            if (SettingsJson::keys().contains(it.key()))
                notWritable << it.key();
            continue;
        }
        forEachValue(it.value(), [&](qsizetype i, const QJsonValue &v) {
            if (const QString why = fileProblem(*w, v); !why.isEmpty())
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
    for (const Writable &w : Keys) {
        const QString key = QLatin1String(w.key);
        if (!changed.contains(key))
            continue;
        if (*w.read) {
            if (!commands.contains(QLatin1String(w.read)))
                commands << QLatin1String(w.read);
            continue;
        }
        const qsizetype n = json.value(key).toArray().size();
        for (qsizetype i = 0; i < n; ++i)
            commands << QStringLiteral("XS,R,") + FieldCodec::writeHex4(static_cast<qint32>(i));
    }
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
