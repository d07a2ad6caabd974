// Calibration commands: zero and span calibration, and live readings.

#include "app/TimeSource.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "link/uclKdif.h"
#include "model/GasValues.h"
#include "model/clsInstrument.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QTimer>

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

} // namespace

// Zero calibration of every channel. Succeeds when the instrument finished; the per-channel lines
// tell which channels it calibrated (a channel without sensor never is).
int CmdZero(CtlSession &s)
{
    if (!s.options().args.isEmpty()) {
        CtlSession::fail(QStringLiteral("zero takes no arguments"));
        return ExitUsage;
    }
    CtlSession::progress(QStringLiteral("zero calibration running..."));
    if (!s.link().ZeroCal(QStringLiteral("11111"))) {
        CtlSession::fail(QStringLiteral("the zero calibration did not finish: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    printResults(s, QStringLiteral("zero"), {true, true, true, true, true}, &uclKdif::ZeroStatus);
    return ExitDone;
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
            row.append(QJsonValue()); // not used: null, as in read --json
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
        const QString value = v.isNull() ? QStringLiteral("-----")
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
    CtlSession::progress(QStringLiteral("span calibration running..."));
    if (!s.link().SpanCal(flags + concentrations)) {
        CtlSession::fail(
            QStringLiteral("the instrument did not take the span calibration: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    printResults(s, QStringLiteral("span"), asked, &uclKdif::SpanStatus);
    for (int i = 0; i < Channels; ++i)
        if (asked[static_cast<size_t>(i)] && !s.link().SpanStatus(i))
            return ExitFailed;
    return ExitDone;
}

// Live readings once a second, N of them (default 10). Fails when no reading comes for 5 s.
int CmdLive(CtlSession &s)
{
    const int count = liveCount(s.options().args); // checked by CheckLive

    uclKdif &k = s.link();
    clsInstrument &model = s.model();
    // The gas of each channel names its column and gives its unit and decimals.
    if (!k.GetGasInfo(&model)) {
        CtlSession::fail(QStringLiteral("the channels' gases could not be read: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    QJsonArray readings;
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    QObject::connect(&silence, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&k, &uclKdif::Densty, &loop, [&](float v1, float v2, float v3, float v4, float v5) {
        if (readings.size() >= count)
            return; // a reading still in flight when the poll is being stopped
        const QJsonArray row = liveRow(model, {v1, v2, v3, v4, v5});
        readings.append(row);
        if (!s.options().json)
            CtlPrint(s, liveLine(model, row), {});
        if (readings.size() >= count)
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
    if (readings.size() < count) {
        CtlSession::fail(QStringLiteral("no live reading for 5 s: %1").arg(s.failureCause()));
        return ExitFailed;
    }
    return ExitDone;
}
