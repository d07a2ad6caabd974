/*
 * Turns command-line arguments into simulator settings and copies them onto a SimInstrument and a
 * SimBench. parse() registers every option and fills the SimOptions fields. It returns false with
 * a message in *error for help requests, stray arguments, conflicting endpoints and out-of-range
 * values. apply() and applyBench() then copy the fields across, scaling the power-off silence and
 * bench times by timeScale. All fault options share one CODE[:COUNT|always] syntax read by
 * parseFault(), and --bench text is read by parseBench().
 */
#include "SimOptions.h"

#include "SimInstrument.h"

#include <QCommandLineParser>
#include <cmath>

namespace {

struct FaultOption
{
    const char *name;
    SimFault fault;
};

// Both loops in parse() walk this one table, so one entry both registers an option and reads its
// values.
const FaultOption kFaultOptions[] = {
    {"silence", SimFault::Silence},      {"bad-checksum", SimFault::BadChecksum},
    {"lone-cr", SimFault::LoneCr},       {"nak", SimFault::Nak},
    {"garbage", SimFault::Garbage},      {"no-store", SimFault::NoStore},
    {"wrong-echo", SimFault::WrongEcho}, {"garbled", SimFault::Garbled},
};

// Accepts only a whole number in [low, high]. On failure *out is left untouched, so a caller's
// default survives.
bool toInt(const QString &text, int low, int high, int *out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < low || v > high)
        return false;
    *out = v;
    return true;
}

} // namespace

bool SimOptions::parseFault(const QString &spec, QByteArray *code, int *times)
{
    // The split is at the last colon. "AF,W:3" gives code "AF,W" and 3 uses, "AF" alone gives 1
    // use, and "*:always" gives an empty code and -1.
    const qsizetype colon = spec.lastIndexOf(QLatin1Char(':'));
    const QString codePart = colon < 0 ? spec : spec.left(colon);
    const QString countPart = colon < 0 ? QString() : spec.mid(colon + 1);
    *code = codePart == QLatin1String("*") ? QByteArray() : codePart.toLatin1();
    if (countPart.isEmpty()) {
        *times = 1;
        return true;
    }
    if (countPart == QLatin1String("always")) {
        *times = -1;
        return true;
    }
    // Only counts of 1 to 1000000 are accepted, so 0 or a negative number is refused. -1 comes
    // only from "always".
    return toInt(countPart, 1, 1000000, times);
}

bool SimOptions::parse(const QStringList &args, QString *error)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated TQ-5000 instrument"));
    p.addHelpOption();
    p.addOptions({
        {QStringLiteral("pty"),
         QStringLiteral("Serve on a pseudo-terminal; its path is the first line of output.")},
        {QStringLiteral("tcp"),
         QStringLiteral(
             "Serve on 127.0.0.1:PORT (0: any free port); the address is the first line of output."),
         QStringLiteral("PORT")},
        {QStringLiteral("model"), QStringLiteral("Model text answered to RC,R."), QStringLiteral("TEXT")},
        {QStringLiteral("baud"), QStringLiteral("Pace answers at this baud rate."), QStringLiteral("N")},
        {QStringLiteral("no-sensor"), QStringLiteral("Leave channel CH (0-4) without sensor."),
         QStringLiteral("CH")},
        {QStringLiteral("busy-polls"), QStringLiteral("Completion polls answered busy."),
         QStringLiteral("N")},
        {QStringLiteral("power-off-ms"), QStringLiteral("Silence after power-off."), QStringLiteral("MS")},
        {QStringLiteral("time-scale"),
         QStringLiteral("Multiply the power-off silence by F (0 < F <= 100), as tests scale the program's "
                        "waits."),
         QStringLiteral("F")},
        {QStringLiteral("clock-offset"), QStringLiteral("Instrument clock minus host clock."),
         QStringLiteral("S")},
        {QStringLiteral("listing-bytes"), QStringLiteral("Length of the EF listing."), QStringLiteral("N")},
        {QStringLiteral("split"), QStringLiteral("Hand answers over N bytes at a time."),
         QStringLiteral("N")},
        {QStringLiteral("invalid-clock"), QStringLiteral("Answer HC,R with a date that does not exist.")},
        {QStringLiteral("unplug-after"), QStringLiteral("Unplug after answering N commands."),
         QStringLiteral("N")},
        {QStringLiteral("stats"), QStringLiteral("Write exchange times to FILE at exit."),
         QStringLiteral("FILE")},
        {QStringLiteral("bench"),
         QStringLiteral("Play a bench: N numbered instruments, or serial numbers SERIAL[:MS][@N],... laid on "
                        "one after another (MS: its own present time; @N: taken away after answering N "
                        "commands)."),
         QStringLiteral("LIST")},
        {QStringLiteral("bench-present-ms"),
         QStringLiteral("How long each instrument answers (default 4000)."), QStringLiteral("MS")},
        {QStringLiteral("bench-gap-ms"),
         QStringLiteral("Silence before each instrument and after the last (default 1000)."),
         QStringLiteral("MS")},
        {QStringLiteral("bench-refuse"),
         QStringLiteral("This bench instrument refuses alarm function writes (NAK)."),
         QStringLiteral("SERIAL")},
    });
    for (const FaultOption &f : kFaultOptions)
        p.addOption(
            {QLatin1String(f.name), QStringLiteral("Fault CODE[:COUNT|always]."), QStringLiteral("SPEC")});
    if (!p.parse(args)) {
        *error = p.errorText();
        return false;
    }
    // Help counts as a failure, with the help text in *error, so the caller shows it instead of
    // starting.
    if (p.isSet(QStringLiteral("help"))) {
        *error = p.helpText();
        return false;
    }
    if (!p.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first());
        return false;
    }
    // An absent option leaves *out at its default. A bad value writes the message and returns
    // false, and the || chain below then stops at the first bad option.
    auto number = [&](const char *name, int low, int high, int *out) {
        const QString key = QLatin1String(name);
        if (!p.isSet(key) || toInt(p.value(key), low, high, out))
            return true;
        *error = QStringLiteral("--%1: not a number from %2 to %3: %4")
                     .arg(key)
                     .arg(low)
                     .arg(high)
                     .arg(p.value(key));
        return false;
    };
    if (p.isSet(QStringLiteral("pty")) && p.isSet(QStringLiteral("tcp"))) {
        *error = QStringLiteral("--pty and --tcp exclude each other");
        return false;
    }
    int tcpPort = 0;
    // The offset is read through an int local and copied into clockOffset only once the number and
    // bench checks have passed.
    int offset = static_cast<int>(clockOffset);
    if (!number("tcp", 0, 65535, &tcpPort) || !number("baud", 0, 10000000, &baud) ||
        !number("busy-polls", 0, 1000000, &busyPolls) || !number("power-off-ms", 0, 3600000, &powerOffMs) ||
        !number("clock-offset", -1000000000, 1000000000, &offset) ||
        !number("listing-bytes", 1, 524288, &listingBytes) || !number("split", 0, 1000000, &split) ||
        !number("unplug-after", 0, 1000000000, &unplugAfter) ||
        !number("bench-present-ms", 1, 3600000, &benchPresentMs) ||
        !number("bench-gap-ms", 1, 3600000, &benchGapMs))
        return false;
    if (p.isSet(QStringLiteral("bench")) && !parseBench(p.value(QStringLiteral("bench")), &benchEntries)) {
        *error = QStringLiteral("--bench: expected a count or SERIAL[:MS],...: %1")
                     .arg(p.value(QStringLiteral("bench")));
        return false;
    }
    for (const QString &serial : p.values(QStringLiteral("bench-refuse")))
        benchRefusing.append(serial.toLatin1());
    clockOffset = offset;
    if (p.isSet(QStringLiteral("time-scale"))) {
        bool ok = false;
        const double scale = p.value(QStringLiteral("time-scale")).toDouble(&ok);
        // Written as a negated range so that NaN is also refused, since every comparison with NaN
        // is false.
        if (!ok || !(scale > 0.0 && scale <= 100.0)) {
            *error = QStringLiteral("--time-scale: not a number above 0 and up to 100: %1")
                         .arg(p.value(QStringLiteral("time-scale")));
            return false;
        }
        timeScale = scale;
    }
    // Only --tcp changes endpoint and port here. --pty sets no field in this function and matters
    // here only for the conflict check above.
    if (p.isSet(QStringLiteral("tcp"))) {
        endpoint = Endpoint::Tcp;
        port = static_cast<quint16>(tcpPort);
    }
    if (p.isSet(QStringLiteral("model")))
        model = p.value(QStringLiteral("model")).toLatin1();
    // --no-sensor may repeat. Each value is checked on its own and duplicates are kept.
    for (const QString &ch : p.values(QStringLiteral("no-sensor"))) {
        int c = 0;
        if (!toInt(ch, 0, 4, &c)) {
            *error = QStringLiteral("--no-sensor: not a channel from 0 to 4: %1").arg(ch);
            return false;
        }
        noSensor.append(c);
    }
    invalidClock = p.isSet(QStringLiteral("invalid-clock"));
    statsFile = p.value(QStringLiteral("stats"));
    // Every spec of every fault option becomes its own rule, in table order and then command-line
    // order. apply() arms them in that order, and takeFault() scans them in that order.
    for (const FaultOption &f : kFaultOptions) {
        for (const QString &spec : p.values(QLatin1String(f.name))) {
            Fault fault{f.fault, {}, 1};
            if (!parseFault(spec, &fault.code, &fault.times)) {
                *error =
                    QStringLiteral("--%1: expected CODE[:COUNT|always]: %2").arg(QLatin1String(f.name), spec);
                return false;
            }
            faults.append(fault);
        }
    }
    return true;
}

bool SimOptions::parseBench(const QString &text, QList<SimBench::Entry> *entries)
{
    int count = 0;
    // A bare number from 1 to 100000 means numbered instruments. Anything else is read as a list:
    // "A1:2500@3,B2" gives A1, present 2500 ms and taken away after 3 commands, then B2 with no
    // own present time.
    if (toInt(text, 1, 100000, &count)) {
        *entries = SimBench::numbered(count);
        return true;
    }
    entries->clear();
    for (QString item : text.split(u',')) {
        SimBench::Entry e;
        if (const qsizetype at = item.indexOf(u'@'); at >= 0) {
            // The @N part is cut off before the colon split, so it must come last, as in
            // SERIAL:MS@N.
            if (!toInt(item.mid(at + 1), 1, 1000000, &e.leaveAfter))
                return false;
            item.truncate(at);
        }
        const QStringList parts = item.split(u':');
        e.serial = parts.first().trimmed().toLatin1();
        // A serial must be 1 to 20 characters after trimming. A second colon, or a present time
        // outside 1 to 3600000 ms, rejects the whole list, and so does an empty item between
        // commas.
        if (e.serial.isEmpty() || e.serial.size() > 20 || parts.size() > 2 ||
            (parts.size() == 2 && !toInt(parts.at(1), 1, 3600000, &e.presentMs)))
            return false;
        entries->append(e);
    }
    return !entries->isEmpty();
}

void SimOptions::applyBench(SimBench &bench) const
{
    // Scaled times are rounded to the nearest millisecond and never drop below 1. For example,
    // 4000 ms at scale 0.001 gives 4, and 300 ms gives 1 rather than 0.
    auto scaled = [this](int ms) { return qMax(1, static_cast<int>(std::lround(ms * timeScale))); };
    QList<SimBench::Entry> entries = benchEntries;
    for (SimBench::Entry &e : entries)
        if (e.presentMs > 0)
            e.presentMs = scaled(e.presentMs);
    bench.setEntries(entries);
    bench.setPresentMs(scaled(benchPresentMs));
    bench.setGapMs(scaled(benchGapMs));
    // Repeated --bench-refuse serials collapse into one set member.
    bench.setRefusing(QSet<QByteArray>(benchRefusing.begin(), benchRefusing.end()));
}

void SimOptions::apply(SimInstrument &sim) const
{
    sim.setModel(model);
    sim.setBaudRate(baud);
    sim.setSplitAnswers(split);
    // Only the power-off silence is scaled here; 5000 ms at scale 0.1 becomes 500. Baud pacing,
    // busy polls and the clock offset are not scaled.
    sim.setPowerOffSilence(static_cast<int>(std::lround(powerOffMs * timeScale)));
    sim.setUnplugAfter(unplugAfter);
    SimDevice &device = sim.device();
    for (int ch : noSensor)
        device.setNoSensor(ch);
    device.setBusyPolls(busyPolls);
    device.setClockOffset(clockOffset);
    device.setListingBytes(listingBytes);
    device.setInvalidClock(invalidClock);
    for (const Fault &f : faults)
        sim.injectFault(f.fault, f.code, f.times);
}
