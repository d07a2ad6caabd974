// "batch": instruments laid on the converter one after another, each given the same steps (alarm
// function, clock, settings file, station list) and reported on one line (or one JSON line) as it
// is taken away. Runs until --count instruments are through or Ctrl+C, which stops after the step
// that runs.
#include "batch/BatchSession.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"
#include "fleet/FleetLocation.h"
#include "fleet/FleetRecorder.h"
#include "link/PresenceWatch.h"
#include "link/uclKdif.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstdio>
#include <memory>

namespace {

// The plan the arguments describe (files not yet read), or a one-line usage error.
BatchPlan planFromArguments(const QStringList &args, QString *error)
{
    // The loop stops at the first error, so only one usage message is ever returned. An option at
    // the end of the list with no value after it reads an empty string through args.value(i + 1).
    BatchPlan plan;
    for (qsizetype i = 0; i < args.size() && error->isEmpty(); ++i) {
        const QString &a = args.at(i);
        // The value is read ahead for every argument. Only options that take a value step past it
        // with ++i, so flags such as --set-clock leave the next argument to be parsed as its own
        // option.
        const QString value = args.value(i + 1);
        if (a == u"--alarm") {
            ++i;
            if (value.compare(u"on", Qt::CaseInsensitive) == 0)
                plan.alarmOn = true;
            else if (value.compare(u"off", Qt::CaseInsensitive) == 0)
                plan.alarmOn = false;
            else
                *error = QStringLiteral("--alarm takes on or off, not \"%1\"").arg(value);
        } else if (a == u"--set-clock") {
            plan.setClock = true;
        } else if (a == u"--import") {
            ++i;
            // Relative paths are resolved against the current directory at parse time, so the plan
            // holds the same file whichever directory later code runs in.
            plan.settingsFile = QFileInfo(value).absoluteFilePath();
        } else if (a == u"--stations") {
            ++i;
            plan.stationFile = QFileInfo(value).absoluteFilePath();
        } else if (a == u"--count") {
            ++i;
            bool ok = false;
            // The whole text must be an integer: "3" gives 3, while "0", "-2" and "3x" are all
            // refused by the check below.
            plan.count = value.toInt(&ok);
            if (!ok || plan.count < 1)
                *error = QStringLiteral("--count takes a whole number above 0, not \"%1\"").arg(value);
        } else if (a == u"--again") {
            plan.repeatDone = true;
        } else {
            *error = QStringLiteral("unexpected argument \"%1\"").arg(a);
        }
    }
    // The step check runs only when no other error was found, so a bad option's message takes
    // precedence over this one.
    if (error->isEmpty() && !plan.hasSteps())
        *error = QStringLiteral("batch needs at least one of --alarm, --set-clock, --import, --stations");
    return plan;
}

void printResult(const CtlOptions &options, const BatchResult &result)
{
    // With --json each result is one compact JSON object on a single line. Otherwise the result's
    // own one-line text is printed.
    const QString text = options.json
                             ? QString::fromUtf8(QJsonDocument(result.json()).toJson(QJsonDocument::Compact))
                             : result.line();
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    // Flushing after each result makes the line appear as soon as the instrument is finished, even
    // when stdout is a pipe or a file.
    std::fflush(stdout);
}

// Events go to the fleet record when one is named (--fleet-db) or the default one exists.
std::unique_ptr<FleetRecorder> recorderFor(const CtlOptions &options)
{
    QString ignored;
    // A --fleet-db value that does not parse is silently ignored, and the code falls back to the
    // default location below.
    std::optional<FleetLocation> location = options.fleetDb.isEmpty()
                                                ? std::optional<FleetLocation>()
                                                : FleetLocation::parse(options.fleetDb, &ignored);
    if (!location) {
        const FleetLocation fallback = FleetLocation::defaultLocation();
        // The default record is used only if its file already exists. Otherwise no recorder is
        // made, and batch.setRecorder receives a null pointer.
        if (!QFileInfo::exists(fallback.path()))
            return {};
        location = fallback;
    }
    return std::make_unique<FleetRecorder>(*location, FleetRecorder::defaultSpoolFolder());
}

} // namespace

QString CheckBatch(const QStringList &args)
{
    QString error;
    // Only the arguments are checked here; the settings and station files are not read.
    planFromArguments(args, &error);
    return error;
}

bool CheckFilesBatch(const CtlOptions &options)
{
    QString error;
    BatchPlan plan = planFromArguments(options.args, &error);
    // Every load problem is reported, not just the first. The files pass only when the list is
    // empty.
    const QStringList problems = plan.load();
    for (const QString &p : problems)
        CtlSession::fail(p);
    return problems.isEmpty();
}

int CmdBatch(CtlSession &s)
{
    QString error;
    BatchPlan plan = planFromArguments(s.options().args, &error);
    if (const QStringList problems = plan.load(); !problems.isEmpty()) {
        for (const QString &p : problems)
            CtlSession::fail(p);
        return ExitUsage; // a file changed since it was checked
    }
    uclKdif &k = s.link();
    k.setStatus(uclKdif::XchgDone); // lets the tick start probing as soon as the line is up
    PresenceWatch watch(k);
    BatchSession batch(k, watch, plan);
    // The recorder is owned here, and the batch keeps only its raw pointer.
    const std::unique_ptr<FleetRecorder> recorder = recorderFor(s.options());
    batch.setRecorder(recorder.get());

    // The handler captures batch by reference; it is valid while CmdBatch is running. The first
    // Ctrl+C only asks the session to stop after its current step.
    s.setInterruptHandler([&batch] {
        CtlSession::fail(QStringLiteral(
            "interrupted; stopping after the current step (press Ctrl+C again to quit at once)"));
        batch.stop();
    });
    QObject::connect(&batch, &BatchSession::phaseChanged, [](BatchSession::Phase phase) {
        if (phase == BatchSession::Phase::WaitingForInstrument)
            CtlSession::progress(QStringLiteral("lay the next instrument on the converter ..."));
    });
    QObject::connect(&batch, &BatchSession::instrumentFound, [](const QString &serial) {
        CtlSession::progress(QStringLiteral("%1: working ...").arg(serial));
    });
    QObject::connect(&batch, &BatchSession::alreadyDone, [](const QString &serial) {
        CtlSession::progress(QStringLiteral("%1 is already done in this batch: take it away").arg(serial));
    });
    QObject::connect(&batch, &BatchSession::unidentified, [] {
        CtlSession::progress(QStringLiteral("the instrument does not give its serial number: take it away"));
    });
    QObject::connect(&batch, &BatchSession::instrumentFinished, [&s](const BatchResult &r) {
        printResult(s.options(), r);
        CtlSession::progress(r.headline());
    });

    QEventLoop loop;
    QObject::connect(&batch, &BatchSession::finished, &loop, &QEventLoop::quit);
    batch.start();
    // start() can reach Finished before returning. In that case finished was emitted before any
    // loop was running, and exec() would never be told to quit.
    if (batch.phase() != BatchSession::Phase::Finished)
        loop.exec();
    watch.stop();
    if (recorder)
        recorder->sync();

    const int done = batch.doneCount();
    const qsizetype total = batch.results().size();
    CtlSession::progress(QStringLiteral("batch over: %1 of %2 instruments done").arg(done).arg(total));
    // Every result must be done: 3 of 4 gives ExitFailed. A batch stopped before any instrument
    // gives 0 of 0, which counts as ExitDone.
    return done == total ? ExitDone : ExitFailed;
}
