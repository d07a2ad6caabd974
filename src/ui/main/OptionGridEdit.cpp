/*
 * Turns text typed into the options grid into a stored level or auto-calibration value, checks
 * cells for the red "problem" mark, and decides whether a channel's Warning/Alarm pair may be
 * written. ApplyOptionGridEdit runs its checks in a fixed order and touches the model only after
 * all of them pass. The range and write checks parse the value back from the text GridValueText
 * shows, so they judge the rounded number the user sees. The anonymous helpers map grid columns
 * 2..6 onto the model's getters, setters and catalogue keys.
 */
#include "ui/main/OptionGridEdit.h"

#include "app/NumberText.h"
#include "app/TqError.h"
#include "model/GasValues.h"
#include "model/SettingsCatalogue.h"
#include "model/SettingsRules.h"
#include "model/clsInstrument.h"
#include "ui/main/MainWindowRules.h"

#include <array>

namespace {

constexpr float NotUsed = -101.0f;

float columnValue(const clsInstrument &m, int channel, int column)
{
    switch (column) {
    case 2: return m.Warning(channel);
    case 3: return m.Alarm(channel);
    case 4: return m.Stel(channel);
    case 5: return m.Twa(channel);
    // Column 6, and any column not listed, is the auto-calibration value.
    default: return m.AutoCalib(channel);
    }
}

void setColumnValue(clsInstrument &m, int channel, int column, float value)
{
    switch (column) {
    case 2: m.setWarning(channel, value); break;
    case 3: m.setAlarm(channel, value); break;
    case 4: m.setStel(channel, value); break;
    case 5: m.setTwa(channel, value); break;
    default: m.setAutoCalib(channel, value); break;
    }
}

// The value brought to the channel's resolution. A channel without a resolution (0) keeps the value
// as typed: snapping to a step of 0 would turn every entry into 0.
std::optional<float> snapped(const clsInstrument &m, int channel, double value)
{
    try {
        // A TqError from the conversion or the snapping yields nothing, which the caller reports
        // as too large.
        const float v = ToSingle(value);
        const float step = m.GasDesit(channel);
        return step == 0.0f ? v : SnapToStep(v, step);
    } catch (const TqError &) {
        return std::nullopt;
    }
}

// The settings catalogue's key of a level column (2..5).
QStringView levelKey(int column)
{
    // Precondition: column is 2..5, mapping to index 0..3; no other column is passed by the
    // callers here.
    static constexpr std::array<QStringView, 4> Keys = {u"Warning", u"Alarm", u"Stel", u"Twa"};
    return Keys[std::size_t(column - 2)];
}

} // namespace

std::optional<QString> ApplyOptionGridEdit(clsInstrument &model, int channel, int column, const QString &text,
                                           QString *refusal)
{
    auto refuse = [refusal](const QString &why) -> std::optional<QString> {
        if (refusal)
            *refusal = why;
        return std::nullopt;
    };
    // Columns 0 and 1 and channels outside the model's range take no value.
    if (channel < 0 || channel >= clsInstrument::Channels || column < 2 || column > 6)
        return refuse(QStringLiteral("this cell takes no value"));
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        // Blanks only store the "not used" marker, so the cell shows "-----".
        setColumnValue(model, channel, column, NotUsed);
        return GridValueText(NotUsed, model.GasPoint(channel));
    }
    if (!IsNumeric(t))
        return refuse(QStringLiteral("\"%1\" is not a number").arg(t));
    const double typed = ToNumber(t);
    // A negative level would be snapped to 0 and then pass as an alarm point at zero.
    if (typed < 0.0)
        return refuse(QStringLiteral("%1 is negative; an empty cell means \"not used\"").arg(t));
    if (column == 6) {
        // The span rule sees the typed value before snapping, and the level rule below sees the
        // snapped value.
        if (QString why = SettingsCatalogue::spanProblem(model, channel, typed); !why.isEmpty())
            return refuse(why);
    }
    const std::optional<float> value = snapped(model, channel, typed);
    if (!value)
        return refuse(QStringLiteral("%1 is too large").arg(t));
    if (column < 6) {
        if (QString why = SettingsCatalogue::problem(model, levelKey(column), channel, *value);
            !why.isEmpty())
            return refuse(why);
    }
    // The model is written only here, after every check, so a refusal leaves it unchanged.
    setColumnValue(model, channel, column, *value);
    // Reading the value back shows exactly what the setter stored.
    return GridValueText(columnValue(model, channel, column), model.GasPoint(channel));
}

QString OptionCellProblem(const clsInstrument &model, int channel, int column)
{
    if (channel < 0 || channel >= clsInstrument::Channels || column < 2 || column > 5)
        return {};
    // Only Warning and Alarm (columns 2 and 3) take part in the order check.
    if (column <= 3) {
        if (QString why = LevelOrderProblem(model, channel); !why.isEmpty())
            return why;
    }
    const QString shown = GridValueText(columnValue(model, channel, column), model.GasPoint(channel));
    // "-----" is not numeric, so a value that is not used never shows as a problem.
    if (!IsNumeric(shown))
        return {};
    // Columns 2..5 map to LevelKind by column minus two.
    return LevelRangeProblem(model, channel, static_cast<LevelKind>(column - 2), float(ToNumber(shown)));
}

bool LevelsWritable(const clsInstrument &model, int channel)
{
    if (!LevelsConsistent(model, channel))
        return false;
    const qint16 points = model.GasPoint(channel);
    const float values[2] = {model.Warning(channel), model.Alarm(channel)};
    for (int i = 0; i < 2; ++i) {
        const QString shown = GridValueText(values[i], points);
        // i + 2 gives columns 2 and 3, the Warning and Alarm keys.
        if (IsNumeric(shown) &&
            !SettingsCatalogue::problem(model, levelKey(i + 2), channel, float(ToNumber(shown))).isEmpty())
            return false;
    }
    return true;
}
