// BatchSession: the steps run on each instrument. A step is done only when the instrument
// confirmed it: the alarm function read back, the clock echoed, settings and station names read
// back the same as written.
#include "batch/BatchSession.h"

#include "config/CommandSequenceFile.h"
#include "config/StationCsv.h"
#include "fleet/FleetRecorder.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"

#include <QDateTime>

namespace {

QStringList differingLines(const clsInstrument &a, const clsInstrument &b)
{
    const QStringList la = CommandSequenceFile::lines(a);
    const QStringList lb = CommandSequenceFile::lines(b);
    QStringList codes;
    for (qsizetype i = 0; i < la.size() && i < lb.size(); ++i)
        if (la.at(i) != lb.at(i))
            codes << CommandSequenceFile::codes().at(i);
    return codes;
}

} // namespace

BatchStepResult BatchSession::runStep(BatchStep step)
{
    switch (step) {
    case BatchStep::Alarm: return switchAlarm(*m_plan.alarmOn);
    case BatchStep::Clock: return setClock();
    case BatchStep::Settings: return applySettings();
    case BatchStep::Stations: return applyStations();
    }
    return {};
}

// Why the last exchange did not confirm `what`: an instrument that went away interrupts the step,
// one that answered and refused fails it.
void BatchSession::failed(BatchStepResult *r, const QString &what)
{
    const uclKdif::Failure failure = m_link.LastFailure();
    const bool gone = m_left || !m_link.PortOpen() || failure == uclKdif::Failure::NoAnswer ||
                      failure == uclKdif::Failure::LineLost || failure == uclKdif::Failure::PortClosed;
    r->outcome = gone ? StepOutcome::Interrupted : StepOutcome::Failed;
    QString why =
        failure == uclKdif::Failure::None ? QStringLiteral("not confirmed") : m_link.LastFailureText();
    if (m_left && failure != uclKdif::Failure::LineLost)
        why = QStringLiteral("the instrument was taken away");
    r->detail = what.isEmpty() ? why : QStringLiteral("%1: %2").arg(what, why);
}

// A repeat that went out after the instrument was swapped is answered by the next one: a step is
// confirmed only when the instrument still names the serial number it was begun on.
void BatchSession::checkSameInstrument(BatchStepResult *r)
{
    clsInstrument scratch;
    clsInstrument *host = m_link.Instrument();
    const bool read = m_link.ReadCommands(&scratch, {QStringLiteral("IN,R,")});
    m_link.setInstrument(host);
    if (!read) {
        failed(r, QStringLiteral("serial number check"));
        return;
    }
    const QString now = scratch.SerialNo().trimmed();
    if (now != m_serial.trimmed()) {
        r->outcome = StepOutcome::Interrupted;
        r->detail = QStringLiteral("another instrument (%1) lies on the converter").arg(now);
    }
}

BatchStepResult BatchSession::switchAlarm(bool on)
{
    BatchStepResult r{BatchStep::Alarm, StepOutcome::Done, {}, 0};
    const QString want = on ? QStringLiteral("ON") : QStringLiteral("OFF");
    const QString before = m_onOffAtConnect.isEmpty() ? QStringLiteral("?") : m_onOffAtConnect;
    m_onOff.clear();
    if (!m_link.AlarmFunctionOnOff(on ? QStringLiteral("1") : QStringLiteral("0"))) {
        if (InstrumentModel != SupportedModel && !InstrumentModel.isEmpty()) {
            r.outcome = StepOutcome::Failed;
            r.detail = QStringLiteral("not a supported model: %1").arg(InstrumentModel);
        } else {
            failed(&r, QStringLiteral("switch %1").arg(want));
        }
        return r;
    }
    // The echo is not enough: the state is read back.
    m_onOff.clear();
    if (!m_link.ReadAlarmFunction() || m_onOff.isEmpty()) {
        failed(&r, QStringLiteral("read-back"));
        return r;
    }
    if (m_onOff != want) {
        r.outcome = StepOutcome::Failed;
        r.detail = QStringLiteral("it reports %1 after the switch to %2").arg(m_onOff, want);
        return r;
    }
    r.detail = QStringLiteral("%1 -> %2").arg(before, want);
    return r;
}

BatchStepResult BatchSession::setClock()
{
    BatchStepResult r{BatchStep::Clock, StepOutcome::Done, {}, 0};
    const QDateTime now = QDateTime::currentDateTime();
    if (!m_link.SetDateTime(now)) // confirmed only by the echo of the very frame sent
        failed(&r, QString());
    else
        r.detail = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return r;
}

// The settings and station steps change only what differs, so they start from the instrument
// as it is (read once per instrument, then kept as confirmed by the read-backs).
bool BatchSession::readCurrent(BatchStepResult *r)
{
    if (m_modelRead)
        return true;
    m_model = clsInstrument();
    if (!m_link.GetInstrument(&m_model)) {
        failed(r, QStringLiteral("read at \"%1\"").arg(m_link.ReadFailCommand()));
        return false;
    }
    m_model.ClearChangeFlags();
    m_model.setChange_AlarmOnOff(false);
    m_modelRead = true;
    return true;
}

bool BatchSession::writeAndReadBack(BatchStepResult *r, clsInstrument &check)
{
    if (!m_link.SetInstrument(&m_model)) {
        failed(r, QStringLiteral("write"));
        m_modelRead = false; // the instrument may hold part of it: read afresh next time
        return false;
    }
    if (!m_link.GetInstrument(&check)) {
        failed(r, QStringLiteral("read-back at \"%1\"").arg(m_link.ReadFailCommand()));
        m_modelRead = false;
        return false;
    }
    return true;
}

BatchStepResult BatchSession::applySettings()
{
    BatchStepResult r{BatchStep::Settings, StepOutcome::Done, {}, 0};
    if (!readCurrent(&r))
        return r;
    const clsInstrument before = m_model;
    const CommandSequenceFile::ReadResult read = CommandSequenceFile::parse(m_plan.settingsBytes, m_model);
    if (const QList<CommandSequenceFile::Problem> refused =
            CommandSequenceFile::refusals(read, before, m_model);
        !refused.isEmpty()) {
        m_model = before;
        r.outcome = StepOutcome::Failed;
        r.detail = QStringLiteral("line %1: %2").arg(refused.first().line).arg(refused.first().reason);
        return r;
    }
    CommandSequenceFile::clearUnchangedFlags(before, m_model);
    const QStringList changed = differingLines(before, m_model);
    if (changed.isEmpty()) {
        r.detail = QStringLiteral("already held");
        return r;
    }
    clsInstrument check;
    if (!writeAndReadBack(&r, check))
        return r;
    if (const QStringList differ = differingLines(m_model, check); !differ.isEmpty()) {
        r.outcome = StepOutcome::Failed;
        r.detail = QStringLiteral("not held after the write: %1").arg(differ.join(QStringLiteral(", ")));
        m_modelRead = false;
        return r;
    }
    m_model = check;
    m_model.ClearChangeFlags();
    m_model.setChange_AlarmOnOff(false);
    r.detail = QStringLiteral("written: %1").arg(changed.join(QStringLiteral(", ")));
    return r;
}

BatchStepResult BatchSession::applyStations()
{
    BatchStepResult r{BatchStep::Stations, StepOutcome::Done, {}, 0};
    if (!readCurrent(&r))
        return r;
    const QStringList &names = m_plan.stationNames;
    const QList<int> changed = StationCsv::differingStations(m_model, names);
    if (changed.isEmpty()) {
        r.detail = QStringLiteral("already held");
        return r;
    }
    for (int n : changed)
        m_model.setStationList(n - 1, names.at(n - 1)); // raises that entry's change flag
    clsInstrument check;
    if (!writeAndReadBack(&r, check))
        return r;
    if (const QList<int> differ = StationCsv::differingStations(check, names); !differ.isEmpty()) {
        r.outcome = StepOutcome::Failed;
        r.detail = QStringLiteral("%1 station names not held after the write").arg(differ.size());
        m_modelRead = false;
        return r;
    }
    m_model = check;
    m_model.ClearChangeFlags();
    m_model.setChange_AlarmOnOff(false);
    r.detail = QStringLiteral("%1 names written").arg(changed.size());
    return r;
}

void BatchSession::record(const BatchResult &result, const BatchStepResult &step)
{
    if (!m_recorder)
        return;
    FleetInstrument instrument;
    instrument.serial = result.serial;
    instrument.model = InstrumentModel;
    FleetOutcome outcome = FleetOutcome::Unknown;
    switch (step.outcome) {
    case StepOutcome::Done: outcome = FleetOutcome::Confirmed; break;
    case StepOutcome::Failed:
        outcome = m_link.LastFailure() == uclKdif::Failure::Refused ? FleetOutcome::Refused
                                                                    : FleetOutcome::Unconfirmed;
        break;
    case StepOutcome::Interrupted: outcome = FleetOutcome::Unknown; break; // it may have taken
    case StepOutcome::NotRun: return;
    }
    const FleetEventKind kind =
        step.step == BatchStep::Alarm ? FleetEventKind::AlarmSwitch : FleetEventKind::Write;
    FleetEvent event = FleetEvent::create(kind, instrument, outcome);
    event.detail = QStringLiteral("batch %1: %2").arg(BatchTexts::stepName(step.step), step.detail);
    m_recorder->record(std::move(event));
}
