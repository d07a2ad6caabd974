// The serial log reader and the exchange decoder over any bytes.
// Invariants: nothing throws or hangs; line numbers never go back; every unreadable line says why;
// the input fed in two pieces, split anywhere, reads exactly as fed whole (the reader streams); the
// entries of a log format as text and JSON and add up in the summary.

#include "FuzzSupport.h"
#include "analysis/ExchangeDecoder.h"
#include "analysis/ExchangeSummary.h"
#include "analysis/LogExchangeText.h"
#include "analysis/SerialLogReader.h"

#include <QList>
#include <QSet>

namespace {

QList<LogExchange> decode(const QByteArray &input, qsizetype splitAt)
{
    SerialLogReader reader;
    ExchangeDecoder decoder;
    decoder.setSource(QStringLiteral("fuzz"));
    QList<LogExchange> out;
    qint64 lastLine = 0;
    const auto pass = [&] {
        while (const auto r = reader.next()) {
            FUZZ_CHECK(r->line >= lastLine);
            lastLine = r->line;
            if (r->kind == LogRecord::Kind::Unreadable)
                FUZZ_CHECK(!r->text.isEmpty());
            decoder.add(*r);
        }
        while (auto ex = decoder.next())
            out.append(std::move(*ex));
    };
    reader.feed(QByteArrayView(input).first(splitAt));
    pass();
    reader.feed(QByteArrayView(input).sliced(splitAt));
    pass();
    reader.finish();
    pass();
    decoder.finish();
    pass();
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    const QByteArray input = Fuzz::bytes(data, size);
    const qsizetype split =
        input.isEmpty() ? 0 : static_cast<unsigned char>(input.at(0)) % (input.size() + 1);
    const QList<LogExchange> whole = decode(input, input.size());
    const QList<LogExchange> pieces = decode(input, split);
    FUZZ_CHECK(whole.size() == pieces.size());
    ExchangeSummary summary;
    qint64 unreadable = 0;
    // Formatting is checked once per shape of entry in an input (kind, answer, with or without
    // problems, time, answer time, demo mark): formatting every entry took a third of the run.
    QSet<int> formatted;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        const LogExchange &a = whole.at(i);
        const LogExchange &b = pieces.at(i);
        FUZZ_CHECK(a.kind == b.kind && a.line == b.line && a.code == b.code && a.sends == b.sends &&
                   a.failed == b.failed && a.raw == b.raw);
        FUZZ_CHECK(a.raw.size() <= ExchangeDecoder::RawLimit + 8);
        FUZZ_CHECK(a.kind == LogExchange::Kind::Unreadable || a.sends >= 0);
        const int shape = int(a.kind) | int(a.answer) << 4 | int(a.problems.isEmpty()) << 12 |
                          int(a.time < 0) << 13 | int(a.answerSeconds < 0) << 14 | int(a.demo) << 15;
        if (!formatted.contains(shape)) {
            formatted.insert(shape);
            FUZZ_CHECK(!LogExchangeText::entry(a).isEmpty());
            FUZZ_CHECK(!LogExchangeText::json(a).isEmpty());
        }
        unreadable += a.kind == LogExchange::Kind::Unreadable;
        summary.add(a);
    }
    FUZZ_CHECK(summary.unreadable() == unreadable);
    FUZZ_CHECK(summary.exchanges() + unreadable == whole.size());
    FUZZ_CHECK(!LogExchangeText::summary(summary).isEmpty());
    return 0;
}
