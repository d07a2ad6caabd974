// The configuration file reader over any file. The input is the bytes of "TQ5000Config.ini", read
// from memory as the reader reads a file (decoding and checks included), with no file in between.
// Invariants: the reading ends (complete, stopped at a line with a reason, or the whole file refused
// with a reason and nothing changed) and never throws;
// the file written afterwards from what was read reads back completely and writes again byte for
// byte the same (but for the count of writes), so saving never turns a readable configuration into a broken one.

#include "FuzzSupport.h"
#include "app/AppGlobals.h"
#include "config/ConfigFile.h"
#include "config/DefaultSettings.h"

#include <QDateTime>
#include <QSet>

namespace {

// The file without its "Execute Count" line, which counts the writes and so goes up by one.
QByteArray withoutCount(const QByteArray &file)
{
    QList<QByteArray> lines = file.split('\n');
    lines.removeIf([](const QByteArray &line) { return line.startsWith("Execute Count\t"); });
    return lines.join('\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    const QDateTime now(QDate(2024, 1, 15), QTime(9, 30, 12));
    ResetAppGlobals();
    ResetAppConfig();
    static const QByteArray defaults = ConfigFile::contents(now);
    const ConfigFile::ReadResult first = ConfigFile::parse(Fuzz::bytes(data, size));
    FUZZ_CHECK(first.outcome == ConfigFile::ReadResult::Complete ||
               first.outcome == ConfigFile::ReadResult::Stopped ||
               first.outcome == ConfigFile::ReadResult::Unreadable);
    if (first.outcome == ConfigFile::ReadResult::Stopped)
        FUZZ_CHECK(first.line >= 1 && !first.reason.isEmpty());
    const QByteArray saved = ConfigFile::contents(now);
    if (first.outcome == ConfigFile::ReadResult::Unreadable) {
        FUZZ_CHECK(!first.reason.isEmpty());
        FUZZ_CHECK(saved == defaults); // a refused file changed nothing
    }

    // Most inputs leave most values at their defaults, so the same file comes out again and again:
    // each one is checked once (by its hash), which keeps the run fast.
    static QSet<size_t> checked;
    if (checked.contains(qHash(saved)))
        return 0;
    if (checked.size() < 100000)
        checked.insert(qHash(saved));
    const ConfigFile::ReadResult again = ConfigFile::parse(saved);
    if (again.outcome != ConfigFile::ReadResult::Complete)
        std::fprintf(stderr, "re-read stopped at line %d: %s\n", again.line, qPrintable(again.reason));
    FUZZ_CHECK(again.outcome == ConfigFile::ReadResult::Complete);
    FUZZ_CHECK(withoutCount(ConfigFile::contents(now)) == withoutCount(saved));
    return 0;
}
