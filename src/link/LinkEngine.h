#pragma once

#include "link/LinkAnswer.h"
#include "link/LinkStates.h"
#include "link/SerialLog.h"
#include "messages/MessageId.h"
#include "protocol/FrameReader.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <initializer_list>
#include <memory>
#include <utility>

class clsInstrument;
class SerialTransport;
class SocketTransport;
class Transport;
enum class CommEvent : int;

// The exchange engine of the link: owns the transports, cuts frames from what arrives, sends one
// command at a time with its repeats and time-outs, sends the next read ahead, keeps the serial log
// and hands every answer to the rule its code is registered with. The operation parts (reading,
// writing, dumps, calibration, maintenance) register their rules and drive exchanges through it.
//
// Lifecycle
//   construct      tick running (100 ms through TimeSource), link LinkDown, Status XchgReset,
//                  serial transport chosen, port closed, CommPort 4, Settings "9600,n,8,1".
//   configure      Retry, Timeout, SerialComm, CommPort/CommDevice, SocketEndpoint, Settings,
//                  RTS/DTR, Handshaking; or setTransport() for an injected transport.
//   PortOpen=true  the transport reports its lines (serial: Cts/Dsr after open; socket:
//                  LinkEstablished) and the link goes LinkUp.
//   LinkUp         each tick without a probe in flight sends "RC,R,"; a probe waits 11 ticks; after
//                  Retry probes the link falls back to LinkDown and AlarmMessage(5405) is raised.
//   resting        after an unanswered round the link rests ProbeRest ticks and, while the port is
//                  open and no operation waits, starts the next round (LinkUp) without raising
//                  AlarmMessage again, so an instrument that appears late is still found.
//   LinkConnected  the instrument named the supported model: OnConnect, then "AF,R," is read.
//                  Time-outs and repeats of the running exchange are active.
//   lines lost     LinkDown, Status XchgDone, LinkLost().
//
// Operations set a wait state (WaitRead/WaitWrite), send one frame with DataSend and waitWhile()
// that state; the exchange succeeded exactly when Status is then Done. Waits nest: the decoder
// itself runs the "AF,R," exchange while handling the model answer. Everything runs on the thread
// that owns the object; re-read any state after a call that can wait.
class LinkEngine : public QObject
{
    Q_OBJECT

public:
    explicit LinkEngine(QObject *parent = nullptr);
    ~LinkEngine() override;

    // --- Properties -------------------------------------------------------------------------

    // Answer time in seconds (kept as ticks of 100 ms). Beyond 3276 s: TqError(Overflow).
    qint16 Timeout() const;
    void setTimeout(qint16 seconds);
    // Most repeats of one exchange, and most connect probes.
    qint16 Retry() const { return m_retryLimit; }
    void setRetry(qint16 limit) { m_retryLimit = limit; }
    // A time-out ended the last raw block (see LinkDumps).
    bool BinaryRetry() const { return m_binaryRetry; }
    void setBinaryRetry(bool on) { m_binaryRetry = on; }
    // Abandons the running exchange when the next data arrive (or its time-outs run out), and ends
    // the pauses of the polling operations at once (CancelRequested).
    bool Cancel() const { return m_cancel; }
    void setCancel(bool on);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }

    // Port number of the active transport; the setter always addresses the serial transport.
    qint16 CommPort() const;
    void setCommPort(qint16 number);
    // Serial device name ("/dev/ttyUSB0", "/dev/pts/3", "COM7"); wins over CommPort when set.
    QString CommDevice() const;
    void setCommDevice(const QString &name);
    // "host:port" of the socket transport; empty when there is none.
    QString SocketEndpoint() const;
    void setSocketEndpoint(const QString &hostPort);
    // True forces the serial transport; False lets the socket transport be used when configured.
    bool SerialComm() const { return m_serialComm; }
    void setSerialComm(bool on) { m_serialComm = on; }

    // Open state of the active transport. Opening a serial port never throws: read PortOpen back,
    // and PortError() for the reason.
    bool PortOpen() const;
    void setPortOpen(bool open);
    // One line saying why the last open failed ("" when it did not).
    QString PortError() const { return m_portError; }

    bool DTREnable() const;
    void setDTREnable(bool on);
    bool RTSEnable() const;
    void setRTSEnable(bool on);
    // 0 none, 1 XON/XOFF, 2 RTS/CTS, 3 both.
    qint16 Handshaking() const;
    void setHandshaking(qint16 mode);
    // "baud,parity,data,stop", e.g. "921600,n,8,1". A malformed text: TqError(InvalidCall).
    QString Settings() const;
    void setSettings(const QString &text);

    // The settings model the answer rules fill. Null is ignored; until one is given the engine
    // uses a model of its own.
    clsInstrument *Instrument() const { return m_instrument; }
    void setInstrument(clsInstrument *model);

    // True exactly when the link status is LinkConnected.
    bool Connected() const { return m_linkStatus == LinkState::Connected; }
    LinkState LinkStatus() const { return m_linkStatus; }
    void setLinkStatus(LinkState status) { m_linkStatus = status; }

    bool TimerEnabled() const { return m_tick.isActive(); }
    void setTimerEnabled(bool on);

    // Exchange state; the setter emits StatusChanged on a real change.
    ExchangeState Status() const { return m_status; }
    void setStatus(ExchangeState status);

    // The last frame cut from the received characters (from its STX to its terminator).
    QString CurrentFrame() const { return m_currentFrame; }
    // The last complete frame handed to the transport.
    QString LastSentFrame() const { return m_lastSent; }

    // Ticks to rest between two rounds of unanswered connect probes; 0 gives up after one round.
    qint32 ProbeRest() const { return m_probeRest; }
    void setProbeRest(qint32 ticks) { m_probeRest = qMax(0, ticks); }
    // Ticks one connect probe waits for its answer before the next goes out (default 10).
    qint32 ProbeWait() const { return m_probeWait; }
    void setProbeWait(qint32 ticks) { m_probeWait = qMax(1, ticks); }

    // --- Transports ---------------------------------------------------------------------------

    // Uses `transport` (a simulated instrument, a test double) in place of the built-in ones until
    // it is replaced or reset with nullptr. The engine takes ownership. A new transport ends the
    // demo marking of the serial log: the demo says so again with setDemo().
    void setTransport(std::unique_ptr<Transport> transport);
    // The line leads to the demo's simulated instrument: every serial log line is marked so.
    void setDemo(bool demo) { m_log.setDemo(demo); }
    bool isDemo() const { return m_log.isDemo(); }
    // The transport every access goes to, chosen again at each call: the injected one; else the
    // socket transport when SerialComm is False and an endpoint is configured; else serial.
    Transport *activeTransport() const;
    // For a switched-off instrument: closes every transport, pauses `ms` (the instrument is deaf
    // meanwhile), sets LinkDown and Reset, and reopens the socket transport unless SerialComm is set.
    void restartLine(int ms);

    // --- Serial log ---------------------------------------------------------------------------

    QString LogDirectory() const { return m_log.directory(); }
    void setLogDirectory(const QString &directory) { m_log.setDirectory(directory); }
    // Logs to this file instead of SerialLog.log in the log directory (empty: back to that).
    void setLogFile(const QString &path) { m_log.setFile(path); }
    QString LogFile() const { return m_log.filePath(); }
    // Appends one time-stamped line to the serial log; a log that cannot be written is skipped.
    void AddLog(const QString &text);
    // The local date and time as the log lines show them.
    static QString generalDate();

    // --- Exchanges ----------------------------------------------------------------------------

    // Sends one complete frame on the active transport: empties the receive buffer, remembers the
    // frame for repeats, reloads the time-out; InitFlag clears the retry counter. A frame the
    // transport does not take (port closed or gone) sets Status to Failed.
    void DataSend(const QString &Datas, bool InitFlag);
    // The exchange just sent is not repeated: its first time-out or rejected answer ends it.
    void noRepeats() { m_retryCount = m_retryLimit; }
    // Tick counter 0, Status Idle; the link status stays. Returns 0.
    qint16 DisConnect();
    // Restarts the tick counter (the host's own timing of an operation starts now).
    void resetTickCount() { m_tickCount = 0; }

    // Runs a nested event loop until Status leaves `state`; returns at once when it is not in it.
    void waitWhile(ExchangeState state);
    // The same, ended early by Cancel.
    void waitWhileNotCanceled(ExchangeState state);
    // Sets `waitState`, sends `text` as a frame and waits; true when the exchange ended Done.
    bool exchange(const QString &text, ExchangeState waitState);
    // The same, ended at once by Cancel (Status then Canceled; a late answer is dropped).
    bool cancellableExchange(const QString &text, ExchangeState waitState);
    // Waits `ms` in an event loop; a cancellable pause ends at Cancel and then returns false.
    bool pause(int ms, bool cancellable) const;

    // Why the last exchange did not end Done: the frame could not be sent or the line was lost
    // while waiting, no answer came, the instrument refused (NAK), or it answered something that
    // did not confirm the command. None after a Done exchange.
    enum class Failure { None, PortClosed, LineLost, NoAnswer, Refused, Unconfirmed };
    Failure LastFailure() const;
    // The same in a few words for a message line ("the instrument did not answer").
    static QString FailureText(Failure failure);
    // The lines went while the last exchange waited (its wait then ends Done, confirming nothing).
    bool LineLost() const { return m_lineLost; }

    // --- Presence polls (LinkEnginePoll.cpp) ---------------------------------------------------
    // A poll is one command sent while the link is connected and nothing else runs, to learn
    // whether the instrument is still there. Its answer goes to `done`, never to the answer rules,
    // so it changes no model; `done` gets nullptr when nothing answered within `waitTicks`. A
    // command sent while a poll is in flight waits for the poll to end first (DataSend), so an
    // operation never takes the poll's answer for its own.

    // True when a poll may go out now: connected, no exchange, wait or pause in progress.
    bool canPoll() const;
    bool pollInFlight() const { return m_poll.inFlight; }
    using PollDone = std::function<void(const LinkAnswer *)>;
    // False (nothing sent) unless canPoll(); a frame the transport did not take ends as unanswered.
    bool startPoll(const QString &text, int waitTicks, PollDone done);
    // The presence watch found nobody on the line: the link goes down (LinkLost) and probing
    // starts again at the next tick.
    void instrumentGone();

    // --- Sending ahead ------------------------------------------------------------------------
    // A read list (or a dump) sends its next command as soon as the current answer is whole and
    // sound, before decoding it, so the instrument works while the answer is stored. Only one
    // command is ever on the line: a rejected answer is repeated after the answer to the command
    // sent ahead.

    // The command that goes out as soon as the exchange in progress has its answer ("": none).
    // Built now, so nothing is left to do then but write it.
    void armAhead(const QString &text);
    // Forgets the command armed or sent ahead (the read or dump is over).
    void disarmAhead() { m_ahead = {}; }
    bool aheadSent() const { return m_ahead.sent; }
    // Sends the armed command now unless it went already or Cancel is set (a raw block arrived
    // whole).
    void sendAheadNow();

    // --- Received data ------------------------------------------------------------------------

    // Drops what the frame reader holds.
    void clearReader() { m_reader.clear(); }
    // Raw bytes: `intercepts` sees every arrival first and may take it (true: nothing else is done
    // with it); `store` gets the bytes that arrive while Status is Binary.
    struct BinaryHooks
    {
        std::function<bool(const QByteArray &)> intercepts;
        std::function<void(const QByteArray &)> store;
    };
    void setBinaryHooks(BinaryHooks hooks) { m_binary = std::move(hooks); }

    // --- Answer rules -------------------------------------------------------------------------
    // Every received frame passes through decode(), which picks the rule of its answer code. A
    // rule checks the fields, stores them in the settings model and says whether the answer is
    // accepted; a rejected answer is repeated.

    using AnswerRule = std::function<bool(const LinkAnswer &)>;
    // What a refusal (NAK) of a read means: no value (rejected, repeated), a final answer that
    // leaves the value unread (an instrument without the feature), or the rule decides.
    enum class Refusal { Rejects, LeavesUnread, ForRule };
    void addRule(const QString &code, AnswerRule rule, Refusal refusal = Refusal::Rejects);
    template <class Part>
    void addRules(Part *part,
                  std::initializer_list<std::pair<const char *, bool (Part::*)(const LinkAnswer &)>> rules)
    {
        for (const auto &entry : rules) {
            const auto rule = entry.second;
            addRule(QLatin1String(entry.first),
                    [part, rule](const LinkAnswer &a) { return (part->*rule)(a); });
        }
    }
    // Commands whose answer confirms them with ACK in the status character.
    void addAckRules(std::initializer_list<const char *> codes);
    // Commands any answer but a refusal confirms.
    void addAcceptRules(std::initializer_list<const char *> codes);
    // Decodes one frame and applies its rule; true when the answer is accepted.
    bool decode(const QString &frame);
    // Logs a refusal; false (for rules that reject it).
    bool refused(const LinkAnswer &a);

Q_SIGNALS:
    void OnConnect(const QString &MessageString);
    void ConnectRetry(qint16 RetryCount);
    void InterMessage(const QString &MessageString);
    void AlarmMessage(const QString &MessageString);
    void LinkLost();
    void IrDAError(qint16 ErrorNumber);
    void StsTransmit();
    void StsIdle();
    void StatusChanged(ExchangeState status);
    // Cancel was set: pauses of the polling operations end at once.
    void CancelRequested();
    // The 100 ms tick has run.
    void ticked();

private:
    struct Rule
    {
        AnswerRule apply;
        Refusal refusal = Refusal::Rejects;
    };

    // Transport events, received data, frame cutting and repeats (LinkEngineReceive.cpp); sending,
    // the frame log lines and waits (LinkEngine.cpp).
    void attachTransport(Transport *transport);
    void onTransportEvent(Transport *transport, CommEvent code);
    void onLineEvent(Transport *transport, CommEvent code);
    void onSocketEvent(Transport *transport, CommEvent code);
    void receiveData(Transport *transport);
    void lineError(Msg message, ExchangeState newStatus);
    bool exchangeInFlight() const;
    void queueCutting();
    void watchNestedLoops();
    void cutFrames();
    // The log line of a frame sent (5552) or received (5549), built straight in Latin-1.
    void logFrame(Msg message, QStringView frame);
    void brokenAnswer();
    void answerRejected();
    bool sendAhead(const QString &answer, bool clearReader);
    bool answerOfCommandAheadEarly() const;
    bool transmit(const QString &frame);
    bool transmitBytes(const QByteArray &bytes, bool clearReader = true);
    static bool isUnrepeatedWrite(const QString &frame);
    void waitFor(ExchangeState state, bool cancellable);
    void endWaits(bool canceled);

    // The tick (LinkEngineReceive.cpp).
    void onTick();
    void probeTick();
    void restTick();
    void timeoutTick();
    void pollTransport();

    // The connect check (LinkDecoder.cpp).
    bool answerRC_R(const LinkAnswer &a);
    // Splits a frame into code, status and fields; false when it is too short, broken or has too
    // many fields (LinkDecoder.cpp).
    bool parseAnswer(const QString &frame, LinkAnswer *a);

    // Presence polls (LinkEnginePoll.cpp).
    void pollTick();
    void endPoll(const LinkAnswer *answer);
    void finishPollFirst();

    // Transports.
    SerialTransport *m_serial = nullptr;
    SocketTransport *m_socket = nullptr;
    std::unique_ptr<Transport> m_injected;
    QString m_portError;
    // Port properties as seen while a transport without them is active.
    QString m_otherSettings = QStringLiteral("9600,n,8,1");
    qint16 m_otherHandshaking = 0;
    bool m_otherRts = false;
    bool m_otherDtr = false;

    // Properties.
    bool m_serialComm = false;
    bool m_enabled = true;
    qint16 m_retryLimit = 0;
    qint16 m_timeoutTicks = 0;
    bool m_binaryRetry = false;
    bool m_cancel = false;
    std::unique_ptr<clsInstrument> m_ownModel;
    clsInstrument *m_instrument = nullptr;

    // Exchange state.
    QTimer m_tick;
    ExchangeState m_status = ExchangeState::Reset;
    LinkState m_linkStatus = LinkState::Down;
    qint16 m_retryCount = 0;
    qint16 m_timeoutCountdown = 0;
    qint16 m_irdaPoll = 5;
    qint32 m_tickCount = 0;
    qint16 m_lineErrors = 0;
    QString m_lastSent;
    FrameReader m_reader; // received text not yet cut into answers
    QString m_currentFrame;
    bool m_cutQueued = false;  // a cut is posted to the event loop
    bool m_cutPending = false; // received text waits to be cut
    // The waits in progress, innermost first (each lives on the stack of its waitFor).
    struct Wait
    {
        ExchangeState state;
        bool cancellable;
        bool over;
        Wait *outer;
    };
    Wait *m_wait = nullptr;
    // Connect probing between rounds: ticks left to rest (0: not resting), whether this spell of
    // unanswered rounds was reported (AlarmMessage once), and the rest between rounds (3 s).
    qint32 m_restTicks = 0;
    bool m_noResponseReported = false;
    qint32 m_probeRest = 30;
    qint32 m_probeWait = 10;
    // Pauses in progress (pause() is an event loop: no poll may start inside one).
    mutable int m_pauses = 0;
    struct Poll
    {
        bool inFlight = false;
        int ticksLeft = 0;
        PollDone done;
    };
    Poll m_poll;
    // What ended the last exchange other than an answer: the send failed, the line went.
    bool m_sendFailed = false;
    bool m_lineLost = false;
    // The command sent ahead (see armAhead).
    struct Ahead
    {
        QString frame;          // the next command's frame ("": none)
        QByteArray bytes;       // the same as wire bytes, built while the answer is awaited
        bool sent = false;      // on the line: the next DataSend of this frame only takes it over
        bool written = false;   // the write of the frame sent ahead succeeded
        bool owed = false;      // the answer before it was rejected: its own answer is awaited first
        bool logged = false;    // its "W" log line is written (a read logs it behind the answer)
        bool beforeCut = false; // sent as the answer came in whole; the next answer cut is that one
    };
    Ahead m_ahead;
    BinaryHooks m_binary;
    QHash<QString, Rule> m_rules;

    SerialLog m_log;
    QByteArray m_logLine; // the frame line being built (logFrame)
};
