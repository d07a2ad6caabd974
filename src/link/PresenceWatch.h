#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class uclKdif;
struct LinkAnswer;

// Knows what lies on the converter, on every transport, modem lines or not. While the link is
// connected and idle it asks the instrument's serial number ("IN,R,") every PollEveryMs; two polls
// in a row without an answer mean the instrument was taken away, and the link goes down so the
// connect probes look for the next one. A serial number that changes between two polls is another
// instrument: left() then arrived(). While it runs, the link probes without resting, a probe every
// half second, so a new instrument is found within a second of answering.
//
// The watch never waits: polls go out from a timer and their answers come back through the
// engine, which holds any command an operation sends until the poll in flight has ended. Polls are
// skipped while an operation runs. Nothing of the settings model is touched.
class PresenceWatch : public QObject
{
    Q_OBJECT

public:
    enum class State { Stopped, Absent, Identifying, Present };

    static constexpr int PollEveryMs = 500;
    static constexpr int PollWaitTicks = 4; // ticks of 100 ms one poll waits for its answer
    static constexpr int PollWaitFloorMs = 150;
    static constexpr int MissesForGone = 2;
    static constexpr int ProbeWaitTicks = 4;

    explicit PresenceWatch(uclKdif &link, QObject *parent = nullptr);
    ~PresenceWatch() override;

    void start();
    void stop();
    State state() const { return m_state; }
    bool present() const { return m_state == State::Present; }
    // The serial number of the instrument on the line ("" while none is identified). An instrument
    // that refuses to name it is present with "".
    QString serial() const { return m_serial; }
    // Milliseconds since the present instrument was identified.
    qint64 presentForMs() const { return m_present.isValid() ? m_present.elapsed() : 0; }

Q_SIGNALS:
    // An instrument answered and named its serial number.
    void arrived(const QString &serial);
    // The instrument `serial` is gone (or another one lies there now).
    void left(const QString &serial);
    void stateChanged(PresenceWatch::State state);

private:
    void setState(State state);
    void onConnected();
    void onLinkLost();
    void schedule(int ms);
    void poll();
    void onAnswer(const LinkAnswer *answer);
    void identified(const QString &serial);

    uclKdif &m_link;
    QTimer m_timer;
    QElapsedTimer m_present;
    State m_state = State::Stopped;
    QString m_serial;
    int m_misses = 0;
    qint32 m_savedProbeRest = 0;
    qint32 m_savedProbeWait = 0;
    QMetaObject::Connection m_onConnect;
    QMetaObject::Connection m_onLost;
    // Outlives the watch's polls: an answer after stop() or destruction is dropped.
    std::shared_ptr<bool> m_alive;
};
