// Read operations of uclKdif: the read list and the operations that fill a settings model from
// the instrument. The answers themselves are decoded by the rules in uclKdifReadRules.cpp.

#include "link/uclKdif.h"

#include "model/clsInstrument.h"
#include "protocol/Frame.h"
#include "protocol/GasRecord.h"

#include <QTimer>

namespace {

QStringList buildReadList()
{
    QStringList list(uclKdif::ReadListSlots);
    const auto put = [&list](int first, std::initializer_list<const char *> texts) {
        int slot = first;
        for (const char *text : texts)
            list[slot++] = QString::fromLatin1(text);
    };
    put(0, {"VP,R,", "XZ,R,", "XS,R,****", "IN,R,", "HN,R,", "HC,R,"});
    put(7, {"AP,R,", "XP,R,"});
    put(10, {"SD,R,", "SM,R,", "SC,R,"});
    put(15, {"XB,R,", "XW,R,", "XT,R,"});
    put(19, {"HF,R,", "GJ,R,", "A1,R,", "A2,R,", "AS,R,", "AW,R,"});
    put(25, {"HA,R,", "VS,R,", "SJ,R,"});
    put(30, {"AT,R,"});
    put(40, {"SG,R,"});
    put(43, {"CP,R,"});
    put(45, {"UQ,R,"});
    put(48, {"AF,R,", "BS,R,", "LS,R,", "LI,R,01", "LI,R,02", "LI,R,03"});
    for (int n = 0; n < clsInstrument::Stations; ++n)
        list[66 + n] =
            QStringLiteral("XS,R,") + QString::number(n, 16).toUpper().rightJustified(4, QLatin1Char('0'));
    put(195, {"OG,R,", "VG,R,", "V2,R,"});
    put(199, {"CC,R,", "CF,R,", "CM,R,", "CA,R,", "CD,R,", "CL,R,", "C3,R,", "C4,R,", "C5,R,", "CB,R,",
              "CE,R,", "CK,R,", "C2,R,", "C1,R,", "C8,R,", "CW,R,", "CY,R,", "CV,R,", "CX,R,"});
    return list;
}

// The read list's list 0..4: the instrument's identity.
constexpr int RomNoSlots = 5;

} // namespace

const QStringList &uclKdif::ReadList()
{
    static const QStringList list = buildReadList();
    return list;
}

// STEL, TWA and auto-zero: not every instrument answers them. Without them the values stay "not
// used" (unknown), and the rest of the instrument is still worth reading.
bool uclKdif::IsOptionalRead(const QString &text)
{
    return text == u"AS,R," || text == u"AW,R," || text == u"SJ,R,";
}

bool uclKdif::GetInstrument(clsInstrument *model)
{
    return readSlots(model, ReadListSlots, true);
}

bool uclKdif::GetRomNo(clsInstrument *model)
{
    return readSlots(model, RomNoSlots, false);
}

// The cancel and result flags are reset but not consulted: a read stops only on a failed command.
bool uclKdif::readSlots(clsInstrument *model, int slotCount, bool clearFirst)
{
    if (!model)
        return false;
    m_cancel = false;
    m_result = true;
    m_instrument = model;
    if (clearFirst)
        model->ClearDatas();
    model->setFailLine(QString());
    m_readFailCommand.clear();

    const QStringList &list = ReadList();
    const int end = static_cast<int>(qMin<qsizetype>(slotCount, list.size()));
    const auto nextSlot = [&list, end](int slot) {
        while (slot < end && list.at(slot).isEmpty())
            ++slot;
        return slot;
    };
    bool done = true;
    for (int slot = nextSlot(0); slot < end; slot = nextSlot(slot + 1)) {
        const QString &text = list.at(slot);
        const int next = nextSlot(slot + 1);
        if (readOne(model, text, &uclKdif::InstMessage, next < end ? list.at(next) : QString()))
            continue;
        if (IsOptionalRead(text)) {
            AddLog(QStringLiteral("<<< No answer to %1 >>> value left unread").arg(text));
            continue;
        }
        m_readFailCommand = text; // Status stays as the engine left it
        done = false;
        break;
    }
    m_ahead = {};
    return done;
}

bool uclKdif::ReadCommands(clsInstrument *model, const QStringList &texts)
{
    if (!model)
        return false;
    m_cancel = false;
    m_result = true;
    m_instrument = model;
    model->setFailLine(QString());
    m_readFailCommand.clear();
    for (const QString &text : texts) {
        if (!readOne(model, text, &uclKdif::InstMessage)) {
            m_readFailCommand = text;
            return false;
        }
    }
    return true;
}

bool uclKdif::GetLatestHistory(clsInstrument *model)
{
    if (!model)
        return false;
    m_instrument = model;
    m_result = true;
    if (!readOne(model, QStringLiteral("SO,R,"), &uclKdif::InterMessage) || !m_result) {
        setStatus(XchgIdle);
        return false;
    }
    return true;
}

bool uclKdif::GetGasInfo(clsInstrument *model)
{
    if (!model)
        return false;
    clsInstrument *const previous = m_instrument;
    m_instrument = model;
    m_result = true;
    m_cancel = false;
    model->setFailLine(QString());
    const bool done = readOne(model, QStringLiteral("GJ,R,"), &uclKdif::InstMessage);
    m_instrument = previous;
    if (done && m_result)
        return true;
    // The dialogs show channels they know nothing about as without sensor.
    setStatus(XchgIdle);
    for (int i = 0; i < clsInstrument::Channels; ++i)
        model->ApplyGasRecord(i, GasRecord::noSensor());
    return false;
}

// One read exchange; true when it ended Done. `next`, the read that follows, is armed to go out as
// soon as this answer is whole (sendAhead).
bool uclKdif::readOne(clsInstrument *model, const QString &text, Relay relay, const QString &next)
{
    setStatus(XchgWaitRead);
    DataSend(Frame::build(text), true);
    armAhead(next);
    waitRelaying(model, relay);
    return m_status == XchgDone;
}

// The command that goes out as soon as the exchange in progress has its answer ("": none). Built
// while the answer is awaited, so nothing is left to do then but write it.
void uclKdif::armAhead(const QString &text)
{
    m_ahead.frame = text.isEmpty() ? QString() : Frame::build(text);
    m_ahead.bytes = m_ahead.frame.toLatin1();
}

// Waits while XchgWaitRead; a progress text the model receives meanwhile is relayed on the next
// tick (onTick), so waiting stays idle. The relay is a member rather than a connection made per
// read: connecting and disconnecting cost more than the rest between an answer and the next read.
void uclKdif::waitRelaying(clsInstrument *model, Relay relay)
{
    relayMessage(model, relay);
    const RelayTarget outer = m_relay;
    m_relay = {model, relay};
    waitWhile(XchgWaitRead);
    m_relay = outer;
    relayMessage(model, relay);
}

void uclKdif::relayMessage(clsInstrument *model, Relay relay)
{
    const QString text = model->MessageString();
    if (text.isEmpty())
        return;
    model->setMessageString(QString());
    (this->*relay)(text);
}
