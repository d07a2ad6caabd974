/*
 * Declares the one object that hosts use to drive the instrument link. Nearly every member is an
 * inline one-line forward to the exchange engine or to one of five operation parts, so this class
 * adds only names, a few overloads and the signals hosts connect to. An operation call reaches its
 * part, and the part runs its exchange through the shared engine. The result is then read back
 * through the forwarding getters here: exchange status, link status, last frame and last failure.
 * The members are values, not pointers, so their declaration order fixes both construction and
 * destruction order.
 */
#pragma once

#include "link/LinkCalibration.h"
#include "link/LinkDumps.h"
#include "link/LinkEngine.h"
#include "link/LinkMaintenance.h"
#include "link/LinkReading.h"
#include "link/LinkStates.h"
#include "link/LinkWriting.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// These are used here only through raw pointers and through a unique_ptr taken by value in an
// out-of-line function, so forward declarations are enough.
class clsInstrument;
class Transport;

// The link to the instrument as the windows, the command line and the tools use it: one object
// with the properties, operations and signals of the link. It holds the exchange engine
// (LinkEngine: transports, framing, sending, waits, sending ahead, serial log, answer dispatch)
// and one part per operation family, each with its own state and answer rules: reading
// (LinkReading), writing (LinkWriting), memory dumps (LinkDumps), calibration (LinkCalibration)
// and maintenance (LinkMaintenance). Everything here hands over to those; their headers describe
// the behaviour.
class uclKdif : public QObject
{
    Q_OBJECT

public:
    // Link status and exchange states under the names the forms and tools use.
    static constexpr LinkState LinkDown = LinkState::Down;
    // These are the same enumerators as LinkState, not copies with their own values, so
    // LinkStatus() compares equal to them directly.
    static constexpr LinkState LinkUp = LinkState::Up;
    static constexpr LinkState LinkConnected = LinkState::Connected;

    // These alias ExchangeState so that Status(), StatusChanged and waitWhile can be used with the
    // short names. Each one is the same enumerator as in LinkState.h.
    static constexpr ExchangeState XchgReset = ExchangeState::Reset;
    static constexpr ExchangeState XchgIdle = ExchangeState::Idle;
    static constexpr ExchangeState XchgListing = ExchangeState::Listing;
    static constexpr ExchangeState XchgWaitRead = ExchangeState::WaitRead;
    static constexpr ExchangeState XchgWaitWrite = ExchangeState::WaitWrite;
    static constexpr ExchangeState XchgDone = ExchangeState::Done;
    static constexpr ExchangeState XchgFailed = ExchangeState::Failed;
    static constexpr ExchangeState XchgCanceled = ExchangeState::Canceled;
    static constexpr ExchangeState XchgBinary = ExchangeState::Binary;

    // The parent follows the usual QObject ownership rule: when the parent is destroyed, it
    // deletes this link.
    explicit uclKdif(QObject *parent = nullptr);
    // This overrides QObject's virtual destructor. The members are destroyed in reverse
    // declaration order, so m_maintenance goes first and m_engine goes last.
    ~uclKdif() override;

    // --- Properties and exchanges (LinkEngine.h) ------------------------------------------------

    qint16 Timeout() const { return m_engine.Timeout(); }
    // The value is in seconds, as the parameter name says. The engine stores it, and this class
    // keeps no copy.
    void setTimeout(qint16 seconds) { m_engine.setTimeout(seconds); }
    qint16 Retry() const { return m_engine.Retry(); }
    void setRetry(qint16 limit) { m_engine.setRetry(limit); }
    bool BinaryRetry() const { return m_engine.BinaryRetry(); }
    void setBinaryRetry(bool on) { m_engine.setBinaryRetry(on); }
    bool Cancel() const { return m_engine.Cancel(); }
    void setCancel(bool on) { m_engine.setCancel(on); }
    bool Enabled() const { return m_engine.Enabled(); }
    void setEnabled(bool on) { m_engine.setEnabled(on); }

    qint16 CommPort() const { return m_engine.CommPort(); }
    void setCommPort(qint16 number) { m_engine.setCommPort(number); }
    QString CommDevice() const { return m_engine.CommDevice(); }
    void setCommDevice(const QString &name) { m_engine.setCommDevice(name); }
    QString SocketEndpoint() const { return m_engine.SocketEndpoint(); }
    void setSocketEndpoint(const QString &hostPort) { m_engine.setSocketEndpoint(hostPort); }
    bool SerialComm() const { return m_engine.SerialComm(); }
    void setSerialComm(bool on) { m_engine.setSerialComm(on); }
    bool PortOpen() const { return m_engine.PortOpen(); }
    // The bool goes straight to the engine, so PortOpen() reports the engine's state rather than a
    // field of this class.
    void setPortOpen(bool open) { m_engine.setPortOpen(open); }
    QString PortError() const { return m_engine.PortError(); }
    bool DTREnable() const { return m_engine.DTREnable(); }
    void setDTREnable(bool on) { m_engine.setDTREnable(on); }
    bool RTSEnable() const { return m_engine.RTSEnable(); }
    void setRTSEnable(bool on) { m_engine.setRTSEnable(on); }
    qint16 Handshaking() const { return m_engine.Handshaking(); }
    void setHandshaking(qint16 mode) { m_engine.setHandshaking(mode); }
    QString Settings() const { return m_engine.Settings(); }
    void setSettings(const QString &text) { m_engine.setSettings(text); }

    clsInstrument *Instrument() const { return m_engine.Instrument(); }
    // The pointer is forwarded unchanged. Operations such as Lp swap a different model in for a
    // single exchange and then put this one back.
    void setInstrument(clsInstrument *model) { m_engine.setInstrument(model); }

    bool Connected() const { return m_engine.Connected(); }
    LinkState LinkStatus() const { return m_engine.LinkStatus(); }
    void setLinkStatus(LinkState status) { m_engine.setLinkStatus(status); }
    bool TimerEnabled() const { return m_engine.TimerEnabled(); }
    void setTimerEnabled(bool on) { m_engine.setTimerEnabled(on); }
    ExchangeState Status() const { return m_engine.Status(); }
    void setStatus(ExchangeState status) { m_engine.setStatus(status); }
    QString CurrentFrame() const { return m_engine.CurrentFrame(); }
    QString LastSentFrame() const { return m_engine.LastSentFrame(); }
    qint32 ProbeRest() const { return m_engine.ProbeRest(); }
    // Both probe values are counted in ticks as 32-bit integers and are held by the engine.
    void setProbeRest(qint32 ticks) { m_engine.setProbeRest(ticks); }
    qint32 ProbeWait() const { return m_engine.ProbeWait(); }
    void setProbeWait(qint32 ticks) { m_engine.setProbeWait(ticks); }

    // Presence polls (LinkEngine.h): the presence watch's commands, answered past the rules.
    bool canPoll() const { return m_engine.canPoll(); }
    bool pollInFlight() const { return m_engine.pollInFlight(); }
    // The callback is moved into the engine rather than copied. canPoll and pollInFlight let a
    // caller check the engine's state before starting a poll.
    bool startPoll(const QString &text, int waitTicks, LinkEngine::PollDone done)
    {
        return m_engine.startPoll(text, waitTicks, std::move(done));
    }
    void instrumentGone() { m_engine.instrumentGone(); }

    // This takes ownership: the unique_ptr arrives by value, so the caller's pointer is empty
    // afterwards. activeTransport then gives back only a raw pointer.
    void setTransport(std::unique_ptr<Transport> transport);
    Transport *activeTransport() const { return m_engine.activeTransport(); }
    void setDemo(bool demo) { m_engine.setDemo(demo); }
    bool isDemo() const { return m_engine.isDemo(); }

    QString LogDirectory() const { return m_engine.LogDirectory(); }
    void setLogDirectory(const QString &directory) { m_engine.setLogDirectory(directory); }
    void setLogFile(const QString &path) { m_engine.setLogFile(path); }
    QString LogFile() const { return m_engine.LogFile(); }
    void AddLog(const QString &text) { m_engine.AddLog(text); }

    void DataSend(const QString &Datas, bool InitFlag) { m_engine.DataSend(Datas, InitFlag); }
    qint16 DisConnect() { return m_engine.DisConnect(); }
    // This blocks while the exchange status equals `state`. Callers set WaitRead, call DataSend,
    // then call waitWhile(WaitRead), so they go on only after the answer has changed the status.
    void waitWhile(ExchangeState state) { m_engine.waitWhile(state); }

    using Failure = LinkEngine::Failure;
    // Checks run in a fixed order. A lost line beats everything, a Done exchange is None, a send
    // error or closed port comes next, then no answer, then a NAK in the status position
    // (Refused), and otherwise Unconfirmed.
    Failure LastFailure() const { return m_engine.LastFailure(); }
    // This gives a short lower-case phrase for each Failure value, and an empty string for a value
    // outside the switch.
    static QString FailureText(Failure failure) { return LinkEngine::FailureText(failure); }

    // --- Reading (LinkReading.h) ----------------------------------------------------------------

    static constexpr int ReadListSlots = LinkReading::ReadListSlots;
    // This returns a reference to a static list held by LinkReading, so it stays valid for the
    // life of the program.
    static const QStringList &ReadList() { return LinkReading::ReadList(); }
    // The text is a code followed by a comma, as decode() passes it: a.code + ','. For example,
    // "XY,R" becomes "XY,R,".
    static bool IsOptionalRead(const QString &text) { return LinkReading::IsOptionalRead(text); }
    bool GetInstrument(clsInstrument *model) { return m_reading.GetInstrument(model); }
    bool GetRomNo(clsInstrument *model) { return m_reading.GetRomNo(model); }
    bool ReadCommands(clsInstrument *model, const QStringList &texts)
    {
        return m_reading.ReadCommands(model, texts);
    }
    bool GetLatestHistory(clsInstrument *model) { return m_reading.GetLatestHistory(model); }
    bool GetGasInfo(clsInstrument *model) { return m_reading.GetGasInfo(model); }
    // The text of the command on which the last read stopped, as kept by the reading part.
    QString ReadFailCommand() const { return m_reading.ReadFailCommand(); }

    // --- Writing (LinkWriting.h) ----------------------------------------------------------------

    bool SetInstrument(clsInstrument *Instrument) { return m_writing.SetInstrument(Instrument); }
    QString WriteFailure() const { return m_writing.WriteFailure(); }
    QStringList WriteNotes() const { return m_writing.WriteNotes(); }
    // This is static and takes the model by const reference, so a write plan can be built without
    // a link or an open port.
    static QStringList WritePlan(const clsInstrument &model) { return LinkWriting::WritePlan(model); }

    // --- Maintenance (LinkMaintenance.h) --------------------------------------------------------

    bool AlarmFunctionOnOff(const QString &dat) { return m_maintenance.AlarmFunctionOnOff(dat); }
    // This sends "AF,R," and returns true only if that exchange succeeded and the line was not
    // lost during it.
    bool ReadAlarmFunction() { return m_maintenance.ReadAlarmFunction(); }
    bool SetPump(const QString &Values) { return m_maintenance.SetPump(Values); }
    // Without this overload, SetPump("...") would call the bool overload: pointer-to-bool is a
    // standard conversion and wins over QString's converting constructor. The text is taken as
    // Latin-1.
    bool SetPump(const char *Values) { return SetPump(QString::fromLatin1(Values)); }
    bool SetPump(bool on) { return m_maintenance.SetPump(on); }
    bool SetDateTime(const QDateTime &vData) { return m_maintenance.SetDateTime(vData); }
    bool SetCheckData() { return m_maintenance.SetCheckData(); }
    bool BodyDataClear() { return m_maintenance.BodyDataClear(); }
    bool PowerDataClear() { return m_maintenance.PowerDataClear(); }
    // Clears and defaults run for a while. ActionPolled reports the seconds waited, and
    // LastActionOutcome tells how it ended.
    bool DefaultInstrument() { return m_maintenance.DefaultInstrument(); }
    bool BodyPowerOff() { return m_maintenance.BodyPowerOff(); }
    bool sendCompensation(const QString &cmd) { return m_maintenance.sendCompensation(cmd); }
    // Tells whether the last maintenance action finished; LastActionOutcome and ActionOutcomeText
    // say how it ended.
    bool ActionComplete() const { return m_maintenance.ActionComplete(); }
    using ActionOutcome = LinkMaintenance::Outcome;
    ActionOutcome LastActionOutcome() const { return m_maintenance.LastOutcome(); }
    QString ActionOutcomeText() const { return m_maintenance.OutcomeText(); }
    bool ActionStarted() const { return m_maintenance.ActionStarted(); }
    // Write-only and ignored; kept for hosts that set it.
    void setSystemBlock(bool) { }

    // --- Memory dumps (LinkDumps.h) -------------------------------------------------------------

    bool GetBinDump(const QString &FilePath, int sb, int eb) { return m_dumps.GetBinDump(FilePath, sb, eb); }
    // The sb and eb bounds go through unchanged. On failure, DumpError holds the text and the Beep
    // signal is emitted.
    bool GetRomDump2(const QString &FileNames) { return m_dumps.GetRomDump2(FileNames); }
    QString DumpError() const { return m_dumps.DumpError(); }
    QString BinDumpPath() const { return m_dumps.BinDumpPath(); }
    void setBinDumpPath(const QString &path) { m_dumps.setBinDumpPath(path); }

    // --- Calibration (LinkCalibration.h) --------------------------------------------------------

    bool ZeroCal(const QString &GasFlag) { return m_calibration.ZeroCal(GasFlag); }
    // True only when the status text has exactly five characters, Index is in 0..4 and that
    // character is '0'. For "01000", Index 0 gives true, Index 1 gives false, and Index 5 gives
    // false.
    bool ZeroStatus(int Index) const { return m_calibration.ZeroStatus(Index); }
    QString ZeroStatusText() const { return m_calibration.ZeroStatusText(); }
    // SpanCal sends one write. Unlike ZeroCal it does not poll for results, so SpanStatus depends
    // on what that answer stored.
    bool SpanCal(const QString &GasFlag) { return m_calibration.SpanCal(GasFlag); }
    bool SpanStatus(int Index) const { return m_calibration.SpanStatus(Index); }
    QString SpanStatusText() const { return m_calibration.SpanStatusText(); }
    LinkCalibration::CalibrationFailure LastCalibrationFailure() const
    {
        return m_calibration.LastCalibrationFailure();
    }
    // This succeeds only if the write is confirmed and the answer left a non-empty result text. A
    // confirmed write with no result still returns false.
    bool zCal(const QString &O2denst) { return m_calibration.zCal(O2denst); }
    bool Dw() { return m_calibration.Dw(); }
    // The link's model is swapped to iObj for this one exchange only and restored afterwards. A
    // null iObj returns false without sending anything.
    bool Lp(clsInstrument *iObj) { return m_calibration.Lp(iObj); }
    // Unlike Lp, this calls setInstrument(iObj), so iObj stays the link's model after the read.
    bool LpR(clsInstrument *iObj) { return m_calibration.LpR(iObj); }
    // On failure, every channel's auto-calibration value is set to FieldCodec::NoValue, and the
    // status goes back to Idle.
    bool GetAutoCalDensty(clsInstrument *iObj) { return m_calibration.GetAutoCalDensty(iObj); }
    bool RunDensty() const { return m_calibration.RunDensty(); }
    // Turning the timer on when it already runs, or off when it is stopped, does nothing. Starting
    // resets the tick count and polls once a second. Stopping first waits for any reading still in
    // flight.
    void setRunDensty(bool on) { m_calibration.setRunDensty(on); }
    qint32 FactCal(qint16 index) const { return m_calibration.FactCal(index); }
    void setFactCal(qint16 index, qint32 value) { m_calibration.setFactCal(index, value); }

Q_SIGNALS:
    // Emitted once per connection, on the first accepted model check, with "MODEL:" followed by
    // the model text.
    void OnConnect(const QString &MessageString);
    // When a reading is missing, all five values are FieldCodec::NoValue, and DenstyMissing is
    // emitted first.
    void Densty(float Value1, float Value2, float Value3, float Value4, float Value5);
    // A live reading did not arrive; `reason` says why in a few words.
    void DenstyMissing(const QString &reason);
    void ConnectRetry(qint16 RetryCount);
    // This carries the model's message string after the auto-calibration read. The string is
    // cleared once it has been sent.
    void InstMessage(const QString &MessageString);
    // This carries the model text, an "Unsupported MODEL:" text, or the ON/OFF state of the alarm
    // function.
    void InterMessage(const QString &MessageString);
    void InterMessage2(const QString &MessageString);
    void AlarmMessage(const QString &MessageString);
    void DumpMessage(const QString &MessageString);
    // A clear or default still runs: `seconds` waited of at most `limitSeconds`.
    void ActionPolled(int seconds, int limitSeconds);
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
    friend class AnswerDecoderFuzz; // fuzz/fuzz_answer.cpp feeds the decoder directly
    // Gives the friend class mutable access to the engine without adding a public accessor.
    LinkEngine &engine() { return m_engine; }

    // The engine first: the parts register their rules with it and go before it.
    LinkEngine m_engine;
    // Constructed after m_engine because members are built in declaration order. Moving a part
    // above m_engine would construct the part before the engine it registers with.
    LinkReading m_reading;
    LinkWriting m_writing;
    LinkDumps m_dumps;
    LinkCalibration m_calibration;
    LinkMaintenance m_maintenance;
};
