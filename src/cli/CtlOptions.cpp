/*
 * Turns tq5000ctl's command line into a CtlOptions and builds the usage and help text from the
 * same tables. parse registers every common option and every command's own option with one
 * QCommandLineParser, so a value is taken as a value wherever it stands. It then finds the command
 * and checks the common options in a fixed order that stops at the first error. Last, it refuses
 * options of other commands and appends the command's own ones behind its positional arguments.
 * The help functions split each synopsis at its first double space into arguments and help, and
 * lay them out in two columns.
 */
#include "cli/CtlOptions.h"

#include "cli/CtlCommands.h"
#include "fleet/FleetLocation.h"
#include "link/SerialTransport.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>

namespace {

// A plain char table so the list can be constexpr; an empty valueName marks a switch, which
// commonOptionsText tests by its first character.
struct GlobalOption
{
    const char *name;
    const char *valueName; // "" for a switch
    const char *help;
};

// The options every command takes, in the order the help lists them.
constexpr GlobalOption GlobalOptions[] = {
    {"port", "DEVICE",
     "serial device of the instrument (/dev/ttyUSB0, COM7); default: the USB IrDA converter"},
    {"socket", "HOST:PORT", "talk to the instrument over TCP"},
    {"demo", "", "demo mode: a simulated instrument that keeps its state between runs (also --simulate)"},
    {"demo-reset", "", "start the demo's simulated instrument afresh (also --simulate-reset)"},
    {"settings", "TEXT", "serial line settings (default 921600,n,8,1)"},
    {"retry", "N", "repeats of an unanswered command, 1-100 (default 3)"},
    {"timeout", "SECONDS", "time for each answer, 1-3276 (default 3)"},
    {"dir", "DIR", "folder of the serial log SerialLog.log (default: the per-user state folder)"},
    {"log", "FILE", "write the serial log to FILE"},
    {"fleet-db", "URL",
     "the fleet record: postgresql://USER@HOST[:PORT]/DATABASE or an SQLite file (default: fleet.sqlite in "
     "the per-user data folder)"},
    {"technician", "NAME",
     "the technician recorded with every event and on certificates; remembered for later runs and the "
     "window"},
    {"json", "", "print the result as JSON"},
    {"help", "", "show this help; COMMAND --help shows the help of one command"},
    {"version", "", "show the version"},
};

// Puts the dashes back on a name the parser reports: "-h" for a one-letter name, "--port" for any
// other.
QString dashed(const QString &name)
{
    return name.size() == 1 ? u'-' + name : QStringLiteral("--") + name;
}

// The parser knows the common options and every command's own ones, so that the value of any
// option is taken as a value wherever it stands; whether it belongs to the command is checked later.
void addOptions(QCommandLineParser &parser)
{
    for (const GlobalOption &g : GlobalOptions) {
        QStringList names{QString::fromLatin1(g.name)};
        // help also answers to -h. demo and demo-reset also answer to simulate and simulate-reset,
        // with the demo name kept first, so isSet("demo") is true for either spelling.
        if (names.first() == u"help")
            names.prepend(QStringLiteral("h"));
        // The demo's older names.
        if (names.first().startsWith(QLatin1String("demo")))
            names << QString(names.first()).replace(QLatin1String("demo"), QLatin1String("simulate"));
        parser.addOption(
            QCommandLineOption(names, QString::fromLatin1(g.help), QString::fromLatin1(g.valueName)));
    }
    // Each own option is registered once per name, since lot belongs to two commands; whether a
    // given option fits the chosen command is decided in takeCommandOptions.
    QStringList seen;
    for (const CtlCommand &c : CtlCommands()) {
        for (const CtlCommandOption &o : c.options) {
            if (seen.contains(o.name))
                continue;
            seen << o.name;
            parser.addOption(QCommandLineOption(o.name, o.help, o.valueName));
        }
    }
}

// Unknown options come first, and only the first is named. The parser's text "Missing value after
// '--port'." is reworded by cutting between its first two quotes. The quote is at index 20,
// mid(21) is "--port'.", and section 0 up to the next quote is "--port". Any other text passes
// unchanged.
QString parserError(const QCommandLineParser &parser)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (!unknown.isEmpty())
        return QStringLiteral("unknown option %1").arg(dashed(unknown.first()));
    QString text = parser.errorText();
    if (text.startsWith(QLatin1String("Missing value after"))) {
        const qsizetype quote = text.indexOf(u'\'');
        return QStringLiteral("option %1 needs a value").arg(text.mid(quote + 1).section(u'\'', 0, 0));
    }
    return text;
}

// A value that is missing or is the next option taken by mistake ("--port --json").
bool needsValue(const QCommandLineParser &parser, const char *name, QString *out, QString *error)
{
    const QString key = QString::fromLatin1(name);
    if (!parser.isSet(key))
        return false;
    *out = parser.value(key);
    if (out->trimmed().isEmpty() || out->startsWith(u'-'))
        *error = QStringLiteral("option --%1 needs a value, not \"%2\"").arg(key, *out);
    return true;
}

// False both when the option is absent and when its value is refused, so only error tells the two
// apart; out keeps its default unless the value parses within lo..hi. Example: --retry 0 gives:
// option --retry takes a whole number from 1 to 100, not "0".
bool takeInt(const QCommandLineParser &parser, const char *name, int lo, int hi, int *out, QString *error)
{
    const QString key = QString::fromLatin1(name);
    if (!parser.isSet(key))
        return false;
    const QString text = parser.value(key);
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < lo || n > hi) {
        *error = QStringLiteral("option --%1 takes a whole number from %2 to %3, not \"%4\"")
                     .arg(QString::fromLatin1(name))
                     .arg(lo)
                     .arg(hi)
                     .arg(text);
        return false;
    }
    *out = n;
    return true;
}

bool parseEndpoint(CtlOptions &o, const QString &text)
{
    // Split at the last colon so a bracketed IPv6 host keeps its colons: "[::1]:5000" gives host
    // "::1" and port 5000. No colon, or a colon at the start (":5000"), leaves ok false and sets
    // the error. The range is checked before the cast to 16 bits, so 70000 is refused, not
    // wrapped.
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    QString host = text.left(colon);
    if (host.startsWith(u'[') && host.endsWith(u']')) // "[::1]:5000"
        host = host.mid(1, host.size() - 2);
    if (!ok || port == 0 || port > 65535 || host.isEmpty()) {
        o.error =
            QStringLiteral("--socket takes HOST:PORT with a port from 1 to 65535, not \"%1\"").arg(text);
        return false;
    }
    o.socketHost = host;
    o.socketPort = static_cast<quint16>(port);
    return true;
}

// Checks the text by letting a throwaway SerialTransport parse it with the same setSettings that
// opening the port uses; a refused text arrives as a thrown exception.
bool settingsValid(const QString &text)
{
    try {
        SerialTransport probe;
        probe.setSettings(text);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// --port, --socket and --demo each count once, and --demo-reset alone also selects the demo; two
// or more is an error unless a value error was reported first. A value error on --port skips
// --socket entirely.
void takeLink(const QCommandLineParser &parser, CtlOptions &o)
{
    int links = 0;
    QString value;
    if (needsValue(parser, "port", &value, &o.error)) {
        o.link = CtlOptions::Link::Port;
        o.port = value;
        ++links;
    }
    if (o.error.isEmpty() && needsValue(parser, "socket", &value, &o.error)) {
        o.link = CtlOptions::Link::Socket;
        ++links;
        if (o.error.isEmpty())
            parseEndpoint(o, value);
    }
    const bool reset = parser.isSet(QStringLiteral("demo-reset"));
    if (parser.isSet(QStringLiteral("demo")) || reset) {
        o.link = CtlOptions::Link::Simulate;
        o.demoReset = reset;
        ++links;
    }
    if (o.error.isEmpty() && links > 1)
        o.error = QStringLiteral("give only one of --port, --socket and --demo");
}

// A --dir must already be a directory. A --log file need not exist, but its folder must; a
// relative path is resolved against the current directory.
void takeFiles(const QCommandLineParser &parser, CtlOptions &o)
{
    if (o.error.isEmpty() && needsValue(parser, "dir", &o.dir, &o.error) && o.error.isEmpty() &&
        !QFileInfo(o.dir).isDir())
        o.error = QStringLiteral("--dir: no such directory \"%1\"").arg(o.dir);
    if (o.error.isEmpty() && needsValue(parser, "log", &o.logFile, &o.error) && o.error.isEmpty()) {
        const QFileInfo file(o.logFile);
        if (file.isDir() || !file.absoluteDir().exists())
            o.error = QStringLiteral("--log: \"%1\" is not a file in an existing folder").arg(o.logFile);
    }
}

// The link, settings, retry, timeout, files, fleet record and technician are checked in this
// order, and each step runs only while error is empty, so the first problem is the one reported;
// --json is read in any case.
void takeCommon(const QCommandLineParser &parser, CtlOptions &o)
{
    takeLink(parser, o);
    if (o.error.isEmpty() && needsValue(parser, "settings", &o.settings, &o.error) && o.error.isEmpty() &&
        !settingsValid(o.settings))
        o.error = QStringLiteral("--settings: \"%1\" is not of the form 921600,n,8,1").arg(o.settings);
    if (o.error.isEmpty())
        takeInt(parser, "retry", 1, 100, &o.retry, &o.error);
    if (o.error.isEmpty())
        takeInt(parser, "timeout", 1, 3276, &o.timeout, &o.error);
    takeFiles(parser, o);
    if (o.error.isEmpty() && needsValue(parser, "fleet-db", &o.fleetDb, &o.error) && o.error.isEmpty()) {
        QString why;
        if (!FleetLocation::parse(o.fleetDb, &why))
            o.error =
                QStringLiteral("--fleet-db: %1").arg(why); // the reason only: the URL may hold a password
    }
    if (o.error.isEmpty())
        needsValue(parser, "technician", &o.technician, &o.error);
    o.json = parser.isSet(QStringLiteral("json"));
}

// The command's own options go behind its arguments; those of other commands are refused.
void takeCommandOptions(const QCommandLineParser &parser, const CtlCommand &command, CtlOptions &o)
{
    // Every command's options are scanned, since the parser accepted all of them. The first one
    // given that the chosen command does not declare ends the parse: "live --first 3" gives:
    // option --first does not apply to live.
    for (const CtlCommand &other : CtlCommands()) {
        for (const CtlCommandOption &opt : other.options) {
            if (!parser.isSet(opt.name))
                continue;
            const bool own = std::any_of(command.options.cbegin(), command.options.cend(),
                                         [&opt](const CtlCommandOption &c) { return c.name == opt.name; });
            if (!own) {
                o.error = QStringLiteral("option --%1 does not apply to %2").arg(opt.name, command.name);
                return;
            }
        }
    }
    // Own options are appended in the order the command declares them, not the order typed:
    // "dump-flash --last 9 img --first 2" gives args ["img", "--first", "2", "--last", "9"]. A
    // switch such as --dry-run adds only its name.
    for (const CtlCommandOption &opt : command.options) {
        if (!parser.isSet(opt.name))
            continue;
        o.args << QStringLiteral("--") + opt.name;
        if (!opt.valueName.isEmpty())
            o.args << parser.value(opt.name);
    }
}

} // namespace

CtlOptions CtlOptions::parse(const QStringList &arguments)
{
    CtlOptions o;
    QCommandLineParser parser;
    // Single-dash words count as long options, so "-port X" works like "--port X", and "-h" finds
    // the h alias.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    addOptions(parser);
    // QCommandLineParser::parse expects the program name first, so a placeholder is put in front;
    // on failure, only error is set.
    if (!parser.parse(QStringList{QStringLiteral("tq5000ctl")} + arguments)) {
        o.error = parserError(parser);
        return o;
    }
    QStringList positional = parser.positionalArguments();
    o.help = parser.isSet(QStringLiteral("help"));
    o.version = parser.isSet(QStringLiteral("version"));
    // "help live" becomes --help for the command live.
    if (!positional.isEmpty() && positional.first() == u"help") {
        o.help = true;
        positional.removeFirst();
    }
    o.command = positional.value(0);
    o.args = positional.mid(1);

    // An unknown command is an error even with --help or --version. With a known command or none,
    // help and version return before any common option is checked, so "--help --retry 0" still
    // shows the help. Without either, a missing command is an error.
    const CtlCommand *command = o.command.isEmpty() ? nullptr : FindCtlCommand(o.command);
    if (!o.command.isEmpty() && !command)
        o.error = QStringLiteral("unknown command \"%1\"").arg(o.command);
    else if (o.help || o.version)
        return o;
    else if (!command)
        o.error = QStringLiteral("no command given");
    if (!o.error.isEmpty())
        return o;
    takeCommon(parser, o);
    if (o.error.isEmpty())
        takeCommandOptions(parser, *command, o);
    return o;
}

namespace {

// "ARGS" part of a synopsis ("on|off  switch ..." -> "on|off"), then its options.
QString commandArguments(const CtlCommand &c)
{
    // Example: alarm gives "on|off", and dump-flash gives "FILE [--first N] [--last N]". live,
    // whose synopsis has no double space, gives only "[--count N]".
    const qsizetype gap = c.synopsis.indexOf(QLatin1String("  "));
    QStringList parts;
    if (gap > 0)
        parts << c.synopsis.left(gap);
    for (const CtlCommandOption &o : c.options)
        parts << (o.valueName.isEmpty() ? QStringLiteral("[--%1]").arg(o.name)
                                        : QStringLiteral("[--%1 %2]").arg(o.name, o.valueName));
    return parts.join(u' ');
}

QString commandHelp(const CtlCommand &c)
{
    // The help is what follows the double space, trimmed; a synopsis without one is help only, as
    // for status.
    const qsizetype gap = c.synopsis.indexOf(QLatin1String("  "));
    return gap > 0 ? c.synopsis.mid(gap).trimmed() : c.synopsis;
}

// Two columns: the left one 24 characters wide, a longer entry puts its help on the next line.
QString row(const QString &left, const QString &help)
{
    // The two leading spaces count toward the width. "  status" is 8 characters and is padded to
    // 24 before its help. An entry of 24 or more, such as "  calibration-report FILE.pdf [--lot
    // LOT]", gets its help on the next line, indented 24 spaces. The help itself is never wrapped.
    constexpr int Width = 24;
    const QString head = QStringLiteral("  ") + left;
    if (head.size() < Width)
        return head.leftJustified(Width) + help + u'\n';
    return head + u'\n' + QString(Width, u' ') + help + u'\n';
}

QString commonOptionsText()
{
    QString out;
    for (const GlobalOption &g : GlobalOptions) {
        QString left = QStringLiteral("--") + QString::fromLatin1(g.name);
        if (*g.valueName)
            left += u' ' + QString::fromLatin1(g.valueName);
        if (left == u"--help")
            left = QStringLiteral("-h, --help");
        out += row(left, QString::fromLatin1(g.help));
    }
    return out;
}

} // namespace

QString CtlOptions::usageLine(const CtlCommand *command)
{
    // Without a command, one generic line; with one, its name and arguments, e.g. "usage:
    // tq5000ctl [OPTIONS] live [--count N]".
    if (!command)
        return QStringLiteral("usage: tq5000ctl [OPTIONS] COMMAND [ARGS]  (tq5000ctl --help lists them)");
    QString line = QStringLiteral("usage: tq5000ctl [OPTIONS] ") + command->name;
    const QString args = commandArguments(*command);
    if (!args.isEmpty())
        line += u' ' + args;
    return line;
}

QString CtlOptions::helpText()
{
    QString out =
        usageLine() + QStringLiteral("\n\nThe instrument link without windows, for scripted service work.\n"
                                     "\nCommands:\n");
    for (const CtlCommand &c : CtlCommands())
        out += row((c.name + u' ' + commandArguments(c)).trimmed(), commandHelp(c));
    out += QStringLiteral("\nOptions (before or after the command):\n") + commonOptionsText();
    out += QStringLiteral(
        "\nChannels are numbered 1 to 5 (CH1 to CH5) in every command; JSON arrays list them in that "
        "order.\n"
        "A value the instrument does not use is shown as \"-----\", in JSON as null.\n"
        "Exit status: 0 done; 1 the instrument did not answer, refused, did not confirm, the line was "
        "lost,\n"
        "or it is not a supported model; 2 usage error; 3 the port or socket could not be opened.\n");
    return out;
}

QString CtlOptions::helpText(const CtlCommand &command)
{
    QString out = usageLine(&command) + QStringLiteral("\n\n") + commandHelp(command) + u'\n';
    if (!command.options.isEmpty()) {
        out += QStringLiteral("\nOptions of %1:\n").arg(command.name);
        for (const CtlCommandOption &o : command.options)
            out += row(QStringLiteral("--%1 %2").arg(o.name, o.valueName).trimmed(), o.help);
    }
    out += QStringLiteral("\nCommon options:\n") + commonOptionsText();
    return out;
}
