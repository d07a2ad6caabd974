#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

// The steps of a batch, in the order they run on each instrument.
enum class BatchStep { Alarm, Clock, Settings, Stations };

// How one step ended. Done only when the instrument confirmed it (read back). Interrupted: the
// instrument went away (no answer, line lost). NotRun: an earlier step ended the instrument's turn,
// or the batch was stopped before it.
enum class StepOutcome { Done, Failed, Interrupted, NotRun };

// How an instrument's turn ended.
enum class BatchOutcome { Done, Failed, Interrupted, Stopped };

struct BatchStepResult
{
    BatchStep step = BatchStep::Alarm;
    StepOutcome outcome = StepOutcome::NotRun;
    QString detail; // "ON -> OFF", the reason of a failure
    qint64 ms = 0;
};

// One instrument's turn in a batch.
struct BatchResult
{
    QString serial;
    QString model;
    QDateTime started;     // UTC: when it was identified
    qint64 totalMs = 0;    // from its first answer to the end of its last step
    qint64 identifyMs = 0; // from its first answer to its serial number
    QList<BatchStepResult> steps;
    BatchOutcome outcome = BatchOutcome::Done;
    bool repeated = false; // laid on again after it was done (and processed again on request)

    // The step that ended the turn (for Failed, Interrupted, Stopped).
    const BatchStepResult *endingStep() const;
    // "Done: SERIAL - take it away", "Failed at alarm function: the instrument refused ...".
    QString headline() const;
    // One line per instrument for the command line.
    QString line() const;
    QJsonObject json() const;
    static QString csvHeader();
    QString csvRow() const;
};

namespace BatchTexts {
QString stepName(BatchStep step);
QString stepKey(BatchStep step); // "alarm", "clock", "settings", "stations"
QString outcomeName(StepOutcome outcome);
QString outcomeName(BatchOutcome outcome);
} // namespace BatchTexts
