// Calibration commands: zero and span calibration with their record, live readings, and the
// calibration certificate.

#include "app/CalibrationCertificate.h"
#include "app/CalibrationRecord.h"
#include "app/TimeSource.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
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

// One line per channel ("CH1: calibrated") and the JSON array of the same.
void printResults(CtlSession &s, const QString &title, const std::array<bool, Channels> &asked,
                  bool (uclKdif::*status)(int) const)
{
    QStringList lines{title.toUpper() + QStringLiteral(" CALIBRATION: finished")};
    QJsonArray results;
    for (int i = 0; i < Channels; ++i) {
        if (!asked[static_cast<size_t>(i)])
            continue;
        const bool ok = (s.link().*status)(i);
        lines << QStringLiteral("CH%1: %2")
                     .arg(i + 1)
                     .arg(ok ? QStringLiteral("calibrated") : QStringLiteral("not calibrated"));
        results.append(QJsonObject{{QStringLiteral("channel"), i + 1}, {QStringLiteral("calibrated"), ok}});
    }
    CtlPrint(s, lines.join(u'\n'),
             QJsonObject{{QStringLiteral("calibration"), title}, {QStringLiteral("channels"), results}});
}

QString startDirectory(const CtlSession &s)
{
    return s.options().dir.isEmpty() ? QDir::currentPath() : s.options().dir;
}

// Reads what the calibration record needs before a calibration: the serial number, the gas data
// and the calibration history (whose dates tell afterwards which entries the run wrote).
bool prepareRecord(CtlSession &s, CalibrationResults &run, bool zero, clsInstrument &gas)
{
    uclKdif &k = s.link();
    if (!k.GetRomNo(&s.model()) || !k.GetGasInfo(&gas) || !k.GetLatestHistory(&s.model())) {
        CtlSession::fail(QStringLiteral(
            "could not read the serial number, gas data and calibration history for the calibration record"));
        return false;
    }
    run.zero = zero;
    run.started = QDateTime::currentDateTime();
    run.serialNo = s.model().SerialNo();
    run.user = CalibrationRecord::currentUser();
    run.takeBefore(gas, s.model());
    for (int i = 0; i < Channels; ++i)
        run.calibrated[std::size_t(i)] = run.calibrated[std::size_t(i)] && gas.GasEnabled(i);
    return true;
}

// Appends the run to the instrument's calibration history (re-read for the readings before and
// after). A record that cannot be written fails the command: the calibration itself is done.
bool recordResults(CtlSession &s, CalibrationResults &run, bool (uclKdif::*status)(int) const, bool done)
{
    uclKdif &k = s.link();
    for (int i = 0; i < Channels; ++i)
        run.passed[std::size_t(i)] = done && (k.*status)(i);
    k.setCancel(false);
    k.GetLatestHistory(&s.model());
    QString error;
    const QString path = CalibrationRecord::filePath(startDirectory(s), run.serialNo);
    if (!CalibrationRecord::append(path, run.rows(s.model()), &error)) {
        CtlSession::fail(QStringLiteral("calibration record not written: ") + error);
        return false;
    }
    return true;
}

} // namespace

// Zero calibration of every channel. Succeeds when the instrument finished; the per-channel lines
// tell which channels it calibrated (a channel without sensor never is).
int CmdZero(CtlSession &s)
{
    if (!s.options().args.isEmpty()) {
        CtlSession::fail(QStringLiteral("zero takes no arguments"));
        return ExitUsage;
    }
    CalibrationResults run;
    run.calibrated = {true, true, true, true, true};
    clsInstrument gas;
    if (!prepareRecord(s, run, true, gas))
        return ExitFailed;
    CtlSession::progress(QStringLiteral("zero calibration running..."));
    const bool done = s.link().ZeroCal(QStringLiteral("11111"));
    const bool recorded = recordResults(s, run, &uclKdif::ZeroStatus, done);
    if (!done) {
        CtlSession::fail(QStringLiteral("the zero calibration did not finish: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    printResults(s, QStringLiteral("zero"), {true, true, true, true, true}, &uclKdif::ZeroStatus);
    return recorded ? ExitDone : ExitFailed;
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
    run.calibrated = asked;
    for (int i = 0; i < Channels; ++i)
        run.concentration[std::size_t(i)] =
            asked[std::size_t(i)] ? values[std::size_t(i)].toFloat() : FieldCodec::NoValue;
    clsInstrument gas;
    if (!prepareRecord(s, run, false, gas))
        return ExitFailed;
    if (const int status = judgeSpan(s, asked, values, gas); status != ExitDone)
        return status;
    run.calibrated = asked; // a channel without sensor is recorded as failed, as the instrument says
    CtlSession::progress(QStringLiteral("span calibration running..."));
    const bool done = s.link().SpanCal(flags + concentrations);
    const bool recorded = recordResults(s, run, &uclKdif::SpanStatus, done);
    if (!done) {
        CtlSession::fail(
            QStringLiteral("the instrument did not take the span calibration: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    printResults(s, QStringLiteral("span"), asked, &uclKdif::SpanStatus);
    for (int i = 0; i < Channels; ++i)
        if (asked[static_cast<size_t>(i)] && !s.link().SpanStatus(i))
            return ExitFailed;
    return recorded ? ExitDone : ExitFailed;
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
    return args.size() == 1 && !args.first().isEmpty() && !args.first().startsWith(u'-')
               ? QString()
               : QStringLiteral("calibration-report takes one FILE.pdf");
}

// The calibration certificate of the connected instrument as PDF, from its calibration history in
// the start directory.
int CmdCalibrationReport(CtlSession &s)
{
    const QStringList &args = s.options().args;
    if (args.size() != 1 || args.at(0).isEmpty()) {
        CtlSession::fail(QStringLiteral("usage: calibration-report FILE.pdf"));
        return ExitUsage;
    }
    uclKdif &k = s.link();
    // The serial number names the history; the calibration interval gives the due date.
    if (!k.GetRomNo(&s.model()) || !k.sendCompensation(QStringLiteral("SC,R,"))) {
        CtlSession::fail(QStringLiteral("could not read the serial number and calibration interval"));
        return ExitFailed;
    }
    const clsInstrument &m = s.model();
    const QString historyPath = CalibrationRecord::filePath(startDirectory(s), m.SerialNo());
    QList<CalibrationRecord::Row> rows;
    QString error;
    if (!CalibrationRecord::read(historyPath, rows, &error)) {
        CtlSession::fail(QStringLiteral("no calibration history: ") + error);
        return ExitFailed;
    }
    const CalibrationCertificate::Instrument instrument{InstrumentModel, m.SerialNo(), m.CalLimit()};
    if (!CalibrationCertificate::writePdf(args.at(0), instrument,
                                          CalibrationCertificate::rowsOf(rows, m.SerialNo()), &error)) {
        CtlSession::fail(error);
        return ExitFailed;
    }
    CtlPrint(s, QStringLiteral("CERTIFICATE: written to %1").arg(args.at(0)),
             QJsonObject{{QStringLiteral("certificate"), args.at(0)},
                         {QStringLiteral("serialNo"), m.SerialNo().trimmed()}});
    return ExitDone;
}
