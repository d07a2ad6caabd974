#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

class SimInstrument;

// A service bench: instruments laid on the converter one after another. The line is silent for
// the gap, then the next instrument answers for its present time, then silence again, and so on;
// after the last one the line stays silent. Each instrument keeps its own serial number and state:
// one laid on again goes on where it was left (an alarm function switched stays switched). One
// listed as refusing answers every alarm function write with NAK.
class SimBench : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QByteArray serial;
        int presentMs = 0;  // 0: the bench's present time
        int leaveAfter = 0; // taken away right after answering this many commands (0: by time)
    };

    explicit SimBench(SimInstrument *sim, QObject *parent = nullptr);

    void setEntries(const QList<Entry> &entries) { m_entries = entries; }
    QList<Entry> entries() const { return m_entries; }
    void setPresentMs(int ms) { m_presentMs = qMax(1, ms); }
    void setGapMs(int ms) { m_gapMs = qMax(1, ms); }
    void setRefusing(const QSet<QByteArray> &serials) { m_refusing = serials; }

    // Starts with the gap; the instrument is silent until the first one is laid on.
    void start();
    // The serial number on the converter now ("" during a gap).
    QByteArray current() const { return m_onBench ? m_entries.at(m_index).serial : QByteArray(); }
    bool isFinished() const { return m_finished; }

    // "TQ5K-24A-000201" and so on: n serial numbers for a bench of n instruments.
    static QList<Entry> numbered(int count);
    // The serial number as the instrument answers it (20 characters, padded with spaces).
    static QByteArray serialField(const QByteArray &serial);

Q_SIGNALS:
    void laidOn(const QByteArray &serial);
    void takenAway(const QByteArray &serial);
    void finished();

private:
    void layOn();
    void takeAway();

    SimInstrument *m_sim;
    QList<Entry> m_entries;
    QSet<QByteArray> m_refusing;
    QHash<QByteArray, QByteArray> m_states;
    QTimer m_timer;
    int m_presentMs = 4000;
    int m_gapMs = 1000;
    int m_index = -1;
    int m_heard = 0;
    bool m_onBench = false;
    bool m_finished = false;
};
