// The configuration file reader over any file. The input is the file "TQ5000Config.ini".
// Invariants: the reading ends (complete, or stopped at a line with a reason) and never throws;
// the file written afterwards from what was read reads back completely and writes again byte for
// byte the same (but for the count of writes), so saving never turns a readable configuration into a broken one.

#include "FuzzSupport.h"
#include "app/AppGlobals.h"
#include "config/ConfigFile.h"
#include "config/DefaultSettings.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

bool writeInput(const QByteArray &bytes)
{
    QFile file(ConfigFile::path());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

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
    static QTemporaryDir dir;
    ResetAppGlobals();
    ResetAppConfig();
    StartDirectory = dir.path();
    if (!writeInput(Fuzz::bytes(data, size)))
        return 0;

    const ConfigFile::ReadResult first = ConfigFile::read();
    FUZZ_CHECK(first.outcome == ConfigFile::ReadResult::Complete ||
               first.outcome == ConfigFile::ReadResult::Stopped);
    if (first.outcome == ConfigFile::ReadResult::Stopped)
        FUZZ_CHECK(first.line >= 1 && !first.reason.isEmpty());

    const QDateTime now(QDate(2024, 1, 15), QTime(9, 30, 12));
    const QByteArray saved = ConfigFile::contents(now);
    if (!writeInput(saved))
        return 0;
    const ConfigFile::ReadResult again = ConfigFile::read();
    if (again.outcome != ConfigFile::ReadResult::Complete)
        std::fprintf(stderr, "re-read stopped at line %d: %s\n", again.line, qPrintable(again.reason));
    FUZZ_CHECK(again.outcome == ConfigFile::ReadResult::Complete);
    FUZZ_CHECK(withoutCount(ConfigFile::contents(now)) == withoutCount(saved));
    return 0;
}
