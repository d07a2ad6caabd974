// Calibration commands: zero and span calibration with their record, live readings, and the
// calibration certificate.

#include "app/CalibrationCertificate.h"
#include "app/CalibrationRecord.h"
#include "app/TimeSource.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "fleet/FleetCalibration.h"
#include "fleet/FleetSettings.h"
#include "link/CalibrationRun.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/CalibrationResults.h"
#include "model/GasValues.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <array>

namespace {

constexpr int Channels = 5;

// One line per asked channel ("CH1: calibrated") and the JSON array of the same; a channel without
// the instrument's verdict says why ("CH1: result unknown"), never "calibrated" or "not calibrated".
QString channelText(CalibrationOutcome outcome)
{
    switch (outcome) {
    case CalibrationOutcome::Pass: return QStringLiteral("calibrated");
    case CalibrationOutcome::Fail: return QStringLiteral("not calibrated");
    case CalibrationOutcome::Unknown: return QStringLiteral("result unknown");
    default: break;
    }
    return CalibrationOutcomes::caption(outcome).toLower();
}

void printResults(CtlSession &s, const CalibrationResults &run)
{
    const QString title = run.zero ? QStringLiteral("zero") : QStringLiteral("span");
    QStringList lines{title.toUpper() + QStringLiteral(" CALIBRATION: finished")};
    QJsonArray results;
    for (int i = 0; i < Channels; ++i) {
        const auto c = std::size_t(i);
        if (!run.calibrated[c])
            continue;
        const QString outcome = CalibrationOutcomes::caption(run.outcome[c]);
        lines << QStringLiteral("CH%1: %2").arg(i + 1).arg(channelText(run.outcome[c]));
        results.append(
            QJsonObject{{QStringLiteral("channel"), i + 1},
                        {QStringLiteral("gas"), run.gas[c]},
                        {QStringLiteral("result"), outcome},
                        {QStringLiteral("calibrated"), run.outcome[c] == CalibrationOutcome::Pass}});
    }
    CtlPrint(s, lines.join(u'\n'),
             QJsonObject{{QStringLiteral("calibration"), title}, {QStringLiteral("channels"), results}});
}

QString startDirectory(const CtlSession &s)
{
    return s.options().dir.isEmpty() ? QDir::currentPath() : s.options().dir;
}

// Reads what the record needs before a calibration (CalibrationRun::prepare).
bool prepareRecord(CtlSession &s, CalibrationResults &run, clsInstrument &gas)
{
    QString why;
    if (!CalibrationRun::prepare(s.link(), s.model(), gas, run, &why)) {
        CtlSession::fail(why);
        return false;
    }
    run.user = FleetSettings::technician();
    return true;
}

// The run into the fleet record and, for the channels with a verdict, the instrument's CSV history.
// A CSV that cannot be written fails the command: the calibration itself is done.
bool recordResults(CtlSession &s, const CalibrationResults &run)
{
    const FleetInstrument who = s.fleetInstrument(true);
    s.record(FleetCalibration::event(run, who));
    const QList<CalibrationRecord::Row> rows = run.rows();
    if (rows.isEmpty() || !who.identified())
        return true;
    QString error;
    const QString path = CalibrationRecord::filePath(startDirectory(s), run.serialNo);
    if (!CalibrationRecord::append(path, rows, &error)) {
        CtlSession::fail(QStringLiteral("calibration record not written: ") + error);
        return false;
    }
    return true;
}

// Prints the outcome and gives the exit status: 0 only when every asked channel passed.
int finishRun(CtlSession &s, const CalibrationResults &run)
{
    const QString why = CalibrationRun::failureText(s.link(), run);
    const bool recorded = recordResults(s, run);
    if (!why.isEmpty())
        CtlSession::fail(QStringLiteral("the %1 calibration has no result for every channel: %2")
                             .arg(run.zero ? QStringLiteral("zero") : QStringLiteral("span"),
                                  s.interrupted() ? QStringLiteral("interrupted") : why));
    printResults(s, run);
    for (int i = 0; i < Channels; ++i)
        if (run.outcome[std::size_t(i)] == CalibrationOutcome::Fail)
            CtlSession::fail(QStringLiteral("CH%1 %2: the instrument failed the %3 calibration")
                                 .arg(i + 1)
                                 .arg(run.gas[std::size_t(i)],
                                      run.zero ? QStringLiteral("zero") : QStringLiteral("span")));
    return run.allPassed() && recorded ? ExitDone : ExitFailed;
}

} // namespace

// Zero calibration of every fitted channel. Succeeds only when every one of them passed.
int CmdZero(CtlSession &s)
{
    if (!s.options().args.isEmpty()) {
        CtlSession::fail(QStringLiteral("zero takes no arguments"));
        return ExitUsage;
    }
    CalibrationResults run;
    run.calibrated = {true, true, true, true, true};
    clsInstrument gas;
    if (!prepareRecord(s, run, gas))
        return ExitFailed;
    CtlSession::progress(QStringLiteral("zero calibration running..."));
    CalibrationRun::zero(s.link(), s.model(), run);
    return finishRun(s, run);
}

namespace {

// CH=VALUE arguments: channels 1 to 5, each once, the span gas concentration in the channel's unit
// (up to 5 characters). Returns the usage error, or "" with `asked` and `values` filled.
QString parseSpan(const QStringList &args, std::array<bool, Channels> &asked,
                  std::array<QString, Channels> &values)
{
    if (args.isEmpty())
        return QStringLiteral("span needs CH=VALUE for at least one channel (1-5)");
    for (const QString &arg : args) {
        const QStringList parts = arg.split(u'=');
        bool chOk = false;
        bool valueOk = false;
        const int ch = parts.size() == 2 ? parts.at(0).toInt(&chOk) : 0;
        const QString value = parts.size() == 2 ? parts.at(1).trimmed() : QString();
        const double v = value.toDouble(&valueOk);
        if (!chOk || ch < 1 || ch > Channels || !valueOk || v < 0 || value.size() > 5 ||
            asked[static_cast<size_t>(ch - 1)])
            return QStringLiteral("span: \"%1\" is not CH=VALUE (channels 1-5, each once, values of up to 5 "
                                  "characters)")
                .arg(arg);
        asked[static_cast<size_t>(ch - 1)] = true;
        values[static_cast<size_t>(ch - 1)] = value;
    }
    return {};
}

// "--count N" behind the arguments; 0 when they are not that.
int liveCount(const QStringList &args)
{
    if (args.isEmpty())
        return 10;
    bool ok = false;
    const int count = args.size() == 2 && args.at(0) == u"--count" ? args.at(1).toInt(&ok) : 0;
    return ok && count > 0 ? count : 0;
}

// One reading per channel, rounded to the channel's decimals; a special code ("-----", "OVER")
// as its text.
QJsonArray liveRow(const clsInstrument &m, const std::array<float, Channels> &values)
{
    QJsonArray row;
    for (int i = 0; i < Channels; ++i) {
        const float v = values[static_cast<size_t>(i)];
        const QString text = FormatReading(v, m.GasPoint(i), false, 1);
        if (v == -101.0f)
            row.append(QJsonValue()); // missing or not used: null, as in read --json
        else if (SpecialReadingText(v))
            row.append(text);
        else
            row.append(text.toDouble());
    }
    return row;
}

// "CH1 CH4 12.5 %LEL  CH2 O2 20.9 vol%  ..." with the channel's decimals; no value for a channel
// without sensor.
QString liveLine(const clsInstrument &m, const QJsonArray &row)
{
    QStringList cells;
    for (int i = 0; i < Channels; ++i) {
        if (!m.GasEnabled(i)) {
            cells << QStringLiteral("CH%1 -----").arg(i + 1);
            continue;
        }
        const QJsonValue v = row.at(i);
        // A channel with a sensor whose reading did not arrive: missing, never a number.
        const QString value = v.isNull() ? QStringLiteral("(missing)")
                              : v.isString()
                                  ? v.toString()
                                  : FormatReading(static_cast<float>(v.toDouble()), m.GasPoint(i), false, 1);
        cells << QStringLiteral("CH%1 %2 %3 %4").arg(i + 1).arg(m.GasName(i), value, m.GasUnit(i));
    }
    return cells.join(QStringLiteral("  "));
}

QJsonArray liveChannels(const clsInstrument &m)
{
    QJsonArray channels;
    for (int i = 0; i < Channels; ++i)
        channels.append(
            QJsonObject{{QStringLiteral("channel"), i + 1},
                        {QStringLiteral("gas"), m.GasEnabled(i) ? QJsonValue(m.GasName(i)) : QJsonValue()},
                        {QStringLiteral("unit"), m.GasUnit(i)},
                        {QStringLiteral("decimals"), m.GasPoint(i)}});
    return channels;
}

} // namespace

// Each concentration judged as the calibration window judges it: a fitted sensor, within the full
// scale, reaching the channel's warning level (read from the instrument).
int judgeSpan(CtlSession &s, const std::array<bool, Channels> &asked,
              const std::array<QString, Channels> &values, clsInstrument &gas)
{
    uclKdif &k = s.link();
    const bool levelsRead = k.ReadCommands(&gas, {QStringLiteral("A1,R,")});
    k.setInstrument(&s.model());
    if (!levelsRead) {
        CtlSession::fail(
            QStringLiteral("could not read the warning levels the span concentrations are judged by"));
        return ExitFailed;
    }
    QStringList refused;
    for (int i = 0; i < Channels; ++i) {
        if (!asked[std::size_t(i)])
            continue;
        if (const QString why = SettingsCatalogue::spanProblem(gas, i, values[std::size_t(i)].toDouble());
            !why.isEmpty())
            refused << QStringLiteral("span CH%1: %2").arg(i + 1).arg(why);
    }
    for (const QString &line : refused)
        CtlSession::fail(line);
    if (refused.isEmpty())
        return ExitDone;
    CtlSession::fail(QStringLiteral("the span calibration was not started; nothing was sent"));
    return ExitUsage;
}

QString CheckSpan(const QStringList &args)
{
    std::array<bool, Channels> asked{};
    std::array<QString, Channels> values;
    return parseSpan(args, asked, values);
}

QString CheckLive(const QStringList &args)
{
    if (liveCount(args) > 0)
        return {};
    return args.value(0) == u"--count"
               ? QStringLiteral("--count takes a whole number above 0, not \"%1\"").arg(args.value(1))
               : QStringLiteral("unexpected argument \"%1\"").arg(args.value(0));
}

// Span calibration of the channels named as CH=VALUE. Succeeds when every named channel was
// calibrated.
int CmdSpan(CtlSession &s)
{
    std::array<bool, Channels> asked{};
    std::array<QString, Channels> values;
    if (const QString error = parseSpan(s.options().args, asked, values); !error.isEmpty()) {
        CtlSession::fail(error);
        return ExitUsage;
    }

    // Five channel flags, then each channel's concentration right-aligned in five characters.
    QString flags;
    QString concentrations;
    for (int i = 0; i < Channels; ++i) {
        flags += asked[static_cast<size_t>(i)] ? u'1' : u'0';
        concentrations +=
            u',' + (asked[static_cast<size_t>(i)] ? values[static_cast<size_t>(i)].rightJustified(5)
                                                  : QStringLiteral("*****"));
    }
    CalibrationResults run;
    run.zero = false;
    run.calibrated = asked;
    for (int i = 0; i < Channels; ++i)
        run.concentration[std::size_t(i)] =
            asked[std::size_t(i)] ? values[std::size_t(i)].toFloat() : FieldCodec::NoValue;
    clsInstrument gas;
    if (!prepareRecord(s, run, gas))
        return ExitFailed;
    if (const int status = judgeSpan(s, asked, values, gas); status != ExitDone)
        return status;
    CtlSession::progress(QStringLiteral("span calibration running..."));
    CalibrationRun::span(s.link(), s.model(), run, flags + concentrations);
    return finishRun(s, run);
}

// Live readings once a second, N of them (default 10). A reading that did not arrive (refused or
// unanswered) is printed as missing (null in JSON) and fails the command at the end; three in a
// row, or no event at all for 5 s, stop it at once.
int CmdLive(CtlSession &s)
{
    const int count = liveCount(s.options().args); // checked by CheckLive

    constexpr int MissingInARow = 3;
    uclKdif &k = s.link();
    clsInstrument &model = s.model();
    // The gas of each channel names its column and gives its unit and decimals.
    if (!k.GetGasInfo(&model)) {
        CtlSession::fail(QStringLiteral("the channels' gases could not be read: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    QJsonArray readings;
    int missing = 0;
    int missingInARow = 0;
    QString why;
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    QObject::connect(&silence, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&k, &uclKdif::DenstyMissing, &loop, [&why](const QString &reason) { why = reason; });
    QObject::connect(&k, &uclKdif::Densty, &loop, [&](float v1, float v2, float v3, float v4, float v5) {
        if (readings.size() >= count)
            return; // a reading still in flight when the poll is being stopped
        const QJsonArray row = liveRow(model, {v1, v2, v3, v4, v5});
        const bool arrived =
            std::any_of(row.begin(), row.end(), [](const QJsonValue &v) { return !v.isNull(); });
        readings.append(row);
        missing += arrived ? 0 : 1;
        missingInARow = arrived ? 0 : missingInARow + 1;
        if (!s.options().json)
            CtlPrint(s, liveLine(model, row), {});
        if (readings.size() >= count || missingInARow >= MissingInARow)
            loop.quit();
        else
            silence.start(TimeSource::interval(5000));
    });
    silence.start(TimeSource::interval(5000));
    k.setRunDensty(true);
    loop.exec();
    k.setRunDensty(false);

    if (s.options().json)
        CtlPrint(s, {},
                 QJsonObject{{QStringLiteral("channels"), liveChannels(model)},
                             {QStringLiteral("readings"), readings}});
    if (missingInARow >= MissingInARow) {
        CtlSession::fail(QStringLiteral("the instrument stopped giving readings: ") + why);
        return ExitFailed;
    }
    if (readings.size() < count) {
        CtlSession::fail(QStringLiteral("no live reading for 5 s: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    if (missing > 0) {
        CtlSession::fail(
            QStringLiteral("%1 of %2 readings did not arrive: %3").arg(missing).arg(count).arg(why));
        return ExitFailed;
    }
    return ExitDone;
}

// The record of a calibration goes to the start directory: it must be a writable folder before
// anything is calibrated.
bool CheckFilesCalibration(const CtlOptions &options)
{
    const QString dir = options.dir.isEmpty() ? QDir::currentPath() : options.dir;
    const QFileInfo folder(dir);
    if (folder.isDir() && folder.isWritable())
        return true;
    CtlSession::fail(QStringLiteral("the calibration record cannot be written: the folder %1 %2")
                         .arg(QDir::toNativeSeparators(dir), folder.isDir()
                                                                 ? QStringLiteral("is not writable")
                                                                 : QStringLiteral("does not exist")));
    return false;
}

bool CheckFilesCalibrationReport(const CtlOptions &options)
{
    const QString why = CtlUnwritable(QFileInfo(options.args.first()).absoluteFilePath());
    if (!why.isEmpty())
        CtlSession::fail(why);
    return why.isEmpty();
}

QString CheckCalibrationReport(const QStringList &args)
{
    const bool lot = args.size() == 3 && args.at(1) == u"--lot" && !args.at(2).isEmpty();
    return (args.size() == 1 || lot) && !args.first().isEmpty() && !args.first().startsWith(u'-')
               ? QString()
               : QStringLiteral("calibration-report takes one FILE.pdf (and --lot LOT)");
}

// The certificate of the connected instrument's latest calibration session, from the fleet record.
int CmdCalibrationReport(CtlSession &s)
{
    const QStringList &args = s.options().args;
    if (!s.identify() || !FleetInstrument::fromModel(s.model(), QString()).identified()) {
        CtlSession::fail(QStringLiteral("could not read the serial number: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    return CtlWriteCertificate(s.options(), FleetInstrument::fromModel(s.model(), QString()).serial,
                               std::nullopt, args.at(0), args.size() == 3 ? args.at(2) : QString());
}
