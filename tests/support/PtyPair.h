#pragma once

#include <QByteArray>
#include <QString>

// A pseudo-terminal pair: the link opens the slave by path as its serial port, the test plays the
// instrument on the master. Closing the master makes the slave fail like an unplugged adapter.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    int masterFd() const { return m_master; }
    QString slavePath() const { return m_slavePath; }

    // Everything waiting on the master side (non-blocking).
    QByteArray readMaster() const;
    bool writeMaster(const QByteArray &bytes) const;
    void closeMaster();

private:
    int m_master = -1;
    QString m_slavePath;
};
