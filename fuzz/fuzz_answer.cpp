// The received text as the engine handles it: cut into answers by FrameReader, each answer
// decoded into a settings model. Input: one control byte, then the bytes of the line.
//   control bits 0-5  size of the pieces the text arrives in (0: all at once)
//   control bits 6-7  exchange state the answers meet (read, write, listing, done)
// Invariants: the reader hands out well-formed items and never holds more than its limit; an
// answer the decoder rejects leaves the model exactly as it was (except the reads that keep the
// channels that arrived whole, see keepsWholeChannels).

#include "FuzzSupport.h"
#include "link/uclKdif.h"
#include "model/SettingsJson.h"
#include "model/clsInstrument.h"
#include "protocol/Frame.h"
#include "protocol/FrameReader.h"

#include <QJsonObject>
#include <QTemporaryDir>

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
    static QTemporaryDir dir;
    static uclKdif k;
    static bool ready = false;
    if (!ready) {
        ready = true;
        // A folder that does not exist: the log is skipped instead of growing for the whole run.
        k.setLogDirectory(dir.filePath(QStringLiteral("absent")));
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
    FUZZ_CHECK(item.received.endsWith(item.frame));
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
    return codes.contains(frame.mid(5, 4));
}

void decodeChecked(uclKdif &k, clsInstrument &model, const QString &frame)
{
    const QJsonObject before = SettingsJson::toJson(model);
    if (!AnswerDecoderFuzz::decode(k, frame) && !keepsWholeChannels(frame))
        FUZZ_CHECK(SettingsJson::toJson(model) == before);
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
    clsInstrument model;
    k.setInstrument(&model);
    k.setLinkStatus(uclKdif::LinkConnected);
    k.setStatus(states[data[0] >> 6]);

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
                decodeChecked(k, model, item->frame);
        }
        FUZZ_CHECK(reader.pending() <= ReaderLimit);
    }
    return 0;
}
