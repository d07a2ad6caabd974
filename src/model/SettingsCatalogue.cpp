/*
 * Describes each writable setting of the instrument model as one row of a static table, and builds
 * on it the checks, display texts and wire and file formats shared by the files, windows and
 * command line. A row holds a key, command code, value count, rule with its bounds or list, and
 * type-erased accessors built from member pointers, so callers can get, set, flag and convert any
 * setting without knowing its type. rows() builds the table once and find() indexes it by key.
 * problem() and changeProblems() judge values against a row's rule. readCommand, writeCommand,
 * readWire and echoConfirms carry a value over the line; fieldText and readField carry it through
 * a settings file.
 */
#include "model/SettingsCatalogue.h"

#include "app/Messages.h"
#include "model/GasValues.h"
#include "model/JsonCodec.h"
#include "model/SettingsRules.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

#include <QHash>

#include <charconv>
#include <cmath>
#include <cstddef>
#include <optional>
#include <type_traits>

namespace {

using M = clsInstrument;
using Row = SettingsCatalogue::Row;
using Rule = SettingsCatalogue::Rule;
using Chars = SettingsCatalogue::Chars;
using Problem = SettingsCatalogue::Problem;

// Doubles are shown with nine significant digits.
QString numberText(double v)
{
    return QString::number(v, 'g', 9);
}

// A single as it was typed: the shortest text that reads back as the same single ("1000.91", where
// nine digits of its double show "1000.90997").
QString numberText(float v)
{
    // 32 characters hold any float std::to_chars produces, so the conversion cannot run out of
    // room.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

bool allowed(QChar c, Chars chars)
{
    // Letters and digits are ASCII only, so an accented letter fails every character set.
    const char16_t u = c.unicode();
    const bool letterOrDigit = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
    switch (chars) {
    case Chars::Identifier: return letterOrDigit || u == ' ' || u == '*' || u == '-';
    case Chars::Station:
        return letterOrDigit || u == ' ' || u == '-' || u == '_' || u == '/' || u == '<' || u == '>';
    // The station identifier accepts the union of the identifier and station sets, so both "*" and
    // "_" pass.
    case Chars::StationIdentifier: return allowed(c, Chars::Identifier) || allowed(c, Chars::Station);
    // Any printable ASCII except the comma, which separates the fields of a command as
    // writeCommand builds it, and the semicolon.
    case Chars::Answer: return u >= 0x20 && u <= 0x7E && u != ',' && u != ';';
    }
    // Reached only for a value outside the enum, which is refused.
    return false;
}

// Wording for the refusal texts; it lists the same characters allowed() accepts for each set.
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
    // Text rows keep their width in `high`, so a 17-character station name against width 16 fails
    // here before any character is examined.
    if (text.size() > row.high)
        return QStringLiteral("\"%1\" has %2 characters; the field holds %3")
            .arg(text)
            .arg(text.size())
            .arg(row.high);
    // Only the first refused character is reported.
    for (const QChar c : text)
        if (!allowed(c, row.chars))
            return QStringLiteral("\"%1\" holds \"%2\"; only %3 are allowed")
                .arg(text, c, allowedText(row.chars));
    return {};
}

QString withUnit(const QString &text, const char *unit)
{
    // An empty unit adds nothing; otherwise it follows a blank, as in "400 is outside 1..365
    // days".
    return *unit ? text + u' ' + QLatin1String(unit) : text;
}

QString rangeProblem(const Row &row, double v)
{
    // Wholeness is checked before the range, so 2.5 for a 0..3 setting is reported as "not a whole
    // number".
    if (v != std::floor(v))
        return QStringLiteral("%1 is not a whole number").arg(numberText(v));
    if (v < row.low || v > row.high)
        return withUnit(QStringLiteral("%1 is outside %2..%3").arg(numberText(v)).arg(row.low).arg(row.high),
                        row.unit);
    return {};
}

QString listProblem(const Row &row, double v)
{
    // List values compare exactly: an Intervals value of 45 gives "45 is not one of 10, 20, 30,
    // 60, 180, 300, 600 s".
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
    // Any other negative value is refused, since only the not-used code may be negative.
    if (v < 0)
        return QStringLiteral("%1 is negative; only \"not used\" (-101) is, and it goes out as \"*****\"")
            .arg(numberText(v));
    // Decimals are chosen as for readings: 1 to 3, any other count none.
    const int places = points >= 1 && points <= 3 ? points : 0;
    // Width check on the plain text: 12345.6 with one decimal makes "12345.6", seven characters,
    // and fails.
    if (QString::number(static_cast<double>(v), 'f', places).size() > 5)
        return QStringLiteral("%1 does not fit the 5-character field with %2 decimals")
            .arg(numberText(v))
            .arg(places);
    // The value must come back unchanged after a write and a read through the 5-character codec; a
    // value that needs more decimals than `points` allows does not.
    if (FieldCodec::readNum5(FieldCodec::writeNum5(v, points)) != v)
        return QStringLiteral("%1 has more decimals than the channel's %2").arg(numberText(v)).arg(places);
    return {};
}

// Called only for Level rows; any key other than Warning, Alarm or Stel is taken as Twa.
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
    // Format comes first: a level that cannot be written is not judged against the alarm rules of
    // SettingsRules.
    if (QString why = num5Problem(v, model.GasPoint(channel)); !why.isEmpty())
        return why;
    return LevelRangeProblem(model, channel, levelKind(key), v);
}

QString gasValueProblem(const M &model, QStringView key, int index, float v)
{
    // LS entries use their own decimals and may be not used. A channel value may not, because a
    // channel with a sensor needs one.
    if (key.startsWith(u"LS_"))
        return num5Problem(v, model.LS_Point(index));
    if (v == FieldCodec::NoValue)
        return QStringLiteral("a channel with a sensor needs a value");
    return num5Problem(v, model.GasPoint(index));
}

// Values of a channel without sensor are not written: the record goes out as asterisks.
bool gasDetail(QStringView key)
{
    // Matches GasName, GasUnit, GasPoint, GasFullScale and GasDesit, but not GasEnabled.
    return key.startsWith(u"Gas") && key != u"GasEnabled";
}

// A channel's alarm points are judged again when what their rules depend on changed.
bool levelRulesChanged(const M &before, const M &after, int ch)
{
    // Full scale, decimals and sensor presence move the level rules of any channel; the oxygen
    // alarm type moves only channel 1's.
    return before.GasFullScale(ch) != after.GasFullScale(ch) || before.GasPoint(ch) != after.GasPoint(ch) ||
           before.GasEnabled(ch) != after.GasEnabled(ch) || (ch == 1 && before.AlarmO2() != after.AlarmO2());
}

// Integers become int and floating values float, so the same row read from two models yields the
// same QVariant type and compares directly.
template <typename T> QVariant v(T value)
{
    if constexpr (std::is_integral_v<T>)
        return QVariant(static_cast<int>(value));
    else if constexpr (std::is_floating_point_v<T>)
        return QVariant(static_cast<float>(value));
    else
        return QVariant(value);
}

// The reverse conversion to the property's own type; integers pass through long long and are then
// cast down.
template <typename T> T fromVariant(const QVariant &value)
{
    if constexpr (std::is_same_v<T, QString>)
        return value.toString();
    else if constexpr (std::is_same_v<T, bool>)
        return value.toBool();
    else if constexpr (std::is_floating_point_v<T>)
        return static_cast<T>(value.toDouble());
    else
        return static_cast<T>(value.toLongLong());
}

using Access = SettingsCatalogue::Access;
using Field = SettingsCatalogue::Field;

// The accessors of a single value: getter, setter and its change flag.
template <auto Get, auto Set, auto Changed, auto SetChanged> Access scalar()
{
    using T = std::decay_t<std::invoke_result_t<decltype(Get), const M &>>;
    // A scalar ignores the index; callers pass 0.
    Access a;
    a.get = [](const M &m, int) { return v((m.*Get)()); };
    a.set = [](M &m, int, const QVariant &x) { (m.*Set)(fromVariant<T>(x)); };
    a.changed = [](const M &m, int) { return (m.*Changed)(); };
    a.setChanged = [](M &m, int, bool on) { (m.*SetChanged)(on); };
    // toJson writes through the JsonCodec of the property's type, so -101 and a date of -101
    // become null.
    a.toJson = [](const M &m, int) { return JsonCodec<T>::out((m.*Get)()); };
    // jsonFits must be asked first, because fromJson dereferences the parsed value and assumes it
    // is present.
    a.jsonFits = [](const QJsonValue &x) { return JsonCodec<T>::in(x).has_value(); };
    a.fromJson = [](M &m, int, const QJsonValue &x) { (m.*Set)(*JsonCodec<T>::in(x)); };
    return a;
}

// The accessors of a value per channel, station or entry; `Changed` may be nullptr.
template <auto Get, auto Set, auto Changed = nullptr, auto SetChanged = nullptr> Access indexed()
{
    using T = std::decay_t<std::invoke_result_t<decltype(Get), const M &, int>>;
    Access a;
    a.get = [](const M &m, int i) { return v((m.*Get)(i)); };
    a.set = [](M &m, int i, const QVariant &x) { (m.*Set)(i, fromVariant<T>(x)); };
    // Without a flag, `changed` and `setChanged` stay empty; CopySettings, ClearAllChangeFlags and
    // UnwrittenSettings test them before calling.
    if constexpr (!std::is_same_v<decltype(Changed), std::nullptr_t>) {
        a.changed = [](const M &m, int i) { return (m.*Changed)(i); };
        a.setChanged = [](M &m, int i, bool on) { (m.*SetChanged)(i, on); };
    }
    a.toJson = [](const M &m, int i) { return JsonCodec<T>::out((m.*Get)(i)); };
    a.jsonFits = [](const QJsonValue &x) { return JsonCodec<T>::in(x).has_value(); };
    a.fromJson = [](M &m, int i, const QJsonValue &x) { (m.*Set)(i, *JsonCodec<T>::in(x)); };
    return a;
}

// Property X with change flag F: X(), setX(), Change_F(), setChange_F().
#define TQ_SCALAR(X, F) scalar<&M::X, &M::set##X, &M::Change_##F, &M::setChange_##F>()
#define TQ_INDEXED(X, F) indexed<&M::X, &M::set##X, &M::Change_##F, &M::setChange_##F>()
// A value with no change flag of its own, such as one part of a gas or LS record.
#define TQ_GROUPED(X) indexed<&M::X, &M::set##X>()

// Text rows keep their width in `high` and 0 in `low`; textProblem and fieldText use `high` as the
// field width.
Row text(const char *key, const char *code, int count, int width, Chars chars, Access access,
         Field seq = Field::None)
{
    return {key, code, count, Rule::Text, 0, width, chars, {}, "", access, seq};
}

Row range(const char *key, const char *code, int count, int low, int high, const char *unit, Access access,
          Field seq = Field::None)
{
    // A range row's bounds are inclusive. Its character set is never consulted, since only Text
    // rows check characters.
    return {key, code, count, Rule::Range, low, high, Chars::Identifier, {}, unit, access, seq};
}

// No bounds are stored: the rule (Level, GasValue, Finite) judges the value, where needed against
// the model.
Row ofRule(const char *key, const char *code, int count, Rule rule, Access access, Field seq = Field::None)
{
    return {key, code, count, rule, 0, 0, Chars::Identifier, {}, "", access, seq};
}

// A row as the settings record and the command line show it.
Row shown(Row row, Msg caption, QString (*text)(int) = nullptr)
{
    // Adds the caption and an optional display function; without one, shownText shows the raw
    // value.
    row.caption = caption;
    row.shown = text;
    return row;
}

using Phase = SettingsCatalogue::WritePhase;
using Wire = SettingsCatalogue::Wire;

// A row as it travels on the wire.
Row onWire(Row row, Wire wire)
{
    row.wire = wire;
    return row;
}

// Known only once the model reports that this identity was read or set.
template <M::Identity Which> bool identityKnown(const M &m, int)
{
    return m.IdentityKnown(Which);
}

// An identity text: no line in a settings file, written before the gas records, and never
// written unless it was read or set.
template <M::Identity Which>
Row identity(const char *key, const char *code, int width, Chars chars, Access access, Msg caption, int slot)
{
    // One value with no settings-file format (seq stays None), written as text in the Identity
    // phase and only once known.
    return onWire(
        shown(text(key, code, 1, width, chars, access), caption),
        {.slot = slot, .phase = Phase::Identity, .out = Field::Text, .known = identityKnown<Which>});
}

// "XS,R,****": the station identifier shares its code, and so its rules, with the station names.
Row stationTagged(Row row)
{
    // The tag sits before the value: readCommand gives "XS,R,****" and writeCommand "XS,W,****,"
    // followed by the text.
    row.wire.tag = "****";
    row.wire.sharedRules = true;
    return row;
}

// The value's entry in `texts`, or the number itself when it is none of them.
QString choice(int value, const QStringList &texts)
{
    // A value outside the list shows as its number, so onOff(2) gives "2".
    return value >= 0 && value < texts.size() ? texts.at(value) : QString::number(value);
}

QString onOff(int value)
{
    return choice(value, {QStringLiteral("OFF"), QStringLiteral("ON")});
}

QString alarmPattern(int value)
{
    return choice(value, {LoadMessage(Msg::Reset), LoadMessage(Msg::Latch)});
}

QString calCheck(int value)
{
    return choice(value,
                  {LoadMessage(Msg::ConfirmToUse), LoadMessage(Msg::CantUse), LoadMessage(Msg::NoneChoice)});
}

QString oxygenAlarmType(int value)
{
    return choice(value, {QStringLiteral("H-L"), QStringLiteral("L-LL"), QStringLiteral("H-HH")});
}

constexpr int Ch = M::Channels;
constexpr int Ls = M::LSEntries;

} // namespace

QString SettingsCatalogue::Problem::text() const
{
    // An indexed problem names its entry, as "Warning[2]: ..."; a single value (index -1) names
    // only the key.
    return (index < 0 ? key : QStringLiteral("%1[%2]").arg(key).arg(index)) + QStringLiteral(": ") + reason;
}

// Built once on first call and never changed afterwards, so the row pointers that find() keeps
// stay valid.
const QList<SettingsCatalogue::Row> &SettingsCatalogue::rows()
{
    // In the order of the lines of a ".seq" file; settings without a line anywhere.
    static const QList<Row> table = {
        onWire(shown(text("SpecNo", "BS", 1, 10, Chars::Identifier, TQ_SCALAR(SpecNo, SpecNo), Field::Text),
                     Msg::SpecNo),
               {.slot = 49, .phase = Phase::Identity}),
        range("GasEnabled", "GJ", Ch, 0, 1, "", TQ_INDEXED(GasEnabled, GasEnable), Field::Composite),
        text("GasName", "GJ", Ch, 10, Chars::Answer, TQ_GROUPED(GasName), Field::Composite),
        text("GasUnit", "GJ", Ch, 4, Chars::Answer, TQ_GROUPED(GasUnit), Field::Composite),
        range("GasPoint", "GJ", Ch, 0, 3, "decimals", TQ_INDEXED(GasPoint, GasPoint), Field::Composite),
        ofRule("GasFullScale", "GJ", Ch, Rule::GasValue, TQ_GROUPED(GasFullScale), Field::Composite),
        ofRule("GasDesit", "GJ", Ch, Rule::GasValue, TQ_GROUPED(GasDesit), Field::Composite),
        onWire(shown(range("AlarmMode", "AP", 1, 0, 1, "", TQ_SCALAR(AlarmMode, AlarmMode), Field::Dec),
                     Msg::AlarmPattern, alarmPattern),
               {.slot = 7, .phase = Phase::Configuration}),
        onWire(shown(range("DispCalLimit", "SD", 1, 0, 1, "", TQ_SCALAR(DispCalLimit, DispCalLimit),
                           Field::Flag),
                     Msg::CalLimitDisplay, onOff),
               {.slot = 10, .phase = Phase::Configuration, .in = Field::Dec}),
        onWire(shown(range("CalCheck", "SM", 1, 0, 2, "", TQ_SCALAR(CalCheck, CalCheck), Field::Dec),
                     Msg::CalLimitCheck, calCheck),
               {.slot = 11, .phase = Phase::Configuration}),
        // Written in decimal and read the same way in a file (0 and 1 read alike in either base);
        // the instrument reads it back and echoes it in hexadecimal.
        onWire(
            shown(range("Confirmation", "XB", 1, 0, 1, "", TQ_SCALAR(Confirmation, Confirmation), Field::Dec),
                  Msg::ConfirmationBeep, onOff),
            {.slot = 15, .phase = Phase::Configuration, .in = Field::Hex4, .echo = Field::Hex4}),
        onWire(
            shown(range("LogOverWrite", "XW", 1, 0, 1, "", TQ_SCALAR(LogOverWrite, LogOverWrite), Field::Dec),
                  Msg::LoggerOverWrite, onOff),
            {.slot = 16, .phase = Phase::Configuration}),
        onWire(shown(range("LcdBackLight", "XT", 1, 1, 255, "s", TQ_SCALAR(LcdBackLight, LcdBackLight),
                           Field::Hex4),
                     Msg::LcdBacklightTime),
               {.slot = 17, .phase = Phase::Configuration}),
        onWire(shown(range("autoBackLight", "UQ", 1, 0, 1, "", TQ_SCALAR(autoBackLight, autoBackLight),
                           Field::Dec),
                     Msg::AutoBackLight, onOff),
               {.slot = 45, .phase = Phase::Configuration}),
        // Its answers are the alarm function's (reported to the window); the window keeps showing
        // the flag as the user's choice, so a write leaves it set.
        onWire(shown(range("AlarmOnOff", "AF", 1, 0, 1, "", TQ_SCALAR(AlarmOnOff, AlarmOnOff), Field::Dec),
                     Msg::AlarmFunction, onOff),
               {.slot = 48, .phase = Phase::Configuration, .sharedRules = true, .keepsFlag = true}),
        onWire(shown(range("FlowLevel", "CP", 1, 0, 0xFFFF, "", TQ_SCALAR(FlowLevel, FlowLevel), Field::Hex4),
                     Msg::MinimumFlow),
               {.slot = 43, .phase = Phase::FileOnly}),
        onWire(shown(range("pressOffset", "HF", 1, 0, 0xFF, "", TQ_SCALAR(pressOffset, pressOffset),
                           Field::Hex2),
                     Msg::PressureSensorOffset),
               {.slot = 19, .phase = Phase::FileOnly}),
        onWire(shown(range("AlarmO2", "AT", 1, 0, 2, "", TQ_SCALAR(AlarmO2, AlarmO2), Field::Dec),
                     Msg::OXYAlarmType, oxygenAlarmType),
               {.slot = 30, .phase = Phase::Configuration}),
        onWire(ofRule("Warning", "A1", Ch, Rule::Level, TQ_INDEXED(Warning, Warn), Field::Composite),
               {.slot = 21, .phase = Phase::Levels}),
        onWire(ofRule("Alarm", "A2", Ch, Rule::Level, TQ_INDEXED(Alarm, Alarm), Field::Composite),
               {.slot = 22, .phase = Phase::Levels}),
        onWire(shown(range("CalLimit", "SC", 1, 1, 365, "days", TQ_SCALAR(CalLimit, CalLimit), Field::Hex4),
                     Msg::CalIntervalDays),
               {.slot = 12, .phase = Phase::Limits}),
        {"Intervals",
         "XP",
         1,
         Rule::List,
         0,
         0,
         Chars::Identifier,
         {10, 20, 30, 60, 180, 300, 600},
         "s",
         TQ_SCALAR(Intervals, Interval),
         Field::Hex4,
         Msg::IntervalTrendTimeSec,
         nullptr,
         {.slot = 8, .phase = Phase::Limits}},
        // Written in decimal; the instrument reads it back and echoes it as a flag.
        onWire(
            range("AutoZero", "SJ", 1, 0, 1, "", TQ_SCALAR(AutoZero, AutoZero), Field::Dec),
            {.slot = 27, .phase = Phase::Limits, .in = Field::Flag, .echo = Field::Flag, .optional = true}),
        onWire(shown(range("DemandZero", "SG", 1, 0, 1, "", TQ_SCALAR(DemandZero, DemandZero), Field::Dec),
                     Msg::ZeroAdjustmentOnDemand, onOff),
               {.slot = 40, .phase = Phase::Limits, .in = Field::Flag, .echo = Field::Flag}),
        text("LS_Name", "LS", Ls, 10, Chars::Answer, TQ_GROUPED(LS_Name), Field::Composite),
        text("LS_Unit", "LS", Ls, 4, Chars::Answer, TQ_GROUPED(LS_Unit), Field::Composite),
        range("LS_Point", "LS", Ls, 0, 3, "decimals", TQ_GROUPED(LS_Point), Field::Composite),
        ofRule("LS_FullScale", "LS", Ls, Rule::GasValue, TQ_GROUPED(LS_FullScale), Field::Composite),
        ofRule("LS_Digit", "LS", Ls, Rule::GasValue, TQ_GROUPED(LS_Digit), Field::Composite),
        range("LS_elem_vol", "LS", Ls, 0, 0xFFFF, "", TQ_GROUPED(LS_elem_vol), Field::Composite),
        ofRule("LS_Ratio", "LS", Ls, Rule::Finite, TQ_GROUPED(LS_Ratio), Field::Composite),
        // Not in a settings file: identity, the long-term levels and the station list.
        identity<M::Identity::UserID>("UserID", "XZ", 16, Chars::Identifier, TQ_SCALAR(UserID, UserID),
                                      Msg::UserID, 1),
        // The station identifier is typed, or chosen from the station names.
        stationTagged(identity<M::Identity::StationID>("StationID", "XS", 16, Chars::StationIdentifier,
                                                       TQ_SCALAR(StationID, StationID), Msg::StationID, 2)),
        identity<M::Identity::SerialNo>("SerialNo", "IN", 20, Chars::Identifier,
                                        TQ_SCALAR(SerialNo, SerialNo), Msg::SerialNo, 3),
        identity<M::Identity::DummySerial>("DummySerial", "HN", 20, Chars::Identifier,
                                           TQ_SCALAR(DummySerial, DummySerial), Msg::ManufactureNumber, 4),
        // Not every instrument has them; a write carries all five channels, so it waits until
        // every channel's value is known.
        onWire(ofRule("Stel", "AS", Ch, Rule::Level, TQ_INDEXED(Stel, Stel)),
               {.slot = 23,
                .phase = Phase::Levels,
                .optional = true,
                .known = [](const M &m, int i) { return m.StelKnown(i); }}),
        onWire(ofRule("Twa", "AW", Ch, Rule::Level, TQ_INDEXED(Twa, Twa)),
               {.slot = 24,
                .phase = Phase::Levels,
                .optional = true,
                .known = [](const M &m, int i) { return m.TwaKnown(i); }}),
        onWire(
            text("StationList", "XS", M::Stations, 16, Chars::Station, TQ_INDEXED(StationList, StationList)),
            {.slot = 66,
             .phase = Phase::Stations,
             .out = Field::Text,
             .byIndex = true,
             .sharedRules = true,
             .known = [](const M &m, int i) { return m.StationKnown(i); }}),
    };
    return table;
}

#undef TQ_SCALAR
#undef TQ_INDEXED
#undef TQ_GROUPED

const SettingsCatalogue::Row *SettingsCatalogue::find(QStringView key)
{
    // Asked for every value a file or a command checks: an index, not a walk over every row.
    static const QHash<QString, const Row *> index = [] {
        // Built once from rows(); each lookup afterwards costs one hash access.
        QHash<QString, const Row *> byKey;
        for (const Row &row : rows()) {
            const QString key = QLatin1String(row.key);
            if (!byKey.contains(key)) // the first row of a key, as the walk found it
                byKey.insert(key, &row);
        }
        return byKey;
    }();
    // An unknown key gives nullptr, which every caller turns into its own refusal text.
    return index.value(key.toString(), nullptr);
}

QString SettingsCatalogue::problem(const clsInstrument &model, QStringView key, int index,
                                   const QVariant &value)
{
    const Row *row = find(key);
    if (!row)
        return QStringLiteral("%1 is no setting that can be written").arg(key);
    // A multi-value row takes 0..count-1. A single value takes 0 or any negative index, so
    // AlarmMode with index 1 is refused.
    if (row->count > 1 ? index < 0 || index >= row->count : index > 0)
        return QStringLiteral("%1 has no value %2").arg(key).arg(index);
    // Text rows are judged before the number parse, so a name never has to be numeric.
    if (row->rule == Rule::Text)
        return ::textProblem(*row, value.toString());
    bool ok = false;
    // A string such as "abc" fails here, and infinities and NaN are refused too, so the rules
    // below see only finite numbers.
    const double d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return QStringLiteral("\"%1\" is not a number").arg(value.toString());
    switch (row->rule) {
    case Rule::Range: return rangeProblem(*row, d);
    case Rule::List: return listProblem(*row, d);
    // For levels and gas values the index is the channel or the LS entry.
    case Rule::Level: return levelProblem(model, key, index, static_cast<float>(d));
    case Rule::GasValue: return gasValueProblem(model, key, index, static_cast<float>(d));
    // Finite needs nothing beyond the test above.
    case Rule::Finite:
    case Rule::Text: return {};
    }
    return {};
}

QString SettingsCatalogue::fiveCharacterProblem(float value, int points)
{
    // Exposes the 5-character test for values that are not catalogue settings.
    return num5Problem(value, points);
}

QString SettingsCatalogue::textProblem(QStringView key, const QString &text)
{
    const Row *row = find(key);
    // Refuses a key that is unknown or not a Text row.
    if (!row || row->rule != Rule::Text)
        return QStringLiteral("%1 is no text setting").arg(key);
    return ::textProblem(*row, text);
}

QString SettingsCatalogue::numberProblem(QStringView key, double value)
{
    const Row *row = find(key);
    // Only the fixed rules apply here; Level and GasValue need a model.
    if (!row || (row->rule != Rule::Range && row->rule != Rule::List))
        return QStringLiteral("%1 is no setting of a fixed range").arg(key);
    if (!std::isfinite(value))
        return QStringLiteral("%1 is not a number").arg(value);
    return row->rule == Rule::Range ? rangeProblem(*row, value) : listProblem(*row, value);
}

QString SettingsCatalogue::caption(QStringView key)
{
    const Row *row = find(key);
    // Falls back to the key when the row has no caption (Msg{}).
    return row && row->caption != Msg{} ? LoadMessage(row->caption) : key.toString();
}

QString SettingsCatalogue::shownText(QStringView key, const clsInstrument &model)
{
    const Row *row = find(key);
    if (!row)
        return {};
    // Reads index 0 only, so it serves single-value rows.
    const QVariant value = row->access.get(model, 0);
    // A display function such as onOff turns 1 into "ON"; without one, text stays text and numbers
    // use nine significant digits.
    if (row->shown)
        return row->shown(value.toInt());
    return row->rule == Rule::Text ? value.toString() : QString::number(value.toDouble(), 'g', 9);
}

namespace {

// The field in front of the value: its tag, or its number.
QString address(const Row &row, int index)
{
    // Station names are addressed by their index, written by FieldCodec::writeHex4 in front of the
    // value.
    if (row.wire.byIndex)
        return FieldCodec::writeHex4(index);
    // Otherwise the address is the row's tag, or nothing.
    return row.wire.tag ? QString::fromLatin1(row.wire.tag) : QString();
}

// A hexadecimal field as a setting of this range reads it.
std::optional<qint32> hexValue(const Row &row, const QString &field)
{
    // A setting wider than 16 bits reads every hexadecimal number, so its range can judge it.
    if (row.high > 0x7FFF)
        return FieldCodec::readHex32(field);
    // Narrower settings go through readHex16; a field it refuses gives nothing.
    if (const auto narrow = FieldCodec::readHex16(field))
        return *narrow;
    return std::nullopt;
}

} // namespace

QString SettingsCatalogue::readCommand(const Row &row, int index)
{
    // Without an address the text still ends in a comma: "AP,R,".
    return QLatin1String(row.code) + QStringLiteral(",R,") + address(row, index);
}

QString SettingsCatalogue::writeCommand(const Row &row, const clsInstrument &model, int index)
{
    // AlarmMode 1 becomes "AP,W," followed by the Dec field of 1; an addressed row gets its
    // address and a comma first.
    QString text = QLatin1String(row.code) + QStringLiteral(",W,");
    if (const QString before = address(row, index); !before.isEmpty())
        text += before + u',';
    return text + fieldText(row, wireOut(row), model, index);
}

SettingsCatalogue::Field SettingsCatalogue::wireOut(const Row &row)
{
    // Each wire format falls back on the next: out falls back on the file format, in and echo fall
    // back on out. Confirmation therefore goes out as Dec and is read and echoed as Hex4.
    return row.wire.out != Field::None ? row.wire.out : row.seq;
}

SettingsCatalogue::Field SettingsCatalogue::wireIn(const Row &row)
{
    return row.wire.in != Field::None ? row.wire.in : wireOut(row);
}

SettingsCatalogue::Field SettingsCatalogue::wireEcho(const Row &row)
{
    return row.wire.echo != Field::None ? row.wire.echo : wireOut(row);
}

bool SettingsCatalogue::readWire(const Row &row, const QString &field, clsInstrument &model)
{
    // Stays invalid when the field cannot be read, and the model is then left as it was.
    QVariant value;
    switch (wireIn(row)) {
    case Field::Text: value = FieldCodec::readText(field); break;
    // A flag field always yields a value.
    case Field::Flag: value = int{FieldCodec::readFlag(field)}; break;
    case Field::Dec:
        if (const auto dec = FieldCodec::readDec(field))
            value = int{*dec};
        break;
    case Field::Hex2:
    case Field::Hex4:
        if (const auto hex = hexValue(row, field))
            value = int{*hex};
        break;
    case Field::None:
    // Composite rows are read with their whole record, not here.
    case Field::Composite: break;
    }
    if (!value.isValid())
        return false;
    // Stored at index 0, so readWire serves single-value rows. The flag is lowered afterwards
    // because the model now holds the instrument's value.
    row.access.set(model, 0, value);
    if (row.access.setChanged)
        row.access.setChanged(model, 0, false);
    return true;
}

bool SettingsCatalogue::echoConfirms(const Row &row, const QString &fields, const QString &first,
                                     const clsInstrument &model)
{
    const Field echo = wireEcho(row);
    // The model's value in the echo format, to compare with what came back.
    const QString written = fieldText(row, echo, model);
    // Text compares the whole answer, decimal and hexadecimal echoes compare the first field as
    // numbers, and a flag compares its trimmed text exactly.
    switch (echo) {
    // The whole field text: a text holding a comma still confirms.
    case Field::Text: return FieldCodec::readText(fields) == FieldCodec::readText(written);
    case Field::Dec: {
        const auto value = FieldCodec::readDec(first);
        // The echo's decimal value must equal the model's value read as an int.
        return value && *value == row.access.get(model, 0).toInt();
    }
    case Field::Flag: return first.trimmed() == written;
    case Field::Hex2:
    case Field::Hex4: {
        // Both sides are read as hexadecimal values, so the echo need not match the written text
        // character for character.
        const auto value = FieldCodec::readHex32(first.trimmed());
        return value && value == FieldCodec::readHex32(written);
    }
    case Field::None:
    case Field::Composite: break;
    }
    return false;
}

bool SettingsCatalogue::echoReadable(const Row &row, const QString &first)
{
    // Tests only whether the first field can be read in the echo format. A flag echo is tested as
    // decimal, and text or composite echoes always count as readable.
    switch (wireEcho(row)) {
    case Field::Dec: return FieldCodec::readDec(first).has_value();
    case Field::Hex2:
    case Field::Hex4: return FieldCodec::readHex32(first.trimmed()).has_value();
    case Field::Flag: return FieldCodec::readDec(first).has_value();
    case Field::Text:
    case Field::None:
    case Field::Composite: break;
    }
    return true;
}

bool SettingsCatalogue::known(const Row &row, const clsInstrument &model, int index)
{
    // A row without a `known` test is always known; Stel, Twa, station names and identities wait
    // for their own test.
    return !row.wire.known || row.wire.known(model, index);
}

QString SettingsCatalogue::fieldText(const Row &row, const clsInstrument &model)
{
    // The settings-file form uses the row's seq format.
    return fieldText(row, row.seq, model);
}

QString SettingsCatalogue::fieldText(const Row &row, Field field, const clsInstrument &model, int index)
{
    // Composite and None rows give an empty field.
    const QVariant value = row.access.get(model, index);
    switch (field) {
    case Field::Dec: return FieldCodec::writeDec(value.toInt());
    case Field::Flag: return FieldCodec::writeFlag(value.toInt());
    case Field::Hex2: return FieldCodec::writeHex(value.toInt(), 2);
    case Field::Hex4: return FieldCodec::writeHex(value.toInt(), 4);
    // Text is written with the row's width taken from `high`.
    case Field::Text: return FieldCodec::writeText(value.toString(), row.high);
    case Field::None:
    case Field::Composite: break;
    }
    return {};
}

QString SettingsCatalogue::readField(const Row &row, const QString &field, clsInstrument &model)
{
    std::optional<qint32> value;
    // Reads by the file format; unlike readWire, it leaves change flags alone.
    switch (row.seq) {
    // Only the blanks the writer pads with go: a text cut to its width reads back as it was cut.
    case Field::Text: row.access.set(model, 0, FieldCodec::readText(field)); return {};
    case Field::Dec:
    case Field::Flag:
        // Dec and Flag lines are both read as decimal.
        if (const auto dec = FieldCodec::readDec(field))
            value = *dec;
        if (!value)
            return QStringLiteral("not a whole number from -32768 to 32767");
        break;
    case Field::Hex2:
    case Field::Hex4:
        value = hexValue(row, field);
        if (!value)
            return row.high > 0x7FFF ? QStringLiteral("not a hexadecimal number")
                                     : QStringLiteral("not a hexadecimal number up to FFFF");
        break;
    case Field::None:
    case Field::Composite: return QStringLiteral("%1 is read with its record").arg(QLatin1String(row.key));
    }
    // Stored at index 0, with no range or rule check made here.
    row.access.set(model, 0, *value);
    return {};
}

QList<SettingsCatalogue::Problem> SettingsCatalogue::changeProblems(const clsInstrument &before,
                                                                    const clsInstrument &after)
{
    QList<Problem> problems;
    // Each row and index is judged again, against the `after` model, only when its value changed
    // or what its rule depends on changed.
    for (const Row &row : rows()) {
        const QString key = QLatin1String(row.key);
        for (int i = 0; i < row.count; ++i) {
            // Gas details of a channel that has no sensor in `after` are skipped, since they are
            // not written.
            if (gasDetail(key) && !after.GasEnabled(i))
                continue;
            // The QVariant comparison works because get() returns the same type for both models.
            bool judge = row.access.get(before, i) != row.access.get(after, i);
            // Levels and per-channel gas values are judged again when full scale, decimals, sensor
            // presence or, on channel 1, the oxygen alarm type changed, even if the value itself
            // did not.
            if (row.rule == Rule::Level || (row.rule == Rule::GasValue && row.count == Ch))
                judge = judge || levelRulesChanged(before, after, i);
            // LS gas values are judged again when their entry's decimals changed.
            if (row.rule == Rule::GasValue && row.count == Ls)
                judge = judge || before.LS_Point(i) != after.LS_Point(i);
            if (!judge)
                continue;
            if (const QString why = problem(after, key, i, row.access.get(after, i)); !why.isEmpty())
                problems.append({key, row.count > 1 ? i : -1, why});
        }
    }
    // Warning against Alarm is a second check per channel, made by LevelOrderProblem from
    // SettingsRules.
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
    // Reported only when sensor presence changed: removing the last sensor is caught, but a model
    // that already had none is not reported again.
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
    // Takes the gas data and the levels from the same model.
    return spanProblem(model, model, channel, value);
}

QString SettingsCatalogue::spanProblem(const clsInstrument &gas, const clsInstrument &levels, int channel,
                                       double value)
{
    // Channels are named one-based in the texts: index 0 is channel 1.
    if (channel < 0 || channel >= Ch)
        return QStringLiteral("there is no channel %1").arg(channel + 1);
    if (!gas.GasEnabled(channel))
        return QStringLiteral("channel %1 has no sensor").arg(channel + 1);
    const float fullScale = gas.GasFullScale(channel);
    // The range 0..full scale is inclusive; NaN and infinities fail.
    if (!std::isfinite(value) || value < 0 || value > double(fullScale))
        return QStringLiteral("%1 is outside 0..%2 %3")
            .arg(numberText(value), numberText(fullScale), gas.GasUnit(channel));
    // The span must also reach the warning level of the `levels` model. A non-oxygen channel 0
    // with Warning -1 uses 10.0, so a span of 5 is refused.
    if (!IsWarningLevel(levels, channel, static_cast<float>(value)))
        return QStringLiteral("%1 does not reach the warning level of channel %2")
            .arg(numberText(value))
            .arg(channel + 1);
    return {};
}
