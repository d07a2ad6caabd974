#include "link/CalibrationRun.h"

#include "link/uclKdif.h"
#include "model/clsInstrument.h"

namespace {

using Ending = CalibrationResults::Ending;
using Failure = LinkEngine::Failure;

Ending endingOf(bool done, const LinkCalibration::CalibrationFailure &f, bool zero, const QString &status)
{
    if (done)
        return Ending::Answered;
    if (f.cancelled)
        return Ending::Cancelled;
    const bool startFailed = f.command == u"SZ,W" || f.command == u"S2,W";
    switch (f.failure) {
    case Failure::Refused:
        // A refused status query after a confirmed start leaves the outcome open.
        return startFailed ? Ending::Refused : Ending::InDoubt;
    case Failure::LineLost:
    case Failure::PortClosed: return Ending::LineLost;
    case Failure::NoAnswer:
    case Failure::BrokenAnswer:
    case Failure::Unconfirmed:
    case Failure::None: break;
    }
    if (zero && startFailed && status.isEmpty() && f.statusFailure == Failure::NoAnswer)
        return Ending::NotAnswered; // neither the start nor the status query was answered
    if (!zero && f.failure == Failure::NoAnswer)
        return Ending::NotAnswered;
    return Ending::InDoubt;
}

void finish(uclKdif &link, clsInstrument &settings, CalibrationResults &run, bool done, const QString &status)
{
    const LinkCalibration::CalibrationFailure f = link.LastCalibrationFailure();
    const Ending ending = endingOf(done, f, run.zero, status);
    run.failedCommand = done ? QString() : f.command;
    // The history shows what the instrument wrote; after a lost line there is nobody to ask.
    link.setCancel(false);
    const bool historyRead = ending != Ending::LineLost && link.GetLatestHistory(&settings);
    run.judge(ending, status, historyRead ? &settings : nullptr);
}

} // namespace

namespace CalibrationRun {

bool prepare(uclKdif &link, clsInstrument &settings, clsInstrument &gas, CalibrationResults &run,
             QString *why)
{
    const auto fail = [&](const QString &what) {
        if (why)
            *why = QStringLiteral("could not read %1 before the calibration: %2")
                       .arg(what, link.LastFailureText());
        return false;
    };
    if (!link.GetRomNo(&settings))
        return fail(QStringLiteral("the serial number"));
    if (!link.sendCompensation(QStringLiteral("SC,R,")))
        return fail(QStringLiteral("the calibration interval"));
    if (!link.GetGasInfo(&gas))
        return fail(QStringLiteral("the gas data"));
    link.setInstrument(&settings);
    if (!link.GetLatestHistory(&settings))
        return fail(QStringLiteral("the calibration history"));
    run.started = QDateTime::currentDateTime();
    run.serialNo = settings.SerialNo();
    run.takeBefore(gas, settings);
    // A zero covers the fitted channels; a span the channels asked, and the instrument says which
    // of those it could not calibrate.
    if (run.zero)
        for (int ch = 0; ch < CalibrationResults::Channels; ++ch)
            run.calibrated[std::size_t(ch)] = run.calibrated[std::size_t(ch)] && gas.GasEnabled(ch);
    return true;
}

void zero(uclKdif &link, clsInstrument &settings, CalibrationResults &run)
{
    run.zero = true;
    // Every channel is told, as the instrument's own zero does; the outcome counts the fitted ones.
    const bool done = link.ZeroCal(QStringLiteral("11111"));
    finish(link, settings, run, done, link.ZeroStatusText());
}

void span(uclKdif &link, clsInstrument &settings, CalibrationResults &run, const QString &request)
{
    run.zero = false;
    const bool done = link.SpanCal(request);
    finish(link, settings, run, done, link.SpanStatusText());
}

QString failureText(const uclKdif &link, const CalibrationResults &run)
{
    if (!run.anyUnknown())
        return {};
    const LinkCalibration::CalibrationFailure f = link.LastCalibrationFailure();
    if (f.cancelled)
        return QStringLiteral("cancelled");
    if (f.command.isEmpty())
        return QStringLiteral("the instrument did not give the results");
    if (f.failure == Failure::LineLost)
        return QStringLiteral("the line was lost after \"%1\"").arg(f.command);
    return LinkEngine::FailureText(f.failure == Failure::None ? Failure::NoAnswer : f.failure, f.command);
}

} // namespace CalibrationRun
