#include "model/SettingsCatalogue.h"

#include "model/GasValues.h"
#include "model/SettingsRules.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

#include <cmath>

namespace {

using M = clsInstrument;
using Row = SettingsCatalogue::Row;
using Rule = SettingsCatalogue::Rule;
using Chars = SettingsCatalogue::Chars;
using Problem = SettingsCatalogue::Problem;

QString numberText(double v)
{
    return QString::number(v, 'g', 9);
}

bool allowed(QChar c, Chars chars)
{
    const char16_t u = c.unicode();
    const bool letterOrDigit = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    switch (chars) {
    case Chars::Identifier: return letterOrDigit || u == ' ' || u == '*' || u == '-';
    case Chars::Station:
        return letterOrDigit || u == ' ' || u == '-' || u == '_' || u == '/' || u == '<' || u == '>';
    case Chars::StationIdentifier: return allowed(c, Chars::Identifier) || allowed(c, Chars::Station);
    case Chars::Answer: return u >= 0x20 && u <= 0x7E && u != ',' && u != ';';
    }
    return false;
}

QString allowedText(Chars chars)
{
    switch (chars) {
    case Chars::Identifier: return QStringLiteral("letters, digits, blank, \"*\" and \"-\"");
    case Chars::Station:
        return QStringLiteral("letters, digits, blank, \"-\", \"_\", \"/\", \"<\" and \">\"");
    case Chars::StationIdentifier:
        return QStringLiteral("letters, digits, blank, \"*\", \"-\", \"_\", \"/\", \"<\" and \">\"");
    case Chars::Answer: return QStringLiteral("printable ASCII without \",\" and \";\"");
    }
    return {};
}

QString textProblem(const Row &row, const QString &text)
{
    if (text.size() > row.high)
        return QStringLiteral("\"%1\" has %2 characters; the field holds %3")
            .arg(text)
            .arg(text.size())
            .arg(row.high);
    for (const QChar c : text)
        if (!allowed(c, row.chars))
            return QStringLiteral("\"%1\" holds \"%2\"; only %3 are allowed")
                .arg(text, c, allowedText(row.chars));
    return {};
}

QString withUnit(const QString &text, const char *unit)
{
    return *unit ? text + u' ' + QLatin1String(unit) : text;
}

QString rangeProblem(const Row &row, double v)
{
    if (v != std::floor(v))
        return QStringLiteral("%1 is not a whole number").arg(numberText(v));
    if (v < row.low || v > row.high)
        return withUnit(QStringLiteral("%1 is outside %2..%3").arg(numberText(v)).arg(row.low).arg(row.high),
                        row.unit);
    return {};
}

QString listProblem(const Row &row, double v)
{
    for (const int item : row.list)
        if (v == item)
            return {};
    QStringList items;
    for (const int item : row.list)
        items << QString::number(item);
    return withUnit(
        QStringLiteral("%1 is not one of %2").arg(numberText(v), items.join(QStringLiteral(", "))), row.unit);
}

// A number in a 5-character field with `points` decimals must come back as it was: never cut,
// never rounded. "Not used" (-101) goes out as asterisks.
QString num5Problem(float v, int points)
{
    if (v == FieldCodec::NoValue)
        return {};
    if (v < 0)
        return QStringLiteral("%1 is negative; only \"not used\" (-101) is, and it goes out as \"*****\"")
            .arg(numberText(v));
    const int places = points >= 1 && points <= 3 ? points : 0;
    if (QString::number(static_cast<double>(v), 'f', places).size() > 5)
        return QStringLiteral("%1 does not fit the 5-character field with %2 decimals")
            .arg(numberText(v))
            .arg(places);
    if (FieldCodec::readNum5(FieldCodec::writeNum5(v, points)) != v)
        return QStringLiteral("%1 has more decimals than the channel's %2").arg(numberText(v)).arg(places);
    return {};
}

LevelKind levelKind(QStringView key)
{
    if (key == u"Warning")
        return LevelKind::Warning;
    if (key == u"Alarm")
        return LevelKind::Alarm;
    return key == u"Stel" ? LevelKind::Stel : LevelKind::Twa;
}

QString levelProblem(const M &model, QStringView key, int channel, float v)
{
    if (v == FieldCodec::NoValue)
        return {};
    if (QString why = num5Problem(v, model.GasPoint(channel)); !why.isEmpty())
        return why;
    return LevelRangeProblem(model, channel, levelKind(key), v);
}

QString gasValueProblem(const M &model, QStringView key, int index, float v)
{
    if (key.startsWith(u"LS_"))
        return num5Problem(v, model.LS_Point(index));
    if (v == FieldCodec::NoValue)
        return QStringLiteral("a channel with a sensor needs a value");
    return num5Problem(v, model.GasPoint(index));
}

// Values of a channel without sensor are not written: the record goes out as asterisks.
bool gasDetail(QStringView key)
{
    return key.startsWith(u"Gas") && key != u"GasEnabled";
}

// A channel's alarm points are judged again when what their rules depend on changed.
bool levelRulesChanged(const M &before, const M &after, int ch)
{
    return before.GasFullScale(ch) != after.GasFullScale(ch) || before.GasPoint(ch) != after.GasPoint(ch) ||
           before.GasEnabled(ch) != after.GasEnabled(ch) || (ch == 1 && before.AlarmO2() != after.AlarmO2());
}

template <typename T> QVariant v(T value)
{
    if constexpr (std::is_integral_v<T>)
        return QVariant(static_cast<int>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return QVariant(static_cast<float>(value));
    else
        return QVariant(value);
}

#define TQ_GET(expr) [](const M &m, [[maybe_unused]] int i) { return v(expr); }

Row text(const char *key, const char *code, int count, int width, Chars chars,
         QVariant (*get)(const M &, int))
{
    return {key, code, count, Rule::Text, 0, width, chars, {}, "", get};
}

Row range(const char *key, const char *code, int count, int low, int high, const char *unit,
          QVariant (*get)(const M &, int))
{
    return {key, code, count, Rule::Range, low, high, Chars::Identifier, {}, unit, get};
}

Row ofRule(const char *key, const char *code, int count, Rule rule, QVariant (*get)(const M &, int))
{
    return {key, code, count, rule, 0, 0, Chars::Identifier, {}, "", get};
}

constexpr int Ch = M::Channels;
constexpr int Ls = M::LSEntries;

} // namespace

QString SettingsCatalogue::Problem::text() const
{
    return (index < 0 ? key : QStringLiteral("%1[%2]").arg(key).arg(index)) + QStringLiteral(": ") + reason;
}

const QList<SettingsCatalogue::Row> &SettingsCatalogue::rows()
{
    static const QList<Row> table = {
        text("SpecNo", "BS", 1, 10, Chars::Identifier, TQ_GET(m.SpecNo())),
        text("UserID", "XZ", 1, 16, Chars::Identifier, TQ_GET(m.UserID())),
        // The station identifier is typed, or chosen from the station names.
        text("StationID", "XS", 1, 16, Chars::StationIdentifier, TQ_GET(m.StationID())),
        text("SerialNo", "IN", 1, 20, Chars::Identifier, TQ_GET(m.SerialNo())),
        text("DummySerial", "HN", 1, 20, Chars::Identifier, TQ_GET(m.DummySerial())),
        range("AlarmMode", "AP", 1, 0, 1, "", TQ_GET(m.AlarmMode())),
        {"Intervals",
         "XP",
         1,
         Rule::List,
         0,
         0,
         Chars::Identifier,
         {10, 20, 30, 60, 180, 300, 600},
         "s",
         TQ_GET(m.Intervals())},
        range("DispCalLimit", "SD", 1, 0, 1, "", TQ_GET(m.DispCalLimit())),
        range("CalCheck", "SM", 1, 0, 2, "", TQ_GET(m.CalCheck())),
        range("CalLimit", "SC", 1, 1, 365, "days", TQ_GET(m.CalLimit())),
        range("Confirmation", "XB", 1, 0, 1, "", TQ_GET(m.Confirmation())),
        range("LogOverWrite", "XW", 1, 0, 1, "", TQ_GET(m.LogOverWrite())),
        range("LcdBackLight", "XT", 1, 1, 255, "s", TQ_GET(m.LcdBackLight())),
        range("autoBackLight", "UQ", 1, 0, 1, "", TQ_GET(m.autoBackLight())),
        range("AlarmOnOff", "AF", 1, 0, 1, "", TQ_GET(m.AlarmOnOff())),
        range("AlarmO2", "AT", 1, 0, 2, "", TQ_GET(m.AlarmO2())),
        range("AutoZero", "SJ", 1, 0, 1, "", TQ_GET(m.AutoZero())),
        range("DemandZero", "SG", 1, 0, 1, "", TQ_GET(m.DemandZero())),
        range("FlowLevel", "CP", 1, 0, 0xFFFF, "", TQ_GET(m.FlowLevel())),
        range("pressOffset", "HF", 1, 0, 0xFF, "", TQ_GET(m.pressOffset())),
        range("GasEnabled", "GJ", Ch, 0, 1, "", TQ_GET(m.GasEnabled(i))),
        text("GasName", "GJ", Ch, 10, Chars::Answer, TQ_GET(m.GasName(i))),
        text("GasUnit", "GJ", Ch, 4, Chars::Answer, TQ_GET(m.GasUnit(i))),
        range("GasPoint", "GJ", Ch, 0, 3, "decimals", TQ_GET(m.GasPoint(i))),
        ofRule("GasFullScale", "GJ", Ch, Rule::GasValue, TQ_GET(m.GasFullScale(i))),
        ofRule("GasDesit", "GJ", Ch, Rule::GasValue, TQ_GET(m.GasDesit(i))),
        ofRule("Warning", "A1", Ch, Rule::Level, TQ_GET(m.Warning(i))),
        ofRule("Alarm", "A2", Ch, Rule::Level, TQ_GET(m.Alarm(i))),
        ofRule("Stel", "AS", Ch, Rule::Level, TQ_GET(m.Stel(i))),
        ofRule("Twa", "AW", Ch, Rule::Level, TQ_GET(m.Twa(i))),
        text("LS_Name", "LS", Ls, 10, Chars::Answer, TQ_GET(m.LS_Name(i))),
        text("LS_Unit", "LS", Ls, 4, Chars::Answer, TQ_GET(m.LS_Unit(i))),
        range("LS_Point", "LS", Ls, 0, 3, "decimals", TQ_GET(m.LS_Point(i))),
        ofRule("LS_FullScale", "LS", Ls, Rule::GasValue, TQ_GET(m.LS_FullScale(i))),
        ofRule("LS_Digit", "LS", Ls, Rule::GasValue, TQ_GET(m.LS_Digit(i))),
        range("LS_elem_vol", "LS", Ls, 0, 0xFFFF, "", TQ_GET(m.LS_elem_vol(i))),
        ofRule("LS_Ratio", "LS", Ls, Rule::Finite, TQ_GET(m.LS_Ratio(i))),
        text("StationList", "XS", M::Stations, 16, Chars::Station, TQ_GET(m.StationList(i))),
    };
    return table;
}

#undef TQ_GET

const SettingsCatalogue::Row *SettingsCatalogue::find(QStringView key)
{
    for (const Row &row : rows())
        if (key == QLatin1String(row.key))
            return &row;
    return nullptr;
}

QString SettingsCatalogue::problem(const clsInstrument &model, QStringView key, int index,
                                   const QVariant &value)
{
    const Row *row = find(key);
    if (!row)
        return QStringLiteral("%1 is no setting that can be written").arg(key);
    if (row->count > 1 ? index < 0 || index >= row->count : index > 0)
        return QStringLiteral("%1 has no value %2").arg(key).arg(index);
    if (row->rule == Rule::Text)
        return ::textProblem(*row, value.toString());
    bool ok = false;
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return QStringLiteral("\"%1\" is not a number").arg(value.toString());
    switch (row->rule) {
    case Rule::Range: return rangeProblem(*row, d);
    case Rule::List: return listProblem(*row, d);
    case Rule::Level: return levelProblem(model, key, index, static_cast<float>(d));
    case Rule::GasValue: return gasValueProblem(model, key, index, static_cast<float>(d));
    case Rule::Finite:
    case Rule::Text: return {};
    }
    return {};
}

QString SettingsCatalogue::textProblem(QStringView key, const QString &text)
{
    const Row *row = find(key);
    if (!row || row->rule != Rule::Text)
        return QStringLiteral("%1 is no text setting").arg(key);
    return ::textProblem(*row, text);
}

QString SettingsCatalogue::numberProblem(QStringView key, double value)
{
    const Row *row = find(key);
    if (!row || (row->rule != Rule::Range && row->rule != Rule::List))
        return QStringLiteral("%1 is no setting of a fixed range").arg(key);
    if (!std::isfinite(value))
        return QStringLiteral("%1 is not a number").arg(value);
    return row->rule == Rule::Range ? rangeProblem(*row, value) : listProblem(*row, value);
}

QList<SettingsCatalogue::Problem> SettingsCatalogue::changeProblems(const clsInstrument &before,
                                                                    const clsInstrument &after)
{
    QList<Problem> problems;
    for (const Row &row : rows()) {
        const QString key = QLatin1String(row.key);
        for (int i = 0; i < row.count; ++i) {
            if (gasDetail(key) && !after.GasEnabled(i))
                continue;
            bool judge = row.get(before, i) != row.get(after, i);
            if (row.rule == Rule::Level || (row.rule == Rule::GasValue && row.count == Ch))
                judge = judge || levelRulesChanged(before, after, i);
            if (row.rule == Rule::GasValue && row.count == Ls)
                judge = judge || before.LS_Point(i) != after.LS_Point(i);
            if (!judge)
                continue;
            if (const QString why = problem(after, key, i, row.get(after, i)); !why.isEmpty())
                problems.append({key, row.count > 1 ? i : -1, why});
        }
    }
    for (int ch = 0; ch < Ch; ++ch) {
        const bool pairChanged = before.Warning(ch) != after.Warning(ch) ||
                                 before.Alarm(ch) != after.Alarm(ch) || levelRulesChanged(before, after, ch);
        if (!pairChanged)
            continue;
        if (const QString why = LevelOrderProblem(after, ch); !why.isEmpty())
            problems.append({QStringLiteral("Warning/Alarm"), ch, why});
    }
    bool sensorsChanged = false;
    bool anySensor = false;
    for (int ch = 0; ch < Ch; ++ch) {
        sensorsChanged = sensorsChanged || before.GasEnabled(ch) != after.GasEnabled(ch);
        anySensor = anySensor || after.GasEnabled(ch);
    }
    if (sensorsChanged && !anySensor)
        problems.append({QStringLiteral("GasEnabled"), -1,
                         QStringLiteral("no channel would have a sensor; at least one must")});
    return problems;
}

QStringList SettingsCatalogue::texts(const QList<Problem> &problems)
{
    QStringList out;
    for (const Problem &p : problems)
        out << p.text();
    return out;
}

QString SettingsCatalogue::spanProblem(const clsInstrument &model, int channel, double value)
{
    return spanProblem(model, model, channel, value);
}

QString SettingsCatalogue::spanProblem(const clsInstrument &gas, const clsInstrument &levels, int channel,
                                       double value)
{
    if (channel < 0 || channel >= Ch)
        return QStringLiteral("there is no channel %1").arg(channel + 1);
    if (!gas.GasEnabled(channel))
        return QStringLiteral("channel %1 has no sensor").arg(channel + 1);
    const float fullScale = gas.GasFullScale(channel);
    if (!std::isfinite(value) || value < 0 || value > double(fullScale))
        return QStringLiteral("%1 is outside 0..%2 %3")
            .arg(numberText(value), numberText(fullScale), gas.GasUnit(channel));
    if (!IsWarningLevel(levels, channel, static_cast<float>(value)))
        return QStringLiteral("%1 does not reach the warning level of channel %2")
            .arg(numberText(value))
            .arg(channel + 1);
    return {};
}
