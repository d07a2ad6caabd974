#include "model/CalibrationResults.h"

#include "app/NumberText.h"
#include "model/GasValues.h"
#include "model/clsInstrument.h"

void CalibrationResults::takeBefore(const clsInstrument &gasData, const clsInstrument &history)
{
    for (int ch = 0; ch < Channels; ++ch) {
        gas[std::size_t(ch)] = gasData.GasName(ch).trimmed();
        points[std::size_t(ch)] = gasData.GasPoint(ch);
        datesBefore[std::size_t(ch)] = history.CalibDate(ch);
    }
}

QString CalibrationResults::valueText(float value, qint16 points)
{
    if (SpecialReadingText(value))
        return {};
    return FormatDecimals(value, points);
}

QList<CalibrationRecord::Row> CalibrationResults::rows(const clsInstrument &history) const
{
    QList<CalibrationRecord::Row> list;
    for (int ch = 0; ch < Channels; ++ch) {
        const auto i = std::size_t(ch);
        if (!calibrated[i])
            continue;
        const bool written = passed[i] && !(history.CalibDate(ch) == datesBefore[i]);
        CalibrationRecord::Row r;
        r.time = started;
        r.serialNo = serialNo.trimmed();
        r.user = user;
        r.channel = ch + 1;
        r.calibration = zero ? QStringLiteral("Zero") : QStringLiteral("Span");
        r.gas = gas[i];
        r.concentration = valueText(zero ? 0.0f : concentration[i], points[i]);
        r.readingBefore = written ? valueText(history.CalibBefore(ch), points[i]) : QString();
        r.readingAfter = written ? valueText(history.CalibAfter(ch), points[i]) : QString();
        r.passed = passed[i];
        list.append(r);
    }
    return list;
}
