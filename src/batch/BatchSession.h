#pragma once

#include "batch/BatchPlan.h"
#include "batch/BatchResult.h"
#include "model/clsInstrument.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

class FleetRecorder;
class PresenceWatch;
class uclKdif;

// A batch: instruments laid on the converter one after another, each given the plan's steps and
// recorded. The presence watch says when one is laid on (by its serial number) and taken away.
//
//   WaitingForInstrument --arrived--> Working --steps over--> WaitingForRemoval --left--> next
//
// An instrument already done in this batch is not processed again unless the plan says so
// (alreadyDone()). A step counts only when the instrument confirmed it; an instrument that went
// away ends as interrupted at its step and the batch goes on. stop() ends the batch after the step
// that runs, never inside it. An instrument that never gave its serial number is not reported.
class BatchSession : public QObject
{
    Q_OBJECT

public:
    enum class Phase { Idle, WaitingForInstrument, Working, WaitingForRemoval, Finished };

    BatchSession(uclKdif &link, PresenceWatch &watch, BatchPlan plan, QObject *parent = nullptr);
    ~BatchSession() override;

    // Each step's outcome is also recorded there (not owned; may be nullptr).
    void setRecorder(FleetRecorder *recorder) { m_recorder = recorder; }

    void start();
    void stop();
    bool stopRequested() const { return m_stop; }

    Phase phase() const { return m_phase; }
    const BatchPlan &plan() const { return m_plan; }
    const QList<BatchResult> &results() const { return m_results; }
    int doneCount() const;
    int failedCount() const;
    // The serial number being worked on or waited for to go ("" while waiting for one).
    QString current() const { return m_serial; }
    // The steps the plan runs, in order.
    QList<BatchStep> steps() const;

Q_SIGNALS:
    void phaseChanged(BatchSession::Phase phase);
    void instrumentFound(const QString &serial);
    // Laid on again after it was done in this batch: not processed.
    void alreadyDone(const QString &serial);
    // An instrument that does not give its serial number: not processed, not reported.
    void unidentified();
    void stepStarted(BatchStep step);
    void stepEnded(const BatchStepResult &result);
    void instrumentFinished(const BatchResult &result);
    void finished();

private:
    void setPhase(Phase phase);
    void onConnected();
    void onArrived(const QString &serial);
    void onLeft(const QString &serial);
    void process();
    void finish();
    bool countReached() const;

    // The steps (BatchSteps.cpp); each returns its result and leaves the instrument as confirmed.
    BatchStepResult runStep(BatchStep step);
    BatchStepResult switchAlarm(bool on);
    BatchStepResult setClock();
    BatchStepResult applySettings();
    BatchStepResult applyStations();
    bool readCurrent(BatchStepResult *r);
    bool writeAndReadBack(BatchStepResult *r, clsInstrument &check);
    void failed(BatchStepResult *r, const QString &what);
    void checkSameInstrument(BatchStepResult *r);
    void record(const BatchResult &result, const BatchStepResult &step);

    uclKdif &m_link;
    PresenceWatch &m_watch;
    BatchPlan m_plan;
    FleetRecorder *m_recorder = nullptr;
    Phase m_phase = Phase::Idle;
    QList<BatchResult> m_results;
    QSet<QString> m_done;
    QString m_serial;
    bool m_stop = false;
    bool m_left = false; // the instrument being worked on went away
    QElapsedTimer m_answered;
    // The instrument as last read or confirmed (settings and station steps).
    clsInstrument m_model;
    bool m_modelRead = false;
    QString m_onOff; // the last "ON"/"OFF" the instrument reported
    QString m_onOffAtConnect;
};
