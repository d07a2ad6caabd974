// The write operation: the changed settings groups go to the instrument in a fixed order, one
// write command per group.

#include "link/LinkWriting.h"

#include "link/ElapsedText.h"
#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

#include <QElapsedTimer>
#include <QTime>

#include <algorithm>
#include <functional>

namespace {

using Row = SettingsCatalogue::Row;
using Phase = SettingsCatalogue::WritePhase;

// "SC (Cal.Interval(Days))": a row's code and caption.
QString rowName(const Row &row)
{
    return QStringLiteral("%1 (%2)").arg(QLatin1String(row.code),
                                         SettingsCatalogue::caption(QString::fromLatin1(row.key)));
}

// The setting a write command carries, for messages: "SC (Cal. interval days)", "XS (StationList 5)";
// the code alone for a group without a row of its own.
QString groupName(const QString &text)
{
    QString code = text.left(2);
    for (const Row &row : SettingsCatalogue::rows()) {
        if (code != QLatin1String(row.code) || row.wire.phase == Phase::None)
            continue;
        const QStringView address = QStringView(text).mid(5);
        // "XS" carries the station identifier ("****") and the station names (their number).
        if ((row.wire.tag && !address.startsWith(QLatin1String(row.wire.tag))) ||
            (row.wire.byIndex && address.startsWith(u"****")))
            continue;
        if (!row.wire.byIndex)
            return rowName(row);
        const int index = FieldCodec::readHex16(address.left(4).toString()).value_or(0);
        return QStringLiteral("%1 (%2 %3)")
            .arg(code, SettingsCatalogue::caption(QString::fromLatin1(row.key)))
            .arg(index + 1);
    }
    return code;
}

QString reasonOf(LinkEngine::Failure failure)
{
    switch (failure) {
    case LinkEngine::Failure::NoAnswer: return LoadMessage(Msg::WriteNoAnswer);
    case LinkEngine::Failure::Refused: return LoadMessage(Msg::WriteRefused);
    case LinkEngine::Failure::Unconfirmed: return LoadMessage(Msg::WriteEchoMismatch);
    case LinkEngine::Failure::BrokenAnswer: return LoadMessage(Msg::WriteBrokenAnswer);
    case LinkEngine::Failure::None:
    case LinkEngine::Failure::PortClosed:
    case LinkEngine::Failure::LineLost: break;
    }
    return LinkEngine::FailureText(failure);
}

// What a write run reports as it goes, and the flag that stops it.
struct WriteProgress
{
    const bool *stop = nullptr; // ends the run before the next write
    std::function<void(const QString &group, int n)> step;
};

// One run of the write plan. Once a write fails, every later step is skipped. A stop asked for
// (the window's Cancel) is honoured before the next write goes out, never during one. Without a
// link the run only records the texts it would send, as if every write were confirmed.
class WriteRun
{
public:
    using Progress = WriteProgress;

    explicit WriteRun(LinkEngine *link, QStringList *plan = nullptr, Progress progress = {})
        : m_link(link), m_plan(plan), m_progress(std::move(progress))
    { }

    // Sends one write if the run is still good; true when it was confirmed (Done).
    bool step(const QString &text)
    {
        const bool done = attempt(text);
        if (done)
            confirm(text);
        return done;
    }

    // A level write counts only when the instrument echoed the very frame sent.
    bool echoedStep(const QString &text)
    {
        const QString frame = Frame::build(text);
        const bool done = attempt(text) && (!m_link || m_link->CurrentFrame() == frame);
        if (done)
            confirm(text);
        return done;
    }

    // "DW,W," stores what was written: after a stop as well, so the groups confirmed so far are
    // kept; after a failure it is skipped.
    void store()
    {
        if (!m_written || (!m_ok && !m_stopped))
            return;
        m_storing = true;
        send(QStringLiteral("DW,W,"));
        m_storing = false;
    }

    // Ends the run as failed at the write of `text` without sending anything more.
    void fail(const QString &text, const QString &reason)
    {
        if (!m_ok && !m_storing)
            return;
        m_ok = false;
        m_failure = LoadMessage(Msg::WriteFailedCause, {groupName(text), reason});
        if (m_link)
            m_link->AddLog(QStringLiteral("<<< %1 >>>").arg(m_failure));
    }

    // A value that is not written (its change is dropped), and why.
    void skip(const QString &note)
    {
        m_notes << note;
        if (m_link)
            m_link->AddLog(QStringLiteral("<<< %1 >>>").arg(note));
    }

    bool ok() const { return m_ok; }
    bool stopped() const { return m_stopped; }
    bool written() const { return m_written; }
    QString failure() const { return m_failure; }
    QStringList notes() const { return m_notes; }
    // The groups the instrument confirmed, each named once, in write order.
    QStringList confirmed() const { return m_confirmed; }

private:
    // The write of `text` unless the run failed or was stopped; true when it ended Done.
    bool attempt(const QString &text)
    {
        if (!m_ok)
            return false;
        if (m_progress.stop && *m_progress.stop) {
            m_ok = false;
            m_stopped = true;
            if (m_link)
                m_link->AddLog(
                    QStringLiteral("<<< Write stopped by the user before %1 >>>").arg(groupName(text)));
            return false;
        }
        return send(text);
    }

    bool send(const QString &text)
    {
        const bool storing = text.startsWith(u"DW,W");
        if (!storing && text != m_lastText) { // a level write tried again is the same group
            ++m_groups;
            if (m_progress.step)
                m_progress.step(groupName(text), m_groups);
        }
        m_lastText = text;
        if (!m_link) {
            if (m_plan)
                m_plan->append(text);
            m_written = true;
            return true;
        }
        m_link->setStatus(ExchangeState::WaitWrite);
        m_link->DataSend(Frame::build(text), true);
        m_link->waitWhile(ExchangeState::WaitWrite);
        if (m_link->Status() == ExchangeState::Done) {
            m_written = true;
            return true;
        }
        fail(text, reasonOf(m_link->LastFailure()));
        return false;
    }

    void confirm(const QString &text)
    {
        if (m_link && !m_confirmed.contains(groupName(text)))
            m_confirmed << groupName(text);
    }

    LinkEngine *m_link;
    QStringList *m_plan;
    Progress m_progress;
    bool m_ok = true;
    bool m_stopped = false;
    bool m_written = false;
    bool m_storing = false;
    int m_groups = 0;
    QString m_lastText;
    QString m_failure;
    QStringList m_notes;
    QStringList m_confirmed;
};

template <typename Flag> bool anyChannel(Flag flag)
{
    for (int i = 0; i < clsInstrument::Channels; ++i)
        if (flag(i))
            return true;
    return false;
}

QString levels(const clsInstrument &m, const Row &row)
{
    QStringList fields;
    for (int i = 0; i < clsInstrument::Channels; ++i)
        fields << FieldCodec::writeNum5(row.access.get(m, i).toFloat(), m.GasPoint(i));
    return fields.join(u',');
}

bool pending(const clsInstrument &m, const Row &row)
{
    return anyChannel([&](int i) { return row.access.changed(m, i); });
}

// The level rows (warning "A1", alarm "A2", STEL "AS", TWA "AW") in write order.
QList<const Row *> levelRows()
{
    QList<const Row *> out;
    for (const Row &row : SettingsCatalogue::rows())
        if (row.wire.phase == Phase::Levels)
            out << &row;
    return out;
}

// The rows whose changed values are not all known: their changes are dropped with a note, as
// nothing the instrument did not give may be written. A level write carries every channel, so one
// unknown channel holds back the whole kind; an instrument without STEL and TWA never gives them.
void dropUnknown(WriteRun &run, clsInstrument &m)
{
    QStringList unknown;
    for (const Row &row : SettingsCatalogue::rows()) {
        if (row.wire.phase == Phase::None || !row.wire.known)
            continue;
        bool pendingRow = false;
        bool allKnown = true;
        for (int i = 0; i < row.count; ++i) {
            pendingRow = pendingRow || row.access.changed(m, i);
            allKnown = allKnown && SettingsCatalogue::known(row, m, i);
        }
        const bool wholeRow = row.wire.phase == Phase::Levels;
        if (!pendingRow || (wholeRow && allKnown))
            continue;
        bool dropped = false;
        for (int i = 0; i < row.count; ++i) {
            if (!row.access.changed(m, i) || (!wholeRow && SettingsCatalogue::known(row, m, i)))
                continue;
            row.access.setChanged(m, i, false);
            dropped = true;
        }
        if (!dropped)
            continue;
        if (row.wire.optional)
            run.skip(LoadMessage(Msg::WriteLevelsNotGiven, {rowName(row)}));
        else
            unknown << rowName(row);
    }
    if (!unknown.isEmpty())
        run.skip(LoadMessage(Msg::WriteNotKnown, {unknown.join(QStringLiteral(", "))}));
}

// Each level kind is cleared only on an exact echo, and tried up to three times before the next
// kind; a kind still unconfirmed then fails the run.
void writeLevels(WriteRun &run, clsInstrument &m)
{
    static const QList<const Row *> rows = levelRows();
    for (const Row *row : rows) {
        const QString text = QLatin1String(row->code) + QStringLiteral(",W,") + levels(m, *row);
        for (int attempt = 0; attempt < 3 && pending(m, *row) && run.ok(); ++attempt) {
            if (run.echoedStep(text))
                for (int i = 0; i < clsInstrument::Channels; ++i)
                    row->access.setChanged(m, i, false);
        }
        if (pending(m, *row))
            run.fail(text, LoadMessage(Msg::WriteEchoMismatch));
    }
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

// The settings of one phase whose change flags are set, in row order, each value its own write.
void writePhase(WriteRun &run, clsInstrument &m, Phase phase)
{
    for (const Row &row : SettingsCatalogue::rows()) {
        if (row.wire.phase != phase)
            continue;
        for (int i = 0; i < row.count; ++i)
            if (row.access.changed(m, i) && run.step(SettingsCatalogue::writeCommand(row, m, i)) &&
                !row.wire.keepsFlag)
                row.access.setChanged(m, i, false);
    }
}

void runPlan(WriteRun &run, clsInstrument &m)
{
    dropUnknown(run, m);
    writePhase(run, m, Phase::Identity);
    writeGases(run, m);
    writePhase(run, m, Phase::Configuration);
    // The pump level and the pressure offset travel in settings files only: they are written when
    // a file (or "tq5000ctl write") changed them, never by the window's own "Update".
    writePhase(run, m, Phase::FileOnly);
    writeLevels(run, m);
    writePhase(run, m, Phase::Limits);
    writePhase(run, m, Phase::Stations);
    run.store();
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
    m_stop = false;
    m_link.setInstrument(Instrument);
    QElapsedTimer clock;
    clock.start();
    m_link.AddLog(LoadMessage(Msg::InstrumentUploadStartedDate, {LinkEngine::generalDate()}));

    const QStringList plan = WritePlan(*Instrument);
    const int groups = int(std::count_if(plan.begin(), plan.end(),
                                         [](const QString &text) { return !text.startsWith(u"DW,W"); }));
    WriteRun::Progress progress{
        &m_stop, [this, groups](const QString &group, int n) { emit WriteProgress(group, n, groups); }};
    WriteRun run(&m_link, nullptr, std::move(progress));
    runPlan(run, *Instrument);
    m_stop = false;
    m_stopped = run.stopped();
    m_failure = run.failure();
    m_notes = run.notes();
    m_confirmed = run.confirmed();
    m_unsent.clear();
    if (!run.ok()) {
        for (const QString &text : WritePlan(*Instrument)) {
            const QString name = groupName(text);
            if (!text.startsWith(u"DW,W") && !m_confirmed.contains(name) && !m_unsent.contains(name))
                m_unsent << name;
        }
    }
    // Nothing to write but changes that could not be: the write did not happen.
    if (run.ok() && !run.written() && !m_notes.isEmpty())
        m_failure = m_notes.join(u' ');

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
