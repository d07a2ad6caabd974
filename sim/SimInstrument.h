#pragma once

#include "SimDevice.h"
#include "SimFault.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// The simulated instrument as seen from the line. Bytes from the host go in through receive(); the
// answer bytes come out through bytesToHost(), always from the event loop (a timer), never from
// inside receive(), so a transport can hand them on as they come.
//
// Lifecycle of one exchange: a command frame (STX "0001" text ETX cc EOT) is cut from the received
// bytes; a frame with a bad checksum or another address is ignored, as a real instrument ignores
// noise. The device (SimDevice) answers the text; armed faults may replace or spoil the answer; the
// answer is framed and queued; the pump hands it to the line, paced at the baud rate when one is
// set, in small pieces when answers are split. A listing ("EF,R,") goes frame by frame: each frame
// but the last ends with ETB and waits for the host's acknowledgement frame (ACK …, ETB); a
// negative acknowledgement (NAK …) sends the same frame again; a new command ends the listing.
// After the answer to "RO,W," the instrument is off and hears nothing for the power-off time.
//
// Time stamps: for each frame received, when it had fully arrived and when the last byte of its
// answer was handed to the line, in nanoseconds since the instrument was created.
class SimInstrument : public QObject
{
    Q_OBJECT

public:
    struct Exchange
    {
        QByteArray command;       // the received text ("RC,R,"; acknowledgements start with ACK/NAK)
        qint64 commandNs = 0;     // the frame's last byte had arrived
        qint64 answerDoneNs = -1; // the answer's last byte was handed to the line; -1 no answer
        int answerBytes = 0;
    };

    explicit SimInstrument(QObject *parent = nullptr);

    SimDevice &device() { return m_device; }
    const SimDevice &device() const { return m_device; }

    // Bytes from the host, in any pieces.
    void receive(const QByteArray &bytes);

    void setModel(const QByteArray &model) { m_device.setModel(model); }
    QByteArray model() const { return m_device.model(); }

    // Baud rate for pacing answers (10 bits per byte); 0 hands every answer over at once.
    void setBaudRate(int baud) { m_baud = qMax(0, baud); }
    int baudRate() const { return m_baud; }

    // How long the instrument stays deaf after switching itself off ("RO,W,"). Default 5000 ms.
    void setPowerOffSilence(int ms) { m_powerOffMs = qMax(0, ms); }
    int powerOffSilence() const { return m_powerOffMs; }
    bool isPoweredOff() const;

    // Arms a fault for the next `times` commands whose text starts with `code` ("AF", "AF,W"; empty
    // or "*" for any command); `times` < 0 keeps it armed for good.
    void injectFault(SimFault fault, const QByteArray &code = {}, int times = 1);
    void clearFaults() { m_faults.clear(); }
    // Disarms every rule of `fault` for `code`.
    void removeFaults(SimFault fault, const QByteArray &code);

    // Nobody on the converter: frames go unheard and nothing is answered (the line itself stays).
    void setAbsent(bool absent) { m_absent = absent; }
    bool isAbsent() const { return m_absent; }
    // The noise sent before answers by SimFault::Garbage.
    void setGarbage(const QByteArray &bytes) { m_garbage = bytes; }
    // Hands answers to the line `pieceBytes` at a time, one piece per event-loop turn; 0 switches off.
    void setSplitAnswers(int pieceBytes) { m_pieceBytes = qMax(0, pieceBytes); }

    // Unplugging: the endpoints close their side of the line; nothing is heard or sent until replug().
    void unplug();
    void replug();
    bool isPlugged() const { return m_plugged; }
    // Unplugs by itself shortly (200 ms) after the answer to the n-th command is on the line (0: never).
    void setUnplugAfter(int commands) { m_unplugAfter = qMax(0, commands); }

    // Frames ignored because of a bad checksum, address or layout.
    int ignoredFrames() const { return m_ignoredFrames; }
    // True while answer bytes wait for the line.
    bool isSending() const { return !m_out.isEmpty(); }

    QList<Exchange> exchanges() const { return m_exchanges; }
    void clearExchanges() { m_exchanges.clear(); }
    qint64 elapsedNs() const { return m_clock.nsecsElapsed(); }
    // Writes the exchange times as CSV (format in docs/simulator.md); false with `error` on failure.
    bool writeStats(const QString &path, QString *error = nullptr) const;

Q_SIGNALS:
    void bytesToHost(const QByteArray &bytes);
    // A command frame with a good checksum was heard (before faults are applied).
    void commandReceived(const QByteArray &text);
    // Any frame with a good checksum was heard: a command or an acknowledgement of a listing frame.
    void frameReceived(const QByteArray &text);
    void unplugged();
    void replugged();
    void poweredOff();

private:
    struct FaultRule
    {
        SimFault fault;
        QByteArray code;
        int times;
    };

    void handleFrame(const QByteArray &frame);
    void handleAcknowledgement(const QByteArray &text, int exchange);
    void handleCommand(const QByteArray &text, int exchange);
    bool takeFault(SimFault fault, const QByteArray &text);
    QByteArray spoil(QByteArray bytes, const QByteArray &text);
    void sendListingFrame(int exchange);
    void queue(const QByteArray &bytes, int exchange);
    void pump();
    void schedulePump(qint64 delayNs);

    SimDevice m_device;
    QElapsedTimer m_clock;
    QTimer m_pumpTimer;
    QByteArray m_rx;
    QByteArray m_out;
    struct Mark
    {
        qint64 endPos; // position in the whole output stream just past the answer's last byte
        int exchange;
    };
    QList<Mark> m_marks;
    qint64 m_queuedTotal = 0;
    qint64 m_handedTotal = 0;
    qint64 m_txStartNs = 0;
    qint64 m_handedSinceStart = 0;
    QList<Exchange> m_exchanges;
    QList<FaultRule> m_faults;
    QList<QByteArray> m_listing;
    int m_listingPos = -1;
    QByteArray m_garbage = QByteArray("\xFF\x00\x7Fzq\x80", 6);
    int m_baud = 0;
    int m_pieceBytes = 0;
    int m_powerOffMs = 5000;
    qint64 m_silentUntilNs = -1;
    bool m_plugged = true;
    bool m_absent = false;
    int m_unplugAfter = 0;
    int m_commands = 0;
    bool m_unplugWhenSent = false;
    int m_ignoredFrames = 0;
};
