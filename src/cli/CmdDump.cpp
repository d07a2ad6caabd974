// Memory dumps: the raw flash image and the memory listing.

#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "link/uclKdif.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QObject>

namespace {

// "--first N" / "--last N" (block numbers, decimal or 0x hex) behind the file name.
bool parseRange(const QStringList &args, int *first, int *last, QString *error)
{
    // Everything after the file name is read as name/value pairs from index 1. Any other name, or
    // a name with no value after it, gets the argument-count message. For example "out.bin --first
    // 0x10 --last 20" gives first 16 and last 20. A repeated flag overwrites the earlier value.
    for (qsizetype i = 1; i < args.size(); i += 2) {
        const QString &name = args.at(i);
        if ((name != u"--first" && name != u"--last") || i + 1 >= args.size()) {
            *error = QStringLiteral("dump-flash takes one FILE");
            return false;
        }
        bool ok = false;
        // Base 0 follows the C prefix rules, so "0x1F" and "31" both read as 31. Text that does
        // not parse, or a value outside 0 to 1023, is refused with the flag's own name.
        const int value = args.at(i + 1).toInt(&ok, 0);
        if (!ok || value < 0 || value > 1023) {
            *error = QStringLiteral("%1 must be a block number from 0 to 1023").arg(name);
            return false;
        }
        (name == u"--first" ? *first : *last) = value;
    }
    // This is checked only after all pairs are read, so the flags may come in either order. An end
    // that is not given keeps its default, so "--last 5" alone gives 0-5, and "--first 1000 --last
    // 5" is refused.
    if (*first > *last) {
        *error = QStringLiteral("--first %1 is behind --last %2").arg(*first).arg(*last);
        return false;
    }
    return true;
}

// The failure line of a dump: the file's reason when the file was the problem.
QString dumpFailure(const uclKdif &k, const QString &what)
{
    // When the link holds its own dump error, that error follows the caller's text after a colon.
    // Otherwise the caller's text is used alone.
    if (!k.DumpError().isEmpty())
        return QStringLiteral("%1: %2").arg(what, k.DumpError());
    return what;
}

} // namespace

// This checks only the shape of the arguments and never touches the link. The parsed range is
// thrown away. The starting message covers an empty or dash-led first argument, and parseRange
// replaces it with its own message when the range is at fault.
QString CheckDumpFlash(const QStringList &args)
{
    int first = 0;
    int last = 1023;
    QString error = QStringLiteral("dump-flash needs the FILE to write");
    if (!args.isEmpty() && !args.first().startsWith(u'-') && parseRange(args, &first, &last, &error))
        return {};
    return error;
}

QString CheckDumpList(const QStringList &args)
{
    if (args.size() == 1 && !args.first().startsWith(u'-'))
        return {};
    return args.isEmpty() ? QStringLiteral("dump-list needs the FILE to write")
                          : QStringLiteral("dump-list takes one FILE");
}

// The dump's target (checked again by the link when the dump starts).
bool CheckFilesDump(const CtlOptions &options)
{
    // args.first() needs a non-empty list, which the argument checks above guarantee when they
    // pass. The target is judged by its absolute path, as the dump commands name it.
    const QString why = CtlUnwritable(QFileInfo(options.args.first()).absoluteFilePath());
    if (!why.isEmpty())
        CtlSession::fail(why);
    return why.isEmpty();
}

namespace {

void recordDump(CtlSession &s, const QString &file, bool complete)
{
    // Nothing is recorded unless the session identifies the instrument.
    if (!s.identify())
        return;
    FleetEvent e = FleetEvent::create(FleetEventKind::Dump, s.fleetInstrument(false),
                                      complete ? FleetOutcome::Pass : FleetOutcome::Fail);
    e.detail = file;
    s.record(e);
}

} // namespace

int CmdDumpFlash(CtlSession &s)
{
    const QStringList &args = s.options().args;
    int first = 0;
    int last = 1023;
    QString error = QStringLiteral("usage: dump-flash FILE [--first N] [--last N]");
    // The same argument checks are made again, so a bad range ends with ExitUsage before the link
    // is used.
    if (args.isEmpty() || args.first().startsWith(u'-') || !parseRange(args, &first, &last, &error)) {
        CtlSession::fail(error);
        return ExitUsage;
    }
    const QString file = QFileInfo(args.first()).absoluteFilePath();
    uclKdif &k = s.link();
    // The link's progress text is passed on only while the dump runs. The connection is dropped as
    // soon as GetBinDump returns, so the lambda does not stay attached to the link.
    const auto progress =
        QObject::connect(&k, &uclKdif::DumpMessage, [](const QString &m) { CtlSession::progress(m); });
    const bool ok = k.GetBinDump(file, first, last);
    QObject::disconnect(progress);
    if (!ok) {
        // When BinaryRetry is set, the message blames an unanswered block. Otherwise it names the
        // session's failure cause.
        CtlSession::fail(dumpFailure(
            k, k.BinaryRetry() ? QStringLiteral("the flash dump stopped: a block was not answered in time")
                               : QStringLiteral("the flash dump failed: %1").arg(s.failureCause())));
        recordDump(s, file, false);
        return ExitFailed;
    }
    recordDump(s, QStringLiteral("%1 (flash blocks %2-%3)").arg(file).arg(first).arg(last), true);
    // Each block is 512 bytes. The default 0-1023 is 1024 blocks, or 524288 bytes; 16-20 is 5
    // blocks, or 2560 bytes.
    const int blocks = last - first + 1;
    CtlPrint(s,
             QStringLiteral("FLASH: blocks %1-%2 (%3 bytes) written to %4")
                 .arg(first)
                 .arg(last)
                 .arg(blocks * 512)
                 .arg(file),
             QJsonObject{{QStringLiteral("file"), file},
                         {QStringLiteral("first"), first},
                         {QStringLiteral("last"), last},
                         {QStringLiteral("bytes"), blocks * 512}});
    return ExitDone;
}

int CmdDumpList(CtlSession &s)
{
    const QStringList &args = s.options().args;
    // Exactly one argument, which must not look like an option; anything else is a usage error
    // before the link is touched.
    if (args.size() != 1 || args.first().startsWith(u'-')) {
        CtlSession::fail(QStringLiteral("usage: dump-list FILE"));
        return ExitUsage;
    }
    const QString file = QFileInfo(args.first()).absoluteFilePath();
    uclKdif &k = s.link();
    const auto progress =
        QObject::connect(&k, &uclKdif::DumpMessage, [](const QString &m) { CtlSession::progress(m); });
    const bool ok = k.GetRomDump2(file);
    QObject::disconnect(progress);
    if (!ok) {
        // The message says that the named file was not replaced.
        CtlSession::fail(dumpFailure(k, QStringLiteral("the memory listing failed: %1; %2 was not replaced")
                                            .arg(s.failureCause(), file)));
        recordDump(s, file, false);
        return ExitFailed;
    }
    recordDump(s, QStringLiteral("%1 (memory listing)").arg(file), true);
    CtlPrint(s, QStringLiteral("LISTING: written to %1").arg(file),
             QJsonObject{{QStringLiteral("file"), file}});
    return ExitDone;
}
