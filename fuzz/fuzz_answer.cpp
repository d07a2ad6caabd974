// The received text as the engine handles it: cut into answers by FrameReader, each answer
// decoded into a settings model. Input: one control byte, then the bytes of the line.
//   control bits 0-5  size of the pieces the text arrives in (0: all at once)
//   control bits 6-7  exchange state the answers meet (read, write, listing, done)
// Invariants: the reader hands out well-formed items and never holds more than its limit; an
// answer the decoder rejects leaves the model exactly as it was (except the reads that keep the
// channels that arrived whole, see keepsWholeChannels).

#include "FuzzSupport.h"
#include "ModelOracle.h"
#include "link/uclKdif.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"
#include "protocol/Frame.h"
#include "protocol/FrameReader.h"

#include <QJsonObject>

#include <optional>

class AnswerDecoderFuzz
{
public:
    static bool decode(uclKdif &link, const QString &frame) { return link.engine().decode(frame); }
};

namespace {

// Small enough for the fuzzer to reach; the engine's own limit only differs in size.
constexpr qsizetype ReaderLimit = 1024;

uclKdif &link()
{
    static uclKdif k;
    static bool ready = false;
    if (!ready) {
        ready = true;
        // The log goes nowhere: it would grow for the whole run, and a folder that does not exist
        // costs an attempt to open the file per line.
        k.setLogFile(QStringLiteral("/dev/null"));
        k.setTimerEnabled(false);
        k.setLinkStatus(uclKdif::LinkConnected);
    }
    return k;
}

void checkItem(const FrameReader::Item &item)
{
    if (item.kind != FrameReader::Kind::Answer) {
        FUZZ_CHECK(item.frame.isEmpty());
        return;
    }
    FUZZ_CHECK(!item.frame.isEmpty());
    // The frame is the end of what was received, without its NUL bytes.
    FUZZ_CHECK(!item.frame.contains(QChar(0)));
    FUZZ_CHECK(QString(item.received).remove(QChar(0)).endsWith(item.frame));
    const QChar last = item.frame.back();
    FUZZ_CHECK(last == QChar(Frame::ETB) || last == QChar(Frame::EOT));
    FUZZ_CHECK(item.frame.lastIndexOf(QChar(Frame::STX)) <= 0);
}

// The level reads ("A1", "A2", "AS", "AW") and the latest calibrations ("SO") keep the channels
// that arrived whole even when another channel's field rejects the answer: those are the
// instrument's own values, not damage. For them the rejection alone is the outcome.
bool keepsWholeChannels(const QString &frame)
{
    static const QStringList codes{QStringLiteral("A1,R"), QStringLiteral("A2,R"), QStringLiteral("AS,R"),
                                   QStringLiteral("AW,R"), QStringLiteral("SO,R")};
    // The code as the decoder finds it: after the characters it drops (controls, non-ASCII) and
    // the address, so bytes of noise in front of the address do not hide it.
    QString text;
    for (const QChar c : frame)
        if (c.unicode() >= 32 && c.unicode() <= 127)
            text += c;
    return codes.contains(text.mid(4, 4));
}

// The model before the current frame, with its settings JSON made only once it is needed.
struct Snapshot
{
    clsInstrument model;
    std::optional<QJsonObject> json;

    void take(const clsInstrument &from)
    {
        ModelOracle::copy(model, from);
        json.reset();
    }
    // A rejected answer left `now` as it was: every value and flag equal, or (a rule that set a
    // value to what it was raises its change flag, which the JSON does not carry) the same JSON.
    bool same(const clsInstrument &now)
    {
        // The line of the last failure is the link's bookkeeping, which a rejected answer may set;
        // the settings (and their JSON) leave it out, so the fast comparison does too.
        model.setFailLine(now.FailLine());
        if (ModelOracle::equal(now, model))
            return true;
        if (!json)
            json = SettingsJson::toJson(model);
        return SettingsJson::toJson(now) == *json;
    }
};

// A rejected answer is compared with the snapshot; only a frame that may have changed the model
// takes a new one (a copy costs as much as a comparison).
void decodeChecked(uclKdif &k, clsInstrument &model, Snapshot &before, const QString &frame)
{
    if (AnswerDecoderFuzz::decode(k, frame) || keepsWholeChannels(frame))
        before.take(model);
    else
        FUZZ_CHECK(before.same(model));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    if (size < 1)
        return 0;
    static const ExchangeState states[] = {uclKdif::XchgWaitRead, uclKdif::XchgWaitWrite,
                                           uclKdif::XchgListing, uclKdif::XchgDone};
    const qsizetype piece = data[0] & 0x3F;
    uclKdif &k = link();
    // Each input starts from a fresh model; copying one made once is cheaper than making one.
    static const clsInstrument fresh;
    static clsInstrument model;
    static Snapshot before;
    ModelOracle::copy(model, fresh);
    k.setInstrument(&model);
    k.setLinkStatus(uclKdif::LinkConnected);
    k.setStatus(states[data[0] >> 6]);
    before.take(model); // as the first answer meets it: the link's set-up may touch the model

    const QString text = Fuzz::latin1(data + 1, size - 1);
    FrameReader reader(ReaderLimit);
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype n = piece == 0 ? text.size() : qMin(piece, text.size() - at);
        reader.feed(text.mid(at, n));
        at += n;
        while (const std::optional<FrameReader::Item> item = reader.next()) {
            checkItem(*item);
            if (item->kind != FrameReader::Kind::Answer)
                FUZZ_CHECK(reader.pending() == 0);
            else
                decodeChecked(k, model, before, item->frame);
        }
        FUZZ_CHECK(reader.pending() <= ReaderLimit);
    }
    return 0;
}
