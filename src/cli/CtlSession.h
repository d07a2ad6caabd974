#pragma once

#include "cli/CtlOptions.h"
#include "fleet/FleetEvent.h"
#include "fleet/FleetLocation.h"
#include "model/clsInstrument.h"

#include <QString>
#include <functional>
#include <memory>

class uclKdif;
class SimInstrument;
class FleetRecorder;

// Exit statuses of tq5000ctl.
enum CtlExit { ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitPortError = 3 };

// One run of tq5000ctl: the link, the settings model it fills, and (with --demo) the simulated
// instrument, whose state is kept between runs. Lifecycle: open() the line, waitConnected() for the
// connect sequence (model confirmed and the alarm function read), then a command runs operations
// on link(); the destructor closes the port (and keeps the demo's state).
class CtlSession
{
public:
    explicit CtlSession(const CtlOptions &options);
    ~CtlSession();

    // Opens the line chosen by the options. ExitDone, or ExitPortError with the reason on stderr.
    int open();
    // Waits for the instrument to confirm its model. ExitDone, or ExitFailed with the reason on
    // stderr (no answer, unsupported model, line lost).
    int waitConnected();

    uclKdif &link() { return *m_link; }
    clsInstrument &model() { return m_model; }
    const CtlOptions &options() const { return m_options; }
    SimInstrument *simulator() const { return m_sim; }

    // True when the connect sequence read the alarm function (an "ON"/"OFF" came back).
    bool alarmStateKnown() const { return !m_lastOnOff.isEmpty(); }
    QString lastOnOff() const { return m_lastOnOff; }
    void clearOnOff() { m_lastOnOff.clear(); }
    QString lastModelMessage() const { return m_modelMessage; }

    // True once the user pressed Ctrl+C (the link's Cancel was set).
    bool interrupted() const { return m_interrupted; }
    // Ctrl+C calls `handler` instead of cancelling the link (a batch stops after its step); the
    // second one still ends the process at once.
    void setInterruptHandler(std::function<void()> handler) { m_onInterrupt = std::move(handler); }

    // Why the last operation failed, in words for an error line: the line lost, the port closed
    // with its error, the instrument refusing the command ("the instrument refused \"DN,R\""), or no
    // answer to it.
    // Why the last settings write failed: the setting and cause the link names, else failureCause().
    QString writeFailureCause() const;
    QString failureCause() const;

    // The error line for a model that is not the supported one ("" from the instrument: it refused
    // the model query).
    static QString modelFailure(const QString &model);

    // The per-user state folder the serial log goes to when neither --dir nor --log is given.
    static QString defaultLogDirectory();

    // Where --demo keeps its simulated instrument's state between runs (the per-user state folder).
    static QString demoStatePath();

    // The fleet record of this run. The first event recorded is preceded by the run's connection
    // event, and every event carries it as its session. A simulated instrument (--demo) is recorded
    // only into a record named with --fleet-db. Never waits for the database: a record that cannot
    // be reached is held back (said once on stderr) and delivered by a later run.
    void record(FleetEvent event);
    // The connected instrument's identity as the fleet record keeps it; the calibration interval
    // only when `intervalRead` (the model's own value is a default until read).
    FleetInstrument fleetInstrument(bool intervalRead) const;
    // --fleet-db, else the per-user setting, else the default file.
    static FleetLocation fleetLocation(const CtlOptions &options);
    // Reads the serial number when the model does not hold one yet; false when it cannot.
    bool identify();

    // Prints one error line on stderr, prefixed with the program name.
    static void fail(const QString &line);
    // Progress on stderr, only when it is a terminal.
    static void progress(const QString &line);

private:
    void catchInterrupt();
    int connectSocket();
    void startDemo();
    void saveDemoState() const;

    CtlOptions m_options;
    clsInstrument m_model;
    std::unique_ptr<uclKdif> m_link;
    SimInstrument *m_sim = nullptr; // owned by its transport's link
    std::unique_ptr<FleetRecorder> m_fleet;
    QString m_connectionUid;
    QString m_lastOnOff;
    QString m_modelMessage;
    QString m_alarmMessage;
    bool m_lost = false;
    bool m_interrupted = false;
    std::function<void()> m_onInterrupt;
};
