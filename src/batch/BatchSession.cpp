/*
 * Drives the batch as a state machine. Presence-watch signals move the phase between waiting for
 * an instrument, working on it and waiting for its removal. process() runs the plan's steps on
 * each identified instrument and appends one BatchResult for it. Link signals feed state the steps
 * read: a connect restarts the instrument's timer and clears the alarm state seen, and
 * intermediate messages keep the latest ON or OFF. A stop request or the plan's count ends the
 * batch through finish(), which emits finished() only once.
 */
#include "batch/BatchSession.h"

#include "link/LinkGlobals.h"
#include "link/PresenceWatch.h"
#include "link/uclKdif.h"

#include <QTimer>

BatchSession::BatchSession(uclKdif &link, PresenceWatch &watch, BatchPlan plan, QObject *parent)
    : QObject(parent), m_link(link), m_watch(watch), m_plan(std::move(plan))
{
    connect(&m_link, &uclKdif::OnConnect, this, &BatchSession::onConnected);
    connect(&m_link, &uclKdif::InterMessage, this, [this](const QString &m) {
        // Only the two alarm states are kept; any other message leaves the stored state as it was.
        if (m == QLatin1String("ON") || m == QLatin1String("OFF"))
            m_onOff = m;
    });
    connect(&m_watch, &PresenceWatch::arrived, this, &BatchSession::onArrived);
    connect(&m_watch, &PresenceWatch::left, this, &BatchSession::onLeft);
}

BatchSession::~BatchSession() = default;

QList<BatchStep> BatchSession::steps() const
{
    QList<BatchStep> list;
    // The order of these checks fixes the run order: alarm, clock, settings, stations.
    if (m_plan.alarmOn)
        list << BatchStep::Alarm;
    if (m_plan.setClock)
        list << BatchStep::Clock;
    if (!m_plan.settingsFile.isEmpty())
        list << BatchStep::Settings;
    if (!m_plan.stationFile.isEmpty())
        list << BatchStep::Stations;
    return list;
}

int BatchSession::doneCount() const
{
    return int(std::count_if(m_results.begin(), m_results.end(),
                             [](const BatchResult &r) { return r.outcome == BatchOutcome::Done; }));
}

int BatchSession::failedCount() const
{
    return int(std::count_if(m_results.begin(), m_results.end(), [](const BatchResult &r) {
        // Stopped turns count in neither total, so they do not bring the batch nearer its count.
        return r.outcome == BatchOutcome::Failed || r.outcome == BatchOutcome::Interrupted;
    }));
}

void BatchSession::setPhase(Phase phase)
{
    // Setting the same phase again emits nothing, so phaseChanged reports only real changes.
    if (m_phase == phase)
        return;
    m_phase = phase;
    emit phaseChanged(phase);
}

void BatchSession::start()
{
    m_stop = false;
    setPhase(Phase::WaitingForInstrument);
    m_watch.start();
    if (m_watch.present())
        onArrived(m_watch.serial()); // one lies there already: it is the first
}

void BatchSession::stop()
{
    m_stop = true;
    // While working, only the flag is set; process() sees it before each step and finishes after
    // the step that runs.
    if (m_phase != Phase::Working)
        finish();
}

void BatchSession::finish()
{
    // finish() is reached from stop(), onLeft() and process(); this guard keeps finished() from
    // being emitted twice.
    if (m_phase == Phase::Finished)
        return;
    setPhase(Phase::Finished);
    emit finished();
}

bool BatchSession::countReached() const
{
    // A count of 0 is never reached; with count 3, two done and one failed end the batch.
    return m_plan.count > 0 && doneCount() + failedCount() >= m_plan.count;
}

// The first answer of an instrument: its time in the batch counts from here.
void BatchSession::onConnected()
{
    m_answered.start();
    m_onOffAtConnect.clear();
    m_onOff.clear();
}

void BatchSession::onArrived(const QString &serial)
{
    // Arrivals while working or waiting for a removal are ignored, so a second instrument cannot
    // begin a turn.
    if (m_phase != Phase::WaitingForInstrument)
        return;
    m_serial = serial;
    if (serial.isEmpty()) {
        setPhase(Phase::WaitingForRemoval);
        emit unidentified();
        return;
    }
    if (m_done.contains(serial) && !m_plan.repeatDone) {
        setPhase(Phase::WaitingForRemoval);
        emit alreadyDone(serial);
        return;
    }
    emit instrumentFound(serial);
    setPhase(Phase::Working);
    // Cleared for each instrument, so a leave during its steps marks only this one as gone.
    m_left = false;
    // Out of the watch's signal: the steps wait for exchanges of their own.
    QTimer::singleShot(0, this, &BatchSession::process);
}

void BatchSession::onLeft(const QString &serial)
{
    // A leave during work is only flagged; process() turns a failed step into Interrupted and
    // picks the next phase.
    if (m_phase == Phase::Working && serial == m_serial) {
        m_left = true;
        return;
    }
    if (m_phase != Phase::WaitingForRemoval)
        return;
    m_serial.clear();
    if (m_stop || countReached())
        finish();
    else
        setPhase(Phase::WaitingForInstrument);
}

void BatchSession::process()
{
    BatchResult result;
    result.serial = m_serial;
    result.started = QDateTime::currentDateTimeUtc();
    // The identification time runs from the first answer to here; it is 0 when no connect has
    // started the timer.
    result.identifyMs = m_answered.isValid() ? m_answered.elapsed() : 0;
    result.repeated = m_done.contains(m_serial);
    // switchAlarm() clears m_onOff, so the state seen since connect is saved here as the "before"
    // value.
    m_onOffAtConnect = m_onOff;
    // Makes the settings and station steps read this instrument afresh instead of reusing the
    // previous one's model.
    m_modelRead = false;
    clsInstrument *hostModel = m_link.Instrument();
    // The steps change the link's instrument model and retry setting; both are restored after the
    // loop.
    const qint16 retry = m_link.Retry();

    for (BatchStep step : steps()) {
        // Every planned step is still listed, so the result shows which ones the stop skipped.
        if (m_stop) {
            result.outcome = BatchOutcome::Stopped;
            result.steps.append({step, StepOutcome::NotRun, QStringLiteral("stopped"), 0});
            continue;
        }
        if (result.outcome != BatchOutcome::Done) {
            result.steps.append({step, StepOutcome::NotRun, {}, 0});
            continue;
        }
        emit stepStarted(step);
        QElapsedTimer clock;
        clock.start();
        BatchStepResult r = runStep(step);
        if (r.outcome == StepOutcome::Done)
            checkSameInstrument(&r);
        r.ms = clock.elapsed();
        // A failure while the instrument was going away is counted as interrupted.
        if (m_left && r.outcome == StepOutcome::Failed)
            r.outcome = StepOutcome::Interrupted;
        result.steps.append(r);
        if (r.outcome == StepOutcome::Failed)
            result.outcome = BatchOutcome::Failed;
        else if (r.outcome == StepOutcome::Interrupted)
            result.outcome = BatchOutcome::Interrupted;
        record(result, r);
        emit stepEnded(r);
    }
    m_link.setInstrument(hostModel);
    m_link.setRetry(retry);
    result.model = InstrumentModel;
    result.totalMs = m_answered.isValid() ? m_answered.elapsed() : 0;
    // Only turns that were fully done enter m_done, so a failed instrument laid on again is
    // processed again.
    if (result.outcome == BatchOutcome::Done)
        m_done.insert(m_serial);
    m_results.append(result);
    emit instrumentFinished(result);

    if (m_stop || countReached()) {
        finish(); // the last one need not be taken away first
        return;
    }
    // An instrument that already left, or is no longer present, needs no removal before the next
    // one.
    if (m_left || !m_watch.present()) {
        m_serial.clear();
        if (countReached())
            finish();
        else
            setPhase(Phase::WaitingForInstrument);
        return;
    }
    setPhase(Phase::WaitingForRemoval);
}
