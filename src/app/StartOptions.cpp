/*
 * Turns the GUI's argument list into a StartOptions value without reading any other state. The two
 * mode switches come from a substring search over the joined, upper-cased line, separately from
 * the option loop. The loop reads the options one by one and stops at the first error it records.
 * After the loop, checks reject conflicting transport and folder options. parseSocket() and
 * isModeSwitch() are helpers of that loop.
 */
#include "app/StartOptions.h"

namespace {

bool parseSocket(const QString &text, StartOptions &opts)
{
    // HOST:PORT; the last colon splits, so a bracketed IPv6 host "[::1]:5000" works too.
    const qsizetype colon = text.lastIndexOf(u':');
    // colon <= 0 rejects text with no colon and text that starts with one, such as ":5000", which
    // has no host.
    if (colon <= 0)
        return false;
    QString host = text.left(colon);
    // Example: "[::1]:5000" splits at index 5 into "[::1]" and "5000"; the brackets are dropped,
    // giving host "::1" and port 5000.
    if (host.startsWith(u'[') && host.endsWith(u']'))
        host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint port = text.mid(colon + 1).toUInt(&ok);
    // toUInt fails on an empty or non-numeric port; 0 and values above 65535 do not fit the
    // 1..65535 range kept in quint16.
    if (!ok || port == 0 || port > 65535 || host.isEmpty())
        return false;
    opts.socketHost = host;
    opts.socketPort = static_cast<quint16>(port);
    return true;
}

// An argument that carries "-DEBUG" or "-SEIZO" anywhere, in any letter case.
bool isModeSwitch(const QString &argument)
{
    const QString upper = argument.toUpper();
    return upper.contains(QLatin1String("-DEBUG")) || upper.contains(QLatin1String("-SEIZO"));
}

} // namespace

QString StartUsageLine()
{
    return QStringLiteral("usage: TQ5000AlarmOnOff [--port DEVICE | --socket HOST:PORT | --demo] "
                          "[--dir DIR | --user-data] [-DEBUG] [-SEIZO]\n"
                          "Try \"TQ5000AlarmOnOff --help\" for more.\n");
}

QString StartUsage()
{
    return QStringLiteral(
        "usage: TQ5000AlarmOnOff [--port DEVICE | --socket HOST:PORT | --demo] [--dir DIR | --user-data]\n"
        "                        [-DEBUG] [-SEIZO]\n"
        "  --port DEVICE       serial device of the instrument (default: the USB IrDA converter)\n"
        "  --socket HOST:PORT  talk to the instrument over TCP\n"
        "  --demo              demo mode: a simulated instrument, no detector is touched\n"
        "                      (--simulate is the same)\n"
        "  --dir DIR           folder of TQ5000Config.ini, SerialLog.log and data files\n"
        "                      (default: the current folder)\n"
        "  --user-data         use the per-user data folder instead (as the menu entry does)\n"
        "  -DEBUG              show the maintenance commands\n"
        "  -SEIZO              show the factory-only option command\n"
        "  -h, --help          show this text\n"
        "  --version           show the version\n"
        "Options also take the form --name=VALUE. Exit status: 0 done, 1 already running,\n"
        "2 usage error.\n");
}

StartOptions ParseStartOptions(const QStringList &arguments)
{
    StartOptions opts;

    const QString commandLine = arguments.join(u' ').toUpper();
    opts.debugMode = commandLine.contains(QLatin1String("-DEBUG"));
    opts.factoryMode = commandLine.contains(QLatin1String("-SEIZO"));

    int transports = 0;
    // opts.ok() in the loop condition ends the loop at the first error, so the message names the
    // first problem found.
    for (qsizetype i = 0; i < arguments.size() && opts.ok(); ++i) {
        QString name = arguments.at(i);
        QString value;
        bool hasValue = false;
        // Only "--" options split at "=": "-h=x" stays whole, matches nothing and becomes an
        // unknown option. eq > 0 leaves a name that starts with "=" unsplit.
        if (name.startsWith(QLatin1String("--"))) {
            const qsizetype eq = name.indexOf(u'=');
            if (eq > 0) {
                value = name.mid(eq + 1);
                name.truncate(eq);
                hasValue = true;
            }
        }
        const bool takesValue = name == QLatin1String("--port") || name == QLatin1String("--socket") ||
                                name == QLatin1String("--dir");
        // The next argument is taken as the value even when it starts with a dash: "--dir -DEBUG"
        // uses "-DEBUG" as the folder, while the substring search above still sets debugMode.
        if (takesValue && !hasValue) {
            if (i + 1 >= arguments.size()) {
                opts.error = QStringLiteral("%1 needs a value").arg(name);
                break;
            }
            value = arguments.at(++i);
        }

        if (name == QLatin1String("--port")) {
            // "--port=" reaches this point with an empty value; the error is recorded and the loop
            // stops at its next check.
            if (value.isEmpty())
                opts.error = QStringLiteral("--port needs a device name");
            opts.port = value;
            ++transports;
        } else if (name == QLatin1String("--socket")) {
            if (!parseSocket(value, opts))
                opts.error =
                    QStringLiteral("--socket needs HOST:PORT with a port from 1 to 65535, not \"%1\"")
                        .arg(value);
            ++transports;
        } else if (name == QLatin1String("--demo") || name == QLatin1String("--simulate")) {
            if (hasValue)
                opts.error = QStringLiteral("%1 takes no value").arg(name);
            opts.simulate = true;
            // Each occurrence counts, so "--demo --demo" also gets the "only one" error after the
            // loop.
            ++transports;
        } else if (name == QLatin1String("--dir")) {
            if (value.isEmpty())
                opts.error = QStringLiteral("--dir needs a directory");
            opts.dir = value;
        } else if (name == QLatin1String("--user-data")) {
            if (hasValue)
                opts.error = QStringLiteral("--user-data takes no value");
            opts.userData = true;
        } else if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
            // A value such as "--help=x" is ignored here, not refused.
            opts.help = true;
        } else if (name == QLatin1String("--version")) {
            opts.version = true;
        } else if (name.startsWith(u'-') && !isModeSwitch(name)) {
            // Names the argument as typed, "=VALUE" included, because `name` was cut at the "=";
            // arguments without a leading dash are skipped silently.
            opts.error = QStringLiteral("unknown option %1").arg(arguments.at(i));
        }
    }
    // Checked only when the loop ended without error, so an earlier message is never replaced.
    if (opts.ok() && transports > 1)
        opts.error = QStringLiteral("give only one of --port, --socket and --demo");
    if (opts.ok() && opts.userData && !opts.dir.isEmpty())
        opts.error = QStringLiteral("give only one of --dir and --user-data");
    return opts;
}
