/*
 * Runs a bench of instruments on one single-shot timer: each timeout takes the current instrument
 * away if one is on the bench, or otherwise lays the next one on. Laying on restores the saved
 * state for that serial, and taking away saves it again. start() must run first, because it sets
 * the index before the first entry and begins with a gap.
 */
#include "SimBench.h"

#include "SimInstrument.h"

SimBench::SimBench(SimInstrument *sim, QObject *parent) : QObject(parent), m_sim(sim)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_onBench)
            takeAway();
        else
            layOn();
    });
    // Taken away in the middle of a job: the command that makes the count is still answered.
    connect(sim, &SimInstrument::commandReceived, this, [this] {
        // Commands are counted only while an instrument with a positive leaveAfter is on the
        // bench. The take-away is queued, so it runs after the current command has been answered,
        // and it checks m_onBench again before acting.
        if (!m_onBench || m_entries.at(m_index).leaveAfter <= 0 ||
            ++m_heard != m_entries.at(m_index).leaveAfter)
            return;
        m_timer.stop();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_onBench)
                    takeAway();
            },
            Qt::QueuedConnection);
    });
}

QList<SimBench::Entry> SimBench::numbered(int count)
{
    QList<Entry> list;
    for (int i = 0; i < count; ++i)
        list.append({QByteArray("TQ5K-24A-") + QByteArray::number(201 + i).rightJustified(6, '0'), 0});
    return list;
}

QByteArray SimBench::serialField(const QByteArray &serial)
{
    // A shorter serial is padded with spaces to 20 characters, and a longer one is cut to 20.
    return serial.leftJustified(20, ' ', true);
}

void SimBench::start()
{
    m_index = -1;
    m_onBench = false;
    m_finished = false;
    m_sim->setAbsent(true);
    m_timer.start(m_gapMs);
}

void SimBench::layOn()
{
    if (++m_index >= m_entries.size()) {
        m_finished = true;
        emit finished();
        return;
    }
    const Entry &e = m_entries.at(m_index);
    SimDevice &device = m_sim->device();
    const QByteArray state = m_states.value(e.serial);
    // If no state is saved yet, or the saved state does not restore, this is a first lay-on: the
    // instrument is factory reset and gets its own serial.
    if (state.isEmpty() || !device.restoreState(state)) {
        device.factoryReset();
        device.setField("IN", serialField(e.serial));
    }
    if (m_refusing.contains(e.serial))
        m_sim->injectFault(SimFault::Nak, "AF,W", -1);
    m_onBench = true;
    m_heard = 0;
    m_sim->setAbsent(false);
    // A positive presentMs on the entry overrides the bench's present time.
    m_timer.start(e.presentMs > 0 ? e.presentMs : m_presentMs);
    emit laidOn(e.serial);
}

void SimBench::takeAway()
{
    const QByteArray serial = m_entries.at(m_index).serial;
    m_sim->setAbsent(true);
    // The NAK fault added for a refusing instrument is removed here, so the next instrument does
    // not inherit it.
    m_sim->removeFaults(SimFault::Nak, "AF,W");
    m_states.insert(serial, m_sim->device().saveState());
    m_onBench = false;
    m_timer.start(m_gapMs);
    emit takenAway(serial);
}
