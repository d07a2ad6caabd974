#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;
class SimInstrument;

// A pseudo-terminal in front of a simulated instrument: the product opens the slave device as if it
// were a serial port. The master is raw (no echo, no line editing) and non-blocking. The endpoint
// keeps a slave descriptor of its own open, so the master never sees a hang-up while the product
// has the device closed. Unplugging the instrument closes the master: the product's open slave
// then fails as an unplugged USB adapter does.
class SimPtyEndpoint : public QObject
{
    Q_OBJECT

public:
    explicit SimPtyEndpoint(SimInstrument *instrument, QObject *parent = nullptr);
    ~SimPtyEndpoint() override;

    // Creates the pseudo-terminal; false with `error` when it cannot.
    bool open(QString *error = nullptr);
    void close();
    bool isOpen() const { return m_master >= 0; }
    // The device the product opens ("/dev/pts/3").
    QString slavePath() const { return m_slavePath; }

private:
    void readMaster();
    void send(const QByteArray &bytes);
    void flush();

    SimInstrument *m_instrument;
    int m_master = -1;
    int m_slaveHold = -1;
    QString m_slavePath;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_pending;
};
