// The write operation: the changed settings groups go to the instrument in a fixed order, one
// write command per group.

#include "link/LinkWriting.h"

#include "link/ElapsedText.h"
#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

#include <QElapsedTimer>
#include <QTime>

namespace {

using FieldCodec::writeDec;
using FieldCodec::writeHex4;
using FieldCodec::writeText;

// One run of the write plan. Once a write fails, every later step is skipped. Without a link the
// run only records the texts it would send, as if every write were confirmed.
class WriteRun
{
public:
    explicit WriteRun(LinkEngine *link, QStringList *plan = nullptr) : m_link(link), m_plan(plan) { }

    // Sends one write if the run is still good; true when it was confirmed (Done).
    bool step(const QString &text)
    {
        if (!m_ok)
            return false;
        if (!m_link) {
            if (m_plan)
                m_plan->append(text);
            m_written = true;
            return true;
        }
        m_link->setStatus(ExchangeState::WaitWrite);
        m_link->DataSend(Frame::build(text), true);
        m_link->waitWhile(ExchangeState::WaitWrite);
        if (m_link->Status() == ExchangeState::Done)
            m_written = true;
        else
            m_ok = false;
        return m_ok;
    }

    // A level write counts only when the instrument echoed the very frame sent.
    bool echoedStep(const QString &text)
    {
        const QString frame = Frame::build(text);
        return step(text) && (!m_link || m_link->CurrentFrame() == frame);
    }

    // Ends the run as failed without sending anything more; `why` goes to the serial log.
    void fail(const QString &why)
    {
        if (m_ok && m_link)
            m_link->AddLog(why);
        m_ok = false;
    }

    bool ok() const { return m_ok; }
    bool written() const { return m_written; }

private:
    LinkEngine *m_link;
    QStringList *m_plan;
    bool m_ok = true;
    bool m_written = false;
};

template <typename Flag> bool anyChannel(Flag flag)
{
    for (int i = 0; i < clsInstrument::Channels; ++i)
        if (flag(i))
            return true;
    return false;
}

QString levels(const clsInstrument &m, float (clsInstrument::*level)(int) const)
{
    QStringList fields;
    for (int i = 0; i < clsInstrument::Channels; ++i)
        fields << FieldCodec::writeNum5((m.*level)(i), m.GasPoint(i));
    return fields.join(u',');
}

// One kind of level write: its code, the values and the change flags of its channels.
struct LevelGroup
{
    const char *code;
    float (clsInstrument::*level)(int) const;
    bool (clsInstrument::*changed)(int) const;
    void (clsInstrument::*setChanged)(int, bool);
    bool (clsInstrument::*known)(int) const; // null: always known
};

const LevelGroup LevelGroups[] = {
    {"A1", &clsInstrument::Warning, &clsInstrument::Change_Warn, &clsInstrument::setChange_Warn, nullptr},
    {"A2", &clsInstrument::Alarm, &clsInstrument::Change_Alarm, &clsInstrument::setChange_Alarm, nullptr},
    {"AS", &clsInstrument::Stel, &clsInstrument::Change_Stel, &clsInstrument::setChange_Stel,
     &clsInstrument::StelKnown},
    {"AW", &clsInstrument::Twa, &clsInstrument::Change_Twa, &clsInstrument::setChange_Twa,
     &clsInstrument::TwaKnown},
};

bool pending(const clsInstrument &m, const LevelGroup &g)
{
    return anyChannel([&](int i) { return (m.*g.changed)(i); });
}

// Warnings ("A1"), alarms ("A2"), STEL ("AS") and TWA ("AW"), each cleared only on an exact echo. A
// pass whose flags are clear sends nothing; three passes give an unconfirmed echo two more tries,
// and a group still unconfirmed after them fails the run. A STEL or TWA write carries all five
// channels, so it goes out only when every channel's value was read or set: the instrument's
// other channels would otherwise be overwritten with "not used".
void writeLevels(WriteRun &run, clsInstrument &m)
{
    for (const LevelGroup &g : LevelGroups) {
        if (g.known && pending(m, g) && anyChannel([&](int i) { return !(m.*g.known)(i); })) {
            run.fail(QStringLiteral("<<< %1,W not sent: levels of some channels were never read >>>")
                         .arg(QLatin1String(g.code)));
            return;
        }
    }
    for (int pass = 0; pass < 3; ++pass) {
        for (const LevelGroup &g : LevelGroups) {
            if (pending(m, g) &&
                run.echoedStep(QLatin1String(g.code) + QStringLiteral(",W,") + levels(m, g.level)))
                for (int i = 0; i < clsInstrument::Channels; ++i)
                    (m.*g.setChanged)(i, false);
        }
    }
    for (const LevelGroup &g : LevelGroups) {
        if (pending(m, g)) {
            run.fail(QStringLiteral("<<< %1,W echo never matched >>>").arg(QLatin1String(g.code)));
            return;
        }
    }
}

void writeIdentity(WriteRun &run, clsInstrument &m)
{
    if (m.Change_SpecNo() && run.step(QStringLiteral("BS,W,") + writeText(m.SpecNo(), 10)))
        m.setChange_SpecNo(false);
    if (m.Change_UserID() && run.step(QStringLiteral("XZ,W,") + writeText(m.UserID(), 16)))
        m.setChange_UserID(false);
    if (m.Change_StationID() && run.step(QStringLiteral("XS,W,****,") + writeText(m.StationID(), 16)))
        m.setChange_StationID(false);
    if (m.Change_SerialNo() && run.step(QStringLiteral("IN,W,") + writeText(m.SerialNo(), 20)))
        m.setChange_SerialNo(false);
    if (m.Change_DummySerial() && run.step(QStringLiteral("HN,W,") + writeText(m.DummySerial(), 20)))
        m.setChange_DummySerial(false);
}

void writeGases(WriteRun &run, clsInstrument &m)
{
    if (anyChannel([&m](int i) { return m.Change_GasEnable(i); })) {
        QStringList records;
        for (int i = 0; i < clsInstrument::Channels; ++i)
            records << FieldCodec::writeGasRecord(m.GasRecordOf(i));
        if (run.step(QStringLiteral("GJ,W,") + records.join(u',')))
            for (int i = 0; i < clsInstrument::Channels; ++i)
                m.setChange_GasEnable(i, false);
    }
    if ((m.Change_LSData(0) || m.Change_LSData(1)) &&
        run.step(QStringLiteral("LS,W,") + FieldCodec::writeLsEntry(m.LSEntry(0)) +
                 FieldCodec::writeLsEntry(m.LSEntry(1)))) {
        m.setChange_LSData(0, false);
        m.setChange_LSData(1, false);
    }
}

void writeConfiguration(WriteRun &run, clsInstrument &m)
{
    if (m.Change_AlarmMode() && run.step(QStringLiteral("AP,W,") + writeDec(m.AlarmMode())))
        m.setChange_AlarmMode(false);
    if (m.Change_DispCalLimit() &&
        run.step(QStringLiteral("SD,W,") + FieldCodec::writeFlag(m.DispCalLimit())))
        m.setChange_DispCalLimit(false);
    if (m.Change_CalCheck() && run.step(QStringLiteral("SM,W,") + writeDec(m.CalCheck())))
        m.setChange_CalCheck(false);
    if (m.Change_Confirmation() && run.step(QStringLiteral("XB,W,") + writeDec(m.Confirmation())))
        m.setChange_Confirmation(false);
    if (m.Change_LogOverWrite() && run.step(QStringLiteral("XW,W,") + writeDec(m.LogOverWrite())))
        m.setChange_LogOverWrite(false);
    if (m.Change_LcdBackLight() && run.step(QStringLiteral("XT,W,") + writeHex4(m.LcdBackLight())))
        m.setChange_LcdBackLight(false);
    if (m.Change_autoBackLight() && run.step(QStringLiteral("UQ,W,") + writeDec(m.autoBackLight())))
        m.setChange_autoBackLight(false);
    // The alarm function flag stays as it is: the main window keeps showing it as the user's choice.
    if (m.Change_AlarmOnOff())
        run.step(QStringLiteral("AF,W,") + writeDec(m.AlarmOnOff()));
    if (m.Change_AlarmO2() && run.step(QStringLiteral("AT,W,") + writeDec(m.AlarmO2())))
        m.setChange_AlarmO2(false);
}

// The pump level and the pressure offset travel in settings files only: they are written when a
// file (or "tq5000ctl write") changed them, never by the window's own "Update".
void writePumpAndPressure(WriteRun &run, clsInstrument &m)
{
    if (m.Change_FlowLevel() && run.step(QStringLiteral("CP,W,") + writeHex4(m.FlowLevel())))
        m.setChange_FlowLevel(false);
    if (m.Change_pressOffset() && run.step(QStringLiteral("HF,W,") + FieldCodec::writeHex2(m.pressOffset())))
        m.setChange_pressOffset(false);
}

void writeLimitsAndStations(WriteRun &run, clsInstrument &m)
{
    if (m.Change_CalLimit() && run.step(QStringLiteral("SC,W,") + writeHex4(m.CalLimit())))
        m.setChange_CalLimit(false);
    if (m.Change_Interval() && run.step(QStringLiteral("XP,W,") + writeHex4(m.Intervals())))
        m.setChange_Interval(false);
    if (m.Change_AutoZero() && run.step(QStringLiteral("SJ,W,") + writeDec(m.AutoZero())))
        m.setChange_AutoZero(false);
    if (m.Change_DemandZero() && run.step(QStringLiteral("SG,W,") + writeDec(m.DemandZero())))
        m.setChange_DemandZero(false);
    for (int n = 0; n < clsInstrument::Stations; ++n)
        if (m.Change_StationList(n) &&
            run.step(QStringLiteral("XS,W,") + writeHex4(n) + u',' + writeText(m.StationList(n), 16)))
            m.setChange_StationList(n, false);
}

void runPlan(WriteRun &run, clsInstrument &m)
{
    writeIdentity(run, m);
    writeGases(run, m);
    writeConfiguration(run, m);
    writePumpAndPressure(run, m);
    writeLevels(run, m);
    writeLimitsAndStations(run, m);
    if (run.written())
        run.step(QStringLiteral("DW,W,"));
}

} // namespace

LinkWriting::LinkWriting(LinkEngine &link, QObject *parent) : QObject(parent), m_link(link)
{
    addRules();
}

clsInstrument &LinkWriting::model() const
{
    return *m_link.Instrument();
}

bool LinkWriting::SetInstrument(clsInstrument *Instrument)
{
    if (!Instrument)
        return false;
    m_link.setCancel(false);
    m_link.setInstrument(Instrument);
    QElapsedTimer clock;
    clock.start();
    m_link.AddLog(LoadMessage(Msg::InstrumentUploadStartedDate, {LinkEngine::generalDate()}));

    WriteRun run(&m_link);
    runPlan(run, *Instrument);

    if (run.ok())
        m_link.AddLog(
            LoadMessage(Msg::InstrumentUploadFinished, {LinkEngine::generalDate(), elapsedText(clock)}));
    else
        m_link.AddLog(LoadMessage(Msg::InstrumentUploadFailedDate, {LinkEngine::generalDate()}));
    return run.written() && run.ok();
}

QStringList LinkWriting::WritePlan(const clsInstrument &model)
{
    clsInstrument copy = model;
    QStringList texts;
    WriteRun run(nullptr, &texts);
    runPlan(run, copy);
    return texts;
}
