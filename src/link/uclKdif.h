#pragma once

#include "link/LinkStates.h"
#include "link/SerialLog.h"
#include "messages/MessageId.h"
#include "protocol/FrameReader.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <memory>

class clsInstrument;
class QSaveFile;
class SerialTransport;
class SocketTransport;
class Transport;
enum class CommEvent : int;

// The link to the instrument: owns the transports, frames and exchanges commands one at a time,
// decodes answers into the settings model and offers the instrument operations.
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
// Operations set a wait state (XchgWaitRead/XchgWaitWrite), send one frame with DataSend and
// waitWhile() that state; the exchange succeeded exactly when Status is then XchgDone. Waits nest:
// the decoder itself runs the "AF,R," exchange while handling the model answer. Everything runs on
// the thread that owns the object; re-read any state after a call that can wait.
class uclKdif : public QObject
{
    Q_OBJECT

public:
    // Link status and exchange states under the names the forms and tools use.
    static constexpr LinkState LinkDown = LinkState::Down;
    static constexpr LinkState LinkUp = LinkState::Up;
    static constexpr LinkState LinkConnected = LinkState::Connected;

    static constexpr ExchangeState XchgReset = ExchangeState::Reset;
    static constexpr ExchangeState XchgIdle = ExchangeState::Idle;
    static constexpr ExchangeState XchgListing = ExchangeState::Listing;
    static constexpr ExchangeState XchgWaitRead = ExchangeState::WaitRead;
    static constexpr ExchangeState XchgWaitWrite = ExchangeState::WaitWrite;
    static constexpr ExchangeState XchgDone = ExchangeState::Done;
    static constexpr ExchangeState XchgFailed = ExchangeState::Failed;
    static constexpr ExchangeState XchgCanceled = ExchangeState::Canceled;
    static constexpr ExchangeState XchgBinary = ExchangeState::Binary;

    explicit uclKdif(QObject *parent = nullptr);
    ~uclKdif() override;

    // --- Properties -------------------------------------------------------------------------

    // Answer time in seconds (kept as ticks of 100 ms). Beyond 3276 s: TqError(Overflow).
    qint16 Timeout() const;
    void setTimeout(qint16 seconds);
    // Most repeats of one exchange, and most connect probes.
    qint16 Retry() const { return m_retryLimit; }
    void setRetry(qint16 limit) { m_retryLimit = limit; }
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

    // Factory calibration values, index 0..4; other indexes: TqError(SubscriptOutOfRange).
    qint32 FactCal(qint16 index) const;
    void setFactCal(qint16 index, qint32 value);

    // The settings model the decoder fills. Null is ignored; until one is given the link uses a
    // model of its own.
    clsInstrument *Instrument() const { return m_instrument; }
    void setInstrument(clsInstrument *model);

    QString BinDumpPath() const { return m_binDumpPath; }
    void setBinDumpPath(const QString &path) { m_binDumpPath = path; }

    // True exactly when the link status is LinkConnected.
    bool Connected() const { return m_linkStatus == LinkConnected; }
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

    // --- Transports ---------------------------------------------------------------------------

    // Uses `transport` (a simulated instrument, a test double) in place of the built-in ones until
    // it is replaced or reset with nullptr. The link takes ownership.
    void setTransport(std::unique_ptr<Transport> transport);
    // The transport every access goes to, chosen again at each call: the injected one; else the
    // socket transport when SerialComm is False and an endpoint is configured; else serial.
    Transport *activeTransport() const;

    // --- Serial log ---------------------------------------------------------------------------

    QString LogDirectory() const { return m_log.directory(); }
    void setLogDirectory(const QString &directory) { m_log.setDirectory(directory); }
    // Logs to this file instead of SerialLog.log in the log directory (empty: back to that).
    void setLogFile(const QString &path) { m_log.setFile(path); }
    QString LogFile() const { return m_log.filePath(); }
    // Appends one time-stamped line to the serial log; a log that cannot be written is skipped.
    void AddLog(const QString &text);

    // --- Operations ---------------------------------------------------------------------------

    // Sends one complete frame on the active transport: empties the receive buffer, remembers the
    // frame for repeats, reloads the time-out; InitFlag clears the retry counter. A frame the
    // transport does not take (port closed or gone) sets Status to XchgFailed.
    void DataSend(const QString &Datas, bool InitFlag);
    // Tick counter 0, Status XchgIdle; the link status stays. Returns 0.
    qint16 DisConnect();

    // Checks the model with "RC,R,"; with the supported model stores `dat` ("1" on, "0" off) as
    // AlarmOnOff and sends "AF,W,"+dat. A wrong model sends nothing more and puts the link back to
    // LinkUp so probing starts again. True only when the instrument echoed the write; a write it
    // did not confirm restores the model's previous AlarmOnOff (its change flag stays raised).
    // False also for a wrong model and when `dat` is not a number (nothing is sent then).
    bool AlarmFunctionOnOff(const QString &dat);
    // "AF,R,": reads the alarm function state back into the model and reports it (InterMessage
    // "ON"/"OFF"). True when the instrument answered.
    bool ReadAlarmFunction();

    // Why the last exchange did not end Done: the frame could not be sent or the line was lost
    // while waiting, no answer came, the instrument refused (NAK), or it answered something that
    // did not confirm the command. None after a Done exchange.
    enum class Failure { None, PortClosed, LineLost, NoAnswer, Refused, Unconfirmed };
    Failure LastFailure() const;
    // The same in a few words for a message line ("the instrument did not answer").
    static QString FailureText(Failure failure);

    // Ticks to rest between two rounds of unanswered connect probes; 0 gives up after one round.
    qint32 ProbeRest() const { return m_probeRest; }
    void setProbeRest(qint32 ticks) { m_probeRest = qMax(0, ticks); }

    // Runs a nested event loop until Status leaves `state`; returns at once when it is not in it.
    void waitWhile(ExchangeState state);

    // --- Reading the instrument (uclKdifRead.cpp) ------------------------------------------------
    // Each read takes the model to fill and makes it the decoder's model (GetGasInfo only for its
    // own exchange). A null model returns false without sending anything. While a read waits, a
    // non-empty MessageString of the model is relayed (InstMessage, InterMessage for
    // GetLatestHistory) and emptied. A read stops at the first command that is not answered and
    // accepted within the engine's repeats; what was stored before stays in the model.

    static constexpr int ReadListSlots = 323;
    // The request texts of a full read by slot (0..322); empty slots are skipped. Built once.
    static const QStringList &ReadList();
    // "AS,R,", "AW,R,", "SJ,R,": a refusal (NAK) or no answer leaves the value unread and the read
    // goes on; every other command of the list must be answered.
    static bool IsOptionalRead(const QString &text);
    // ClearDatas, then every command of the read list in slot order. True when all were accepted
    // (or, for the optional ones, refused or unanswered).
    bool GetInstrument(clsInstrument *model);
    // Slots 0..4 only ("VP", "XZ", "XS,R,****", "IN", "HN"); the model is not cleared.
    bool GetRomNo(clsInstrument *model);
    // The given read commands in order, into `model` (not cleared), which stays the link's model;
    // stops at the first one not accepted (ReadFailCommand). Used to read written values back.
    bool ReadCommands(clsInstrument *model, const QStringList &texts);
    // "SO,R,": the latest calibration of each channel. On failure Status goes to XchgIdle.
    bool GetLatestHistory(clsInstrument *model);
    // "GJ,R," into `model`; the link's own model is put back afterwards. On failure Status goes to
    // XchgIdle and every channel of `model` gets the no-sensor record.
    bool GetGasInfo(clsInstrument *model);
    // The request text at which the last GetInstrument / GetRomNo stopped; "" after a full read.
    QString ReadFailCommand() const { return m_readFailCommand; }
    // The last "XC,C", "XY,C" or "UX,C" answer said the action is complete (status character ACK).
    bool ActionComplete() const { return m_actionComplete; }

    // --- Writing, maintenance, dumps and calibration --------------------------------------------
    // Each blocks its caller in event loops until its exchanges are over and returns true on
    // success. Done means Status XchgDone after the exchange.

    // Writes every group of `Instrument` whose change flag is set, in the fixed write order, and
    // clears each flag once the instrument confirmed it; "DW,W," ends a run that wrote anything.
    // Stops at the first failed write, so the flags of that step and of all later ones stay set.
    // True when something was written and every write succeeded; false on a failure, for a null
    // model, and when no flag was set (nothing is sent then). `Instrument` becomes the link's model.
    // Level writes ("A1", "A2", "AS", "AW") succeed only on an exact echo within three passes; "AS"
    // and "AW" are not sent (the run fails) unless every channel's value was read or set.
    bool SetInstrument(clsInstrument *Instrument);
    // The request texts SetInstrument would send for `model` if the instrument confirmed every one;
    // nothing is sent and `model` is not changed.
    static QStringList WritePlan(const clsInstrument &model);

    // "BP,W,"+Values ("10" low, "01" high, "00" off). The Boolean form sends "1" / "0".
    bool SetPump(const QString &Values);
    bool SetPump(const char *Values) { return SetPump(QString::fromLatin1(Values)); }
    bool SetPump(bool on);
    // "HC,W,YYMMDDhhnnss"; the echo must equal the sent frame.
    bool SetDateTime(const QDateTime &vData);
    // "XH,E,".
    bool SetCheckData();
    // "XC,W," / "XY,W," / "UX,W,", then the matching "C" query every 5 s until the instrument
    // reports the action finished. No count limit: a failed exchange or Cancel ends the polling
    // with false.
    bool BodyDataClear();
    bool PowerDataClear();
    bool DefaultInstrument();
    // "RO,W,", then closes the ports, pauses 5 s (the instrument is deaf meanwhile), sets LinkDown
    // and XchgReset, and reopens the socket transport unless SerialComm is set. Always true.
    bool BodyPowerOff();
    // Sends one complete command text (a read when it holds ",R,", else a write).
    bool sendCompensation(const QString &cmd);

    // Reads flash blocks sb..eb (0..1023, 512 bytes each, raw) into the image at `FilePath`, at
    // offset block × 512. A missing image is created filled with 0xFF; a full dump (0..1023)
    // builds a fresh image beside the old one and replaces it only when every block arrived; a
    // partial dump updates the existing image in place. The image stays open for the whole dump.
    // A block that times out or arrives garbled (more bytes than a block) is asked for again, up
    // to Retry times; when it still fails the dump stops, and BinaryRetry tells that a time-out
    // ended it. A target that is no regular file is refused (DumpError). On failure emits Beep().
    bool GetBinDump(const QString &FilePath, int sb, int eb);
    // Reads the "EF,R," memory listing into the text listing `FileNames`. The file is replaced only
    // by a listing the instrument ended itself; a failed, refused or cancelled listing (or a lost
    // line) leaves an earlier file as it was.
    bool GetRomDump2(const QString &FileNames);
    // Why the last dump could not use its file ("" when the file was not the problem): a target
    // that is no regular file, a missing or read-only folder, a write error.
    QString DumpError() const { return m_dumpError; }

    // "SZ,W,"+GasFlag (five "0"/"1"), then "SZ,C," once a second until the five status characters
    // arrive. No count limit: a failed exchange or Cancel ends it with false.
    bool ZeroCal(const QString &GasFlag);
    // True when the last zero (span) status has five characters and that of channel Index is "0".
    bool ZeroStatus(int Index) const;
    QString ZeroStatusText() const { return m_zeroStatus; }
    // "S2,W,"+GasFlag; the five status characters arrive with the answer.
    bool SpanCal(const QString &GasFlag);
    bool SpanStatus(int Index) const;
    QString SpanStatusText() const { return m_spanStatus; }
    // "SN,W,"+O2denst; true when Done and the instrument took the value.
    bool zCal(const QString &O2denst);
    // "DW,W,".
    bool Dw();
    // "LP,W,"+HcMode of `iObj` (checked against that model).
    bool Lp(clsInstrument *iObj);
    // "LP,R," into `iObj`, which stays the link's model.
    bool LpR(clsInstrument *iObj);
    // "SA,R," into AutoCalib(0..4) of `iObj`; the link's own model is put back afterwards. On
    // failure the five values become -101 and Status XchgIdle.
    bool GetAutoCalDensty(clsInstrument *iObj);
    // Live readings: "DN,R," once a second (tmrDenst) while true; each answer raises Densty. A
    // reading that is refused (NAK) or not answered within the second raises DenstyMissing and then
    // Densty with every channel at -101; a channel missing from an answer is -101 as well.
    // Switching off waits for a reading still in flight.
    bool RunDensty() const { return m_densTimer.isActive(); }
    void setRunDensty(bool on);
    // Write-only and ignored; kept for hosts that set it.
    void setSystemBlock(bool) { }

Q_SIGNALS:
    void OnConnect(const QString &MessageString);
    void Densty(float Value1, float Value2, float Value3, float Value4, float Value5);
    // A live reading did not arrive; `reason` says why in a few words.
    void DenstyMissing(const QString &reason);
    void ConnectRetry(qint16 RetryCount);
    void InstMessage(const QString &MessageString);
    void InterMessage(const QString &MessageString);
    void InterMessage2(const QString &MessageString);
    void AlarmMessage(const QString &MessageString);
    void DumpMessage(const QString &MessageString);
    void LinkLost();
    void IrDAError(qint16 ErrorNumber);
    void StsTransmit();
    void StsIdle();
    void StatusChanged(ExchangeState status);
    // Cancel was set: pauses of the polling operations end at once.
    void CancelRequested();
    // A memory dump failed; a host with widgets sounds the system beep (QApplication::beep()).
    void Beep();

private:
    // One decoded answer as the rules see it.
    struct Answer
    {
        QString frame;  // STX … terminator
        QChar status;   // first character after the code: ACK, NAK, SUB …
        QString code;   // code and access letter, e.g. "AF,R"
        QString fields; // field text after "AF,R,", CRs turned into ","
        QStringList tokens;
        QString field(qsizetype i) const { return i < tokens.size() ? tokens.at(i) : QString(); }
    };
    using AnswerRule = bool (uclKdif::*)(const Answer &);

    // Engine (uclKdifEngine.cpp).
    void attachTransport(Transport *transport);
    void onTransportEvent(Transport *transport, CommEvent code);
    void onLineEvent(Transport *transport, CommEvent code);
    void onSocketEvent(Transport *transport, CommEvent code);
    void receiveData(Transport *transport);
    void storeDumpBytes(const QByteArray &bytes);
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
    bool writePendingBlock();
    bool answerOfCommandAheadEarly() const;
    bool transmit(const QString &frame);
    bool transmitBytes(const QByteArray &bytes, bool clearReader = true);
    void onTick();
    void probeTick();
    void restTick();
    void timeoutTick();
    void pollTransport();
    static bool isUnrepeatedWrite(const QString &frame);
    static QString generalDate();

    // Answer decoder (uclKdifDecoder.cpp): one rule per answer code.
    bool decode(const QString &frame);
    friend class AnswerDecoderFuzz; // fuzz/fuzz_answer.cpp feeds decode() directly
    static const QHash<QString, AnswerRule> &answerRules();
    static bool readsRefusal(const QString &code);
    bool refused(const Answer &a);
    bool answerRC_R(const Answer &a);
    bool answerAF_R(const Answer &a);
    bool answerAF_W(const Answer &a);
    void reportAlarmFunction();

    // Read operations (uclKdifRead.cpp) and the rules of read answers (uclKdifReadRules.cpp).
    bool readSlots(clsInstrument *model, int slotCount, bool clearFirst);
    using Relay = void (uclKdif::*)(const QString &);
    bool readOne(clsInstrument *model, const QString &text, Relay relay, const QString &next = {});
    void waitRelaying(clsInstrument *model, Relay relay);
    void relayMessage(clsInstrument *model, Relay relay);
    // The read whose progress texts the tick relays (none outside a read).
    struct RelayTarget
    {
        clsInstrument *model = nullptr;
        Relay relay = nullptr;
    };
    RelayTarget m_relay;
    bool formatError();
    bool responseError();
    bool answerScalar_R(const Answer &a);
    bool answerXS_R(const Answer &a);
    bool answerHC_R(const Answer &a);
    bool answerGJ_R(const Answer &a);
    bool answerLevels_R(const Answer &a);
    bool answerHA_R(const Answer &a);
    bool answerLS_R(const Answer &a);
    bool answerLI_R(const Answer &a);
    bool answerCalib_R(const Answer &a);
    bool answerCN_R(const Answer &a);
    bool answerSO_R(const Answer &a);
    bool answerDN_R(const Answer &a);
    bool answerBU_R(const Answer &a);
    bool answerWB_R(const Answer &a);
    bool answerUJ_R(const Answer &a);
    bool answerChannelFlags_R(const Answer &a);
    bool answerFourFields_R(const Answer &a);
    bool answerStatus_C(const Answer &a);
    bool answerAck(const Answer &a);
    bool answerAlways(const Answer &a);

    // Writing, maintenance, dumps and calibration: helpers (uclKdifWrite.cpp, uclKdifMaintenance.cpp,
    // uclKdifDumps.cpp, uclKdifCalibration.cpp) and answer rules (uclKdifWriteRules.cpp).
    bool exchange(const QString &text, ExchangeState waitState);
    bool pause(int ms, bool cancellable) const;
    void waitWhileNotCanceled(ExchangeState state);
    void waitFor(ExchangeState state, bool cancellable);
    void endWaits(bool canceled);
    bool clearWithPolling(const QString &code, ExchangeState checkWaitState);
    bool dumpBlocks(int sb, int eb);
    bool dumpBlock(int block, int next);
    void armAhead(const QString &text);
    void drainLine();
    void addListingLine(qint32 address, const QString &hex);
    void printListingBlock();
    void writeListing(const QString &line);
    void densityTick();
    void readingMissing(const QString &reason);
    bool answerTextEcho_W(const Answer &a);
    bool answerDecEcho_W(const Answer &a);
    bool answerHexEcho_W(const Answer &a);
    bool answerFlagEcho_W(const Answer &a);
    bool answerLevels_W(const Answer &a);
    bool answerCalib_W(const Answer &a);
    bool echoesSentFields(const QStringList &echoed) const;
    bool answerHC_W(const Answer &a);
    bool answerUJ_W(const Answer &a);
    bool answerUZ_W(const Answer &a);
    bool answerSZ_C(const Answer &a);
    bool answerSpan_W(const Answer &a);
    bool answerSN_W(const Answer &a);
    bool answerSA_R(const Answer &a);
    bool answerListing_R(const Answer &a);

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
    std::array<qint32, 5> m_factCal{};
    QString m_binDumpPath;
    std::unique_ptr<clsInstrument> m_ownModel;
    clsInstrument *m_instrument = nullptr;

    // Engine state.
    QTimer m_tick;
    ExchangeState m_status = XchgReset;
    LinkState m_linkStatus = LinkDown;
    qint16 m_retryCount = 0;
    qint16 m_timeoutCountdown = 0;
    qint16 m_irdaPoll = 5;
    qint32 m_tickCount = 0;
    qint16 m_lineErrors = 0;
    bool m_result = false;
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
    // What ended the last exchange other than an answer: the send failed, the line went.
    bool m_sendFailed = false;
    bool m_lineLost = false;
    // Read operations.
    QString m_readFailCommand;
    // A read list sends its next command as soon as the current answer is whole and sound, before
    // decoding it, so the instrument works while the answer is stored. Only one command is ever
    // on the line: a rejected answer is repeated after the answer to the command sent ahead.
    struct ReadAhead
    {
        QString frame;          // the next read's command frame ("": none)
        QByteArray bytes;       // the same as wire bytes, built while the answer is awaited
        bool sent = false;      // on the line: the next DataSend of this frame only takes it over
        bool written = false;   // the write of the frame sent ahead succeeded
        bool owed = false;      // the answer before it was rejected: its own answer is awaited first
        bool logged = false;    // its "W" log line is written (a read logs it behind the answer)
        bool beforeCut = false; // sent as the answer came in whole; the next answer cut is that one
    };
    ReadAhead m_ahead;
    bool m_actionComplete = false;
    // Binary dump block being received.
    qint32 m_dumpPosition = 0;
    qint32 m_dumpExpected = 512;
    qint32 m_dumpReceived = 0;
    bool m_dumpGarbled = false;        // the block brought more bytes than a block holds
    bool m_dumpDraining = false;       // bytes are dropped while a bad block's rest passes
    std::unique_ptr<QFile> m_dumpFile; // the image, open while GetBinDump runs
    QByteArray m_dumpBlock;            // the block being received, kept whole when complete
    QByteArray m_dumpEarly;            // bytes of the block sent ahead that came before the dump took it over
    // The last complete block: written to the image once the next block's command went out, so
    // the file never delays the instrument.
    QByteArray m_dumpPending;
    qint32 m_dumpPendingPosition = -1; // -1: nothing pending
    QString m_dumpError;

    SerialLog m_log;
    QByteArray m_logLine; // the frame line being built (logFrame)

    // Writing, maintenance, dumps and calibration.
    QString m_zeroStatus; // "SZ,C" result: five characters, "0" = channel calibrated
    QString m_spanStatus; // "S1,W"/"S2,W" result, the same form
    QString m_zResult;    // "SN,W" result: empty when the instrument refused the value
    std::array<qint32, 16> m_listAddress{};
    std::array<QString, 16> m_listText;
    int m_listCount = 0;
    QSaveFile *m_listingFile = nullptr; // open only during GetRomDump2
    bool m_listingEnded = false;        // the instrument sent the listing's last frame
    QTimer m_densTimer;
};
