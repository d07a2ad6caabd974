/*
 * Turns one instrument's finished turn into a headline, a console line, a JSON object and a CSV
 * row, all built from the same step list. The BatchTexts helpers map each enum to a display name
 * for the headline or a short key for the line and JSON. endingStep() picks the first step that is
 * not Done, and headline() and csvRow() use it to say where and why a turn ended.
 */
#include "batch/BatchResult.h"

#include <QJsonArray>

namespace BatchTexts {

QString stepName(BatchStep step)
{
    switch (step) {
    case BatchStep::Alarm: return QStringLiteral("alarm function");
    case BatchStep::Clock: return QStringLiteral("clock");
    case BatchStep::Settings: return QStringLiteral("settings file");
    case BatchStep::Stations: return QStringLiteral("station list");
    }
    // Reached only for a value outside the enum; the text is then empty.
    return {};
}

QString stepKey(BatchStep step)
{
    switch (step) {
    case BatchStep::Alarm: return QStringLiteral("alarm");
    case BatchStep::Clock: return QStringLiteral("clock");
    case BatchStep::Settings: return QStringLiteral("settings");
    case BatchStep::Stations: return QStringLiteral("stations");
    }
    return {};
}

QString outcomeName(StepOutcome outcome)
{
    switch (outcome) {
    case StepOutcome::Done: return QStringLiteral("done");
    case StepOutcome::Failed: return QStringLiteral("failed");
    case StepOutcome::Interrupted: return QStringLiteral("interrupted");
    case StepOutcome::NotRun: return QStringLiteral("not run");
    }
    return {};
}

QString outcomeName(BatchOutcome outcome)
{
    switch (outcome) {
    case BatchOutcome::Done: return QStringLiteral("done");
    case BatchOutcome::Failed: return QStringLiteral("failed");
    case BatchOutcome::Interrupted: return QStringLiteral("interrupted");
    case BatchOutcome::Stopped: return QStringLiteral("stopped");
    }
    return {};
}

} // namespace BatchTexts

using namespace BatchTexts;

const BatchStepResult *BatchResult::endingStep() const
{
    // Steps are held in run order, so the first one not Done is where the turn ended.
    for (const BatchStepResult &s : steps)
        if (s.outcome != StepOutcome::Done)
            return &s;
    return nullptr;
}

QString BatchResult::headline() const
{
    const BatchStepResult *end = endingStep();
    switch (outcome) {
    case BatchOutcome::Done: return QStringLiteral("Done: %1 \u2013 take it away").arg(serial);
    case BatchOutcome::Failed:
        // process() sets Failed or Interrupted only together with appending the step that caused
        // it, so that step is the one found here.
        return QStringLiteral("Failed at %1: %2").arg(stepName(end->step), end->detail);
    case BatchOutcome::Interrupted:
        return QStringLiteral("Interrupted at %1: %2").arg(stepName(end->step), end->detail);
    case BatchOutcome::Stopped:
        // When stopped, the skipped steps are NotRun, so the first of them is named; with no
        // listed step it reads just "Stopped".
        return end ? QStringLiteral("Stopped before %1").arg(stepName(end->step)) : QStringLiteral("Stopped");
    }
    return {};
}

QString BatchResult::line() const
{
    // A turn without a serial number shows "-", so the first field is never empty.
    QStringList parts{serial.isEmpty() ? QStringLiteral("-") : serial, outcomeName(outcome)};
    for (const BatchStepResult &s : steps) {
        QString text = QStringLiteral("%1=%2").arg(stepKey(s.step), outcomeName(s.outcome));
        if (!s.detail.isEmpty())
            text += QStringLiteral(" (%1)").arg(s.detail);
        parts << text;
    }
    // totalMs 1234 is printed as "1.23 s".
    parts << QStringLiteral("%1 s").arg(double(totalMs) / 1000.0, 0, 'f', 2);
    return parts.join(QStringLiteral("  "));
}

QJsonObject BatchResult::json() const
{
    QJsonArray list;
    for (const BatchStepResult &s : steps)
        list.append(QJsonObject{{QStringLiteral("step"), stepKey(s.step)},
                                {QStringLiteral("outcome"), outcomeName(s.outcome)},
                                {QStringLiteral("detail"), s.detail},
                                {QStringLiteral("ms"), s.ms}});
    return {{QStringLiteral("serial"), serial},
            {QStringLiteral("model"), model},
            {QStringLiteral("outcome"), outcomeName(outcome)},
            {QStringLiteral("started"), started.toString(Qt::ISODateWithMs)},
            {QStringLiteral("identify_ms"), identifyMs},
            {QStringLiteral("total_ms"), totalMs},
            {QStringLiteral("repeated"), repeated},
            {QStringLiteral("steps"), list}};
}

namespace {

QString csvField(QString text)
{
    // Quotes only when the text holds a comma, a quote or a newline, doubling inner quotes: a"b
    // becomes "a""b".
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n')) {
        text.replace(QStringLiteral("\""), QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return text;
}

} // namespace

QString BatchResult::csvHeader()
{
    return QStringLiteral("time,serial,model,result,alarm,clock,settings,stations,reason,seconds");
}

QString BatchResult::csvRow() const
{
    // started is kept in UTC; the row shows local time.
    QStringList row{started.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), csvField(serial),
                    csvField(model), outcomeName(outcome)};
    // One cell per step kind in header order, left empty for a step the plan did not include, so
    // every row has the header's ten columns.
    for (BatchStep step : {BatchStep::Alarm, BatchStep::Clock, BatchStep::Settings, BatchStep::Stations}) {
        QString cell;
        for (const BatchStepResult &s : steps)
            if (s.step == step)
                cell = outcomeName(s.outcome);
        row << cell;
    }
    const BatchStepResult *end = endingStep();
    // The reason cell is empty when every step was done.
    row << csvField(end ? end->detail : QString());
    row << QString::number(double(totalMs) / 1000.0, 'f', 2);
    return row.join(u',');
}
