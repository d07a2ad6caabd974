#include "cli/CtlOptions.h"

namespace {

bool takeValue(const QStringList &a, int &i, QString &out, QString &error)
{
    if (i + 1 >= a.size() || a.at(i + 1).startsWith(QStringLiteral("--"))) {
        error = QStringLiteral("option %1 needs a value").arg(a.at(i));
        return false;
    }
    out = a.at(++i);
    return true;
}

bool takeInt(const QStringList &a, int &i, int lo, int hi, int &out, QString &error)
{
    QString v;
    if (!takeValue(a, i, v, error))
        return false;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok || n < lo || n > hi) {
        error =
            QStringLiteral("option %1 takes a whole number from %2 to %3").arg(a.at(i - 1)).arg(lo).arg(hi);
        return false;
    }
    out = n;
    return true;
}

bool setLink(CtlOptions &o, CtlOptions::Link link, const QString &opt)
{
    if (o.link != CtlOptions::Link::FindConverter && o.link != link) {
        o.error = QStringLiteral("%1: give only one of --port, --socket and --simulate").arg(opt);
        return false;
    }
    o.link = link;
    return true;
}

bool parseEndpoint(CtlOptions &o, const QString &text)
{
    const qsizetype colon = text.lastIndexOf(u':');
    bool ok = false;
    const uint port = colon > 0 ? text.mid(colon + 1).toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        o.error = QStringLiteral("--socket takes HOST:PORT, not \"%1\"").arg(text);
        return false;
    }
    o.socketHost = text.left(colon);
    o.socketPort = static_cast<quint16>(port);
    return true;
}

} // namespace

CtlOptions CtlOptions::parse(const QStringList &a)
{
    CtlOptions o;
    for (int i = 0; i < a.size() && o.error.isEmpty(); ++i) {
        const QString &arg = a.at(i);
        if (!o.command.isEmpty()) {
            o.args << arg;
        } else if (arg == QLatin1String("--port")) {
            if (setLink(o, Link::Port, arg))
                takeValue(a, i, o.port, o.error);
        } else if (arg == QLatin1String("--socket")) {
            QString v;
            if (setLink(o, Link::Socket, arg) && takeValue(a, i, v, o.error))
                parseEndpoint(o, v);
        } else if (arg == QLatin1String("--simulate")) {
            setLink(o, Link::Simulate, arg);
        } else if (arg == QLatin1String("--settings")) {
            takeValue(a, i, o.settings, o.error);
        } else if (arg == QLatin1String("--retry")) {
            takeInt(a, i, 1, 100, o.retry, o.error);
        } else if (arg == QLatin1String("--timeout")) {
            takeInt(a, i, 1, 3276, o.timeout, o.error);
        } else if (arg == QLatin1String("--dir")) {
            takeValue(a, i, o.dir, o.error);
        } else if (arg == QLatin1String("--json")) {
            o.json = true;
        } else if (arg.startsWith(QStringLiteral("--"))) {
            o.error = QStringLiteral("unknown option %1").arg(arg);
        } else {
            o.command = arg;
        }
    }
    if (o.error.isEmpty() && o.command.isEmpty())
        o.error = QStringLiteral("no command given");
    return o;
}

QString CtlOptions::usage()
{
    return QStringLiteral(
        "usage: tq5000ctl [--port DEVICE | --socket HOST:PORT | --simulate] [--settings \"921600,n,8,1\"]\n"
        "                 [--retry N] [--timeout SECONDS] [--dir DIR] [--json] COMMAND [ARGS]\n"
        "commands:\n"
        "  status            connect and print the model and the alarm function state\n"
        "  alarm on|off      switch the alarm function and print the state the instrument reports\n"
        "  read              read every setting and the latest calibrations\n"
        "  clock             set the instrument's clock to the PC's\n"
        "  pump lo|hi|off    set the pump\n"
        "  check-data        write the check data\n"
        "  clear-data        clear the data log\n"
        "  clear-power-log   clear the power log\n"
        "  defaults          restore the factory defaults\n"
        "  power-off         switch the instrument off\n"
        "  dump-flash FILE [--first N] [--last N]\n"
        "                    copy flash blocks 0-1023 (512 bytes each) into an image file\n"
        "  dump-list FILE    write the memory listing\n"
        "  zero              zero calibration of every channel\n"
        "  span CH=VALUE ... span calibration of channels 1-5 with their span gas concentrations\n"
        "  live [--count N]  live readings once a second (default 10)\n"
        "  write FILE.json [--dry-run]\n"
        "                    write the settings the file names (keys as in read --json) and read\n"
        "                    them back; --dry-run reads the instrument and prints the write\n"
        "                    commands without sending any\n");
}
