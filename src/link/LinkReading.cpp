// Read operations: the read list and the operations that fill a settings model from the
// instrument. The answers themselves are decoded by the rules in LinkReadRules.cpp.

#include "link/LinkReading.h"

#include "link/LinkEngine.h"

#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"
#include "protocol/Frame.h"
#include "protocol/GasRecord.h"

#include <QTimer>

namespace {

// The reads of the settings stand where their catalogue rows place them; the rest of the list
// (identity and state of the instrument, gas records and tables, calibration constants) here.
QStringList buildReadList()
{
    QStringList list(LinkReading::ReadListSlots);
    const auto put = [&list](int first, std::initializer_list<const char *> texts) {
        int slot = first;
        for (const char *text : texts)
            list[slot++] = QString::fromLatin1(text);
    };
    put(0, {"VP,R,"});
    put(5, {"HC,R,"});
    put(20, {"GJ,R,"});
    put(25, {"HA,R,", "VS,R,"});
    put(50, {"LS,R,", "LI,R,01", "LI,R,02", "LI,R,03"});
    put(195, {"OG,R,", "VG,R,", "V2,R,"});
    put(199, {"CC,R,", "CF,R,", "CM,R,", "CA,R,", "CD,R,", "CL,R,", "C3,R,", "C4,R,", "C5,R,", "CB,R,",
              "CE,R,", "CK,R,", "C2,R,", "C1,R,", "C8,R,", "CW,R,", "CY,R,", "CV,R,", "CX,R,"});
    for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows()) {
        if (row.wire.slot < 0)
            continue;
        const int values = row.wire.byIndex ? row.count : 1;
        for (int i = 0; i < values; ++i) {
            Q_ASSERT(list.at(row.wire.slot + i).isEmpty()); // one read per slot
            list[row.wire.slot + i] = SettingsCatalogue::readCommand(row, i);
        }
    }
    return list;
}

// The read list's list 0..4: the instrument's identity.
constexpr int RomNoSlots = 5;

} // namespace

LinkReading::LinkReading(LinkEngine &link, QObject *parent) : QObject(parent), m_link(link)
{
    addRules();
    connect(&m_link, &LinkEngine::OnConnect, this, [this] {
        m_unanswered.clear();
        m_answered.clear();
    });
    connect(&m_link, &LinkEngine::ticked, this, [this] {
        if (m_relay.model)
            relayMessage(m_relay.model, m_relay.relay);
    });
}

clsInstrument &LinkReading::model() const
{
    return *m_link.Instrument();
}

const QStringList &LinkReading::ReadList()
{
    static const QStringList list = buildReadList();
    return list;
}

// Not every instrument answers them (STEL, TWA, auto-zero). Without them the values stay "not
// used" (unknown), and the rest of the instrument is still worth reading.
bool LinkReading::IsOptionalRead(const QString &text)
{
    for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows())
        if (row.wire.optional && text == SettingsCatalogue::readCommand(row, 0))
            return true;
    return false;
}

bool LinkReading::GetInstrument(clsInstrument *model)
{
    return readSlots(model, ReadListSlots, true);
}

bool LinkReading::GetRomNo(clsInstrument *model)
{
    return readSlots(model, RomNoSlots, false);
}

// A read stops on a failed command or on Cancel (which also ends the wait for an answer at once).
bool LinkReading::readSlots(clsInstrument *model, int slotCount, bool clearFirst)
{
    if (!model)
        return false;
    m_link.setCancel(false);
    m_link.setInstrument(model);
    if (clearFirst)
        model->ClearDatas();
    model->setFailLine(QString());
    m_readFailCommand.clear();

    const QStringList &list = ReadList();
    const int end = static_cast<int>(qMin<qsizetype>(slotCount, list.size()));
    // An optional read left unanswered earlier on this connection is not asked again.
    const auto nextSlot = [this, &list, end](int slot) {
        while (slot < end && (list.at(slot).isEmpty() || m_unanswered.contains(list.at(slot))))
            ++slot;
        return slot;
    };
    bool done = true;
    for (int slot = nextSlot(0); slot < end; slot = nextSlot(slot + 1)) {
        const QString &text = list.at(slot);
        const int next = nextSlot(slot + 1);
        const bool optional = IsOptionalRead(text);
        if (readOne(model, text, &LinkReading::InstMessage, next < end ? list.at(next) : QString(),
                    optional)) {
            if (optional && !m_answered.contains(text))
                m_answered << text;
            continue;
        }
        if (optional && !m_link.Cancel()) {
            optionalLeftUnread(text);
            continue;
        }
        m_readFailCommand = text; // Status stays as the engine left it
        done = false;
        break;
    }
    m_link.disarmAhead();
    return done;
}

// An instrument that stays silent to one optional read does not know that family of commands (an
// instrument without the feature refuses it instead): the other optional reads would cost a full
// time-out each, so none not yet answered is asked again on this connection. Only silence counts; an answer that
// came broken shows the instrument knows the command, and a lost line says nothing about it.
void LinkReading::optionalLeftUnread(const QString &text)
{
    if (m_link.LastFailure() != LinkEngine::Failure::NoAnswer) {
        m_link.AddLog(QStringLiteral("<<< %1 >>> value left unread").arg(m_link.LastFailureText()));
        return;
    }
    m_link.AddLog(QStringLiteral("<<< No answer to %1 >>> value left unread").arg(text));
    QStringList skipped;
    for (const QString &other : ReadList())
        if (IsOptionalRead(other) && !m_unanswered.contains(other) && !m_answered.contains(other)) {
            m_unanswered << other;
            if (other != text)
                skipped << other;
        }
    if (!skipped.isEmpty())
        m_link.AddLog(QStringLiteral("<<< Not asked on this connection >>> %1").arg(skipped.join(u' ')));
}

bool LinkReading::ReadCommands(clsInstrument *model, const QStringList &texts)
{
    if (!model)
        return false;
    m_link.setCancel(false);
    m_link.setInstrument(model);
    model->setFailLine(QString());
    m_readFailCommand.clear();
    for (const QString &text : texts) {
        if (!readOne(model, text, &LinkReading::InstMessage)) {
            m_readFailCommand = text;
            return false;
        }
    }
    return true;
}

bool LinkReading::GetLatestHistory(clsInstrument *model)
{
    if (!model)
        return false;
    m_link.setInstrument(model);
    if (!readOne(model, QStringLiteral("SO,R,"), &LinkReading::InterMessage)) {
        m_link.setStatus(ExchangeState::Idle);
        return false;
    }
    return true;
}

bool LinkReading::GetGasInfo(clsInstrument *model)
{
    if (!model)
        return false;
    clsInstrument *const previous = m_link.Instrument();
    m_link.setInstrument(model);
    m_link.setCancel(false);
    model->setFailLine(QString());
    const bool done = readOne(model, QStringLiteral("GJ,R,"), &LinkReading::InstMessage);
    m_link.setInstrument(previous);
    if (done)
        return true;
    // The dialogs show channels they know nothing about as without sensor.
    m_link.setStatus(ExchangeState::Idle);
    for (int i = 0; i < clsInstrument::Channels; ++i)
        model->ApplyGasRecord(i, GasRecord::noSensor());
    return false;
}

// One read exchange; true when it ended Done. `next`, the read that follows, is armed to go out as
// soon as this answer is whole (sendAhead). `once`: not repeated.
bool LinkReading::readOne(clsInstrument *model, const QString &text, Relay relay, const QString &next,
                          bool once)
{
    m_link.setStatus(ExchangeState::WaitRead);
    m_link.DataSend(Frame::build(text), true);
    if (once)
        m_link.noRepeats();
    m_link.armAhead(next);
    waitRelaying(model, relay);
    return m_link.Status() == ExchangeState::Done;
}

// Waits while WaitRead; a progress text the model receives meanwhile is relayed on the next
// tick, so waiting stays idle. The relay is a member rather than a connection made per
// read: connecting and disconnecting cost more than the rest between an answer and the next read.
void LinkReading::waitRelaying(clsInstrument *model, Relay relay)
{
    relayMessage(model, relay);
    const RelayTarget outer = m_relay;
    m_relay = {model, relay};
    m_link.waitWhileNotCanceled(ExchangeState::WaitRead);
    if (m_link.Cancel() && m_link.Status() == ExchangeState::WaitRead)
        m_link.setStatus(ExchangeState::Canceled); // an answer still on its way finds nobody waiting
    m_relay = outer;
    relayMessage(model, relay);
}

void LinkReading::relayMessage(clsInstrument *model, Relay relay)
{
    const QString text = model->MessageString();
    if (text.isEmpty())
        return;
    model->setMessageString(QString());
    (this->*relay)(text);
}
