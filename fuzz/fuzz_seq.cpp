// The command-sequence settings file (".seq") reader over any file.
// Invariants: reading never throws; a file with a malformed known line changes nothing in the model
// (all or nothing); a file that was taken writes out again and reads back to the same settings, so
// an export of an imported file is faithful.

#include "FuzzSupport.h"
#include "ModelOracle.h"
#include "config/CommandSequenceFile.h"
#include "model/clsInstrument.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    // Models start as a copy of one made once (cheaper than making one). The fresh model's file
    // text stands for all it holds that a line can change; a model equal to it needs no text.
    static const clsInstrument fresh;
    static const QByteArray before = CommandSequenceFile::contents(fresh);
    static clsInstrument model;
    ModelOracle::copy(model, fresh);
    CommandSequenceFile::ReadResult r;
    try {
        r = CommandSequenceFile::parse(Fuzz::bytes(data, size), model);
    } catch (...) {
        Fuzz::fail("parse threw", __FILE__, __LINE__);
    }
    FUZZ_CHECK(r.readable);
    if (!r.malformed.isEmpty()) {
        FUZZ_CHECK(!r.ok());
        FUZZ_CHECK(ModelOracle::equal(model, fresh) || CommandSequenceFile::contents(model) == before);
        return 0;
    }
    for (const CommandSequenceFile::Problem &p : r.unknown)
        FUZZ_CHECK(p.line >= 1);

    // What was taken is written out again and reads back to the same settings. Most inputs leave
    // most settings as they were, so the same file comes out again and again: each one is checked
    // once (by its hash).
    const QByteArray written = CommandSequenceFile::contents(model);
    static QSet<size_t> checked;
    if (checked.contains(qHash(written)))
        return 0;
    if (checked.size() < 100000)
        checked.insert(qHash(written));
    static clsInstrument again;
    ModelOracle::copy(again, fresh);
    const CommandSequenceFile::ReadResult back = CommandSequenceFile::parse(written, again);
    if (!back.ok() || !back.unknown.isEmpty()) {
        for (const CommandSequenceFile::Problem &p : back.malformed)
            std::fprintf(stderr, "re-read line %d \"%s\": %s\n", p.line, qPrintable(p.text),
                         qPrintable(p.reason));
        Fuzz::fail("a written file does not read back", __FILE__, __LINE__);
    }
    FUZZ_CHECK(CommandSequenceFile::contents(again) == written);
    return 0;
}
