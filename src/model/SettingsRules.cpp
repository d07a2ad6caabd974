/*
 * Judges a proposed alarm point against its channel's range, and a channel's stored warning and
 * alarm against each other. Each check returns a readable reason, or an empty string when the
 * value passes. LevelRangeProblem first rejects a bad channel, then STEL or TWA on channels 0 and
 * 1, then applies the combustible, oxygen or full-scale rule. The bool functions only test that
 * reason for emptiness.
 */
#include "model/SettingsRules.h"

#include "model/clsInstrument.h"

namespace {

QString outside(float v, float low, float high)
{
    // Bounds are inclusive: with 18..25, 25.0 passes and 25.1 fails.
    return v < low || v > high ? QStringLiteral("%1 is outside %2..%3").arg(v).arg(low).arg(high) : QString();
}

QString combustibleProblem(const clsInstrument &m, LevelKind kind, float v)
{
    if (kind == LevelKind::Warning)
        return v < 0.0f ? QStringLiteral("%1 is negative").arg(v) : QString();
    const float fullScale = m.GasFullScale(0);
    // Uses channel 0's full scale: with 100, an alarm of 60 passes and 60.5 is refused. A warning
    // has only a lower bound.
    return v > 0.6f * fullScale ? QStringLiteral("%1 is above 60% of the full scale %2").arg(v).arg(fullScale)
                                : QString();
}

QString oxygenProblem(const clsInstrument &m, LevelKind kind, float v)
{
    switch (m.AlarmO2()) {
    case 0: return outside(v, 18.0f, 25.0f);
    case 1: return outside(v, 18.0f, 20.9f);
    case 2:
        // Compares against the model's stored other point of channel 1, so editing one point is
        // judged against the current value of the other.
        if (kind == LevelKind::Warning)
            return v > m.Alarm(1) ? QStringLiteral("%1 is above the alarm %2").arg(v).arg(m.Alarm(1))
                                  : QString();
        return outside(v, m.Warning(1), m.GasFullScale(1));
    default: return QStringLiteral("AlarmO2 %1 takes no oxygen levels").arg(m.AlarmO2());
    }
}

} // namespace

QString LevelRangeProblem(const clsInstrument &model, int channel, LevelKind kind, float value)
{
    const bool pair = kind == LevelKind::Warning || kind == LevelKind::Alarm;
    if (channel < 0 || channel >= clsInstrument::Channels)
        return QStringLiteral("there is no channel %1").arg(channel);
    if ((channel == 0 || channel == 1) && !pair)
        return QStringLiteral("channel %1 takes no STEL or TWA level").arg(channel);
    if (channel == 0)
        return combustibleProblem(model, kind, value);
    if (channel == 1)
        return oxygenProblem(model, kind, value);
    return outside(value, 0.0f, model.GasFullScale(channel));
}

bool LevelInRange(const clsInstrument &model, int channel, LevelKind kind, float value)
{
    return LevelRangeProblem(model, channel, kind, value).isEmpty();
}

QString LevelOrderProblem(const clsInstrument &model, int channel)
{
    const float w = model.Warning(channel);
    const float a = model.Alarm(channel);
    if (w < 0.0f || a < 0.0f)
        return {};
    // A falling oxygen alarm with warning 19.5 and alarm 18 is in order.
    if (channel == 1 && model.AlarmO2() == 1)
        return w < a ? QStringLiteral("warning %1 is below the alarm %2 of the falling oxygen alarm")
                           .arg(w)
                           .arg(a)
                     : QString();
    return w > a ? QStringLiteral("warning %1 is above the alarm %2").arg(w).arg(a) : QString();
}

bool LevelsConsistent(const clsInstrument &model, int channel)
{
    return LevelOrderProblem(model, channel).isEmpty();
}
