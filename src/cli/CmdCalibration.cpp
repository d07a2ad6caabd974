// Calibration commands: zero and span calibration, and live readings.

#include "app/TimeSource.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "link/uclKdif.h"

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
        CtlSession::fail(QStringLiteral("the zero calibration did not finish"));
        return ExitFailed;
    }
    printResults(s, QStringLiteral("zero"), {true, true, true, true, true}, &uclKdif::ZeroStatus);
    return ExitDone;
}

// Span calibration of the channels named as CH=VALUE (channels 1 to 5, the span gas
// concentration in the channel's unit). Succeeds when every named channel was calibrated.
int CmdSpan(CtlSession &s)
{
    const QStringList &args = s.options().args;
    std::array<bool, Channels> asked{};
    std::array<QString, Channels> values;
    for (const QString &arg : args) {
        const QStringList parts = arg.split(u'=');
        bool chOk = false;
        bool valueOk = false;
        const int ch = parts.size() == 2 ? parts.at(0).toInt(&chOk) : 0;
        const QString value = parts.size() == 2 ? parts.at(1).trimmed() : QString();
        const double v = value.toDouble(&valueOk);
        if (!chOk || ch < 1 || ch > Channels || !valueOk || v < 0 || value.size() > 5 ||
            asked[static_cast<size_t>(ch - 1)]) {
            CtlSession::fail(QStringLiteral(
                "usage: span CH=VALUE ... (channels 1-5, each once, values of up to 5 characters)"));
            return ExitUsage;
        }
        asked[static_cast<size_t>(ch - 1)] = true;
        values[static_cast<size_t>(ch - 1)] = value;
    }
    if (args.isEmpty()) {
        CtlSession::fail(QStringLiteral("usage: span CH=VALUE ... (channels 1-5)"));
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
        CtlSession::fail(QStringLiteral("the instrument did not take the span calibration"));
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
    const QStringList &args = s.options().args;
    int count = 10;
    bool ok = args.isEmpty();
    if (args.size() == 2 && args.at(0) == u"--count") {
        count = args.at(1).toInt(&ok);
        ok = ok && count > 0;
    }
    if (!ok) {
        CtlSession::fail(QStringLiteral("usage: live [--count N]"));
        return ExitUsage;
    }

    uclKdif &k = s.link();
    QJsonArray readings;
    QEventLoop loop;
    QTimer silence;
    silence.setSingleShot(true);
    QObject::connect(&silence, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&k, &uclKdif::Densty, &loop, [&](float v1, float v2, float v3, float v4, float v5) {
        if (readings.size() >= count)
            return; // a reading still in flight when the poll is being stopped
        // Single-precision values as they print (20.8, not 20.799999237060547).
        QJsonArray row;
        for (const float v : {v1, v2, v3, v4, v5})
            row.append(QString::number(v).toDouble());
        readings.append(row);
        if (!s.options().json) {
            QStringList cells;
            for (int i = 0; i < Channels; ++i)
                cells << QStringLiteral("CH%1 %2").arg(i + 1).arg(row.at(i).toDouble());
            CtlPrint(s, cells.join(QStringLiteral("  ")), {});
        }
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
        CtlPrint(s, {}, QJsonObject{{QStringLiteral("readings"), readings}});
    if (readings.size() < count) {
        CtlSession::fail(QStringLiteral("no live reading for 5 s"));
        return ExitFailed;
    }
    return ExitDone;
}
