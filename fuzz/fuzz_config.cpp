// The configuration file reader over any file. The input is the bytes of "TQ5000Config.ini", read
// from memory as the reader reads a file (decoding and checks included), with no file in between.
// Invariants: the reading ends (complete, stopped at a line with a reason, or the whole file refused
// with a reason and nothing changed) and never throws; the file written afterwards from what was
// read, read on a fresh start, reads back completely and writes again byte for byte the same (but
// for the count of writes), so saving never turns a readable configuration into a broken one.

#include "FuzzSupport.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "config/ConfigFile.h"
#include "config/DefaultSettings.h"

#include <QDateTime>
#include <QSet>

namespace {

// The file without its "Execute Count" line, which counts the writes and so goes up by one.
QByteArray withoutCount(QByteArray file)
{
    const qsizetype from = file.indexOf("\nExecute Count\t");
    if (from < 0)
        return file;
    const qsizetype to = file.indexOf('\n', from + 1);
    return file.remove(from, (to < 0 ? file.size() : to) - from);
}

// The configuration and default settings as a fresh start has them, made once (a copy shares its
// texts, where making them anew costs a twentieth of a run).
struct FreshConfig
{
    AppConfig config;
    clsInstrument defaults;
};

void resetConfig()
{
    static const FreshConfig fresh = [] {
        ResetAppConfig();
        return FreshConfig{Config, DefaultSettings};
    }();
    Config = fresh.config;
    DefaultSettings = fresh.defaults;
}

// Globals, configuration and default settings as the program starts with them.
void freshStart()
{
    ResetAppGlobals();
    resetConfig();
}

// Calls `take` with each line of `file` (without its line end).
template <typename Take> void forEachLine(QByteArrayView file, Take take)
{
    while (!file.isEmpty()) {
        const qsizetype end = file.indexOf('\n');
        take(end < 0 ? file : file.first(end));
        file = end < 0 ? QByteArrayView() : file.sliced(end + 1);
    }
}

// The lines of `file` that the fresh start's file `fresh` does not hold, with their line ends.
QByteArray changedLines(const QByteArray &file, const QByteArray &fresh)
{
    static const QSet<size_t> freshLines = [&fresh] {
        QSet<size_t> set;
        forEachLine(fresh, [&set](QByteArrayView line) { set.insert(qHash(line)); });
        return set;
    }();
    QByteArray changed;
    forEachLine(file, [&changed](QByteArrayView line) {
        if (!freshLines.contains(qHash(line)))
            changed.append(line).append('\n');
    });
    return changed;
}

// Reads `file` on a fresh start: it reads completely and writes itself again.
void checkReadsBack(const QByteArray &file, const QByteArray &toRead, const QDateTime &now)
{
    freshStart();
    const ConfigFile::ReadResult again = ConfigFile::parse(toRead);
    if (again.outcome != ConfigFile::ReadResult::Complete)
        std::fprintf(stderr, "re-read stopped at line %d: %s\n", again.line, qPrintable(again.reason));
    FUZZ_CHECK(again.outcome == ConfigFile::ReadResult::Complete);
    FUZZ_CHECK(withoutCount(ConfigFile::contents(now)) == withoutCount(file));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    const QDateTime now(QDate(2024, 1, 15), QTime(9, 30, 12));
    // The file of a fresh start, checked once as a whole.
    static const QByteArray defaults = [&now] {
        freshStart();
        QByteArray file = ConfigFile::contents(now);
        checkReadsBack(file, file, now);
        return file;
    }();
    freshStart();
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
    // Each line sets values of its own: the lines a fresh start's file also holds set what a fresh
    // start already has (checked once above), so reading the others on a fresh start is reading
    // the whole file, at a fraction of the cost.
    checkReadsBack(saved, changedLines(saved, defaults), now);
    return 0;
}
