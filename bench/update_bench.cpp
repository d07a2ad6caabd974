// Time from a click on "Update" (once the question was answered Yes) to the "Upload Complete." box,
// in the main window against the built-in simulated instrument, offscreen, with the real 100 ms
// tick. The instrument is read once first; every run then writes all settings groups. Runs at the
// simulator's full speed and paced at a baud rate (10 bits per byte).
//
//   update_bench [RUNS] [BAUD]      RUNS defaults to 10, BAUD to 921600 (0: unpaced only)
// TQ_BENCH_VERBOSE=1 lists the commands of every Update.
#include "SimInstrument.h"
#include "app/AppGlobals.h"
#include "link/uclKdif.h"
#include "ui/MessageBoxes.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace {

struct Run
{
    double ms = -1;
    qsizetype exchanges = 0;
};

// One click on Update: the clock starts when the question is answered and stops when the success
// box is asked for.
Run timeUpdate(frmMain &w)
{
    QElapsedTimer clock;
    Run run;
    bool done = false;
    MessageBoxes::setHandler([&](const MessageBoxes::Request &r) {
        if (r.buttons == MessageBoxes::Buttons::YesNo) {
            clock.start();
            return MessageBoxes::Answer::Yes;
        }
        if (r.text == QLatin1String("Upload Complete."))
            run.ms = clock.nsecsElapsed() / 1e6;
        done = true;
        return MessageBoxes::Answer::Ok;
    });
    w.simulator()->clearExchanges();
    w.cmdOption(0)->click();
    run.exchanges = w.simulator()->exchanges().size();
    if (qEnvironmentVariableIsSet("TQ_BENCH_VERBOSE")) {
        for (const SimInstrument::Exchange &e : w.simulator()->exchanges())
            std::printf("  %s\n", e.command.constData());
    }
    MessageBoxes::setHandler({});
    return done ? run : Run{};
}

void report(const char *what, QList<double> ms, qsizetype exchanges)
{
    std::sort(ms.begin(), ms.end());
    const qsizetype n = ms.size();
    const double median = n % 2 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2;
    std::printf("%-24s median %8.1f ms  (min %.1f, max %.1f), %lld exchanges per Update\n", what, median,
                ms.first(), ms.last(), static_cast<long long>(exchanges));
}

bool measure(frmMain &w, int runs, int baud, const char *what)
{
    w.simulator()->setBaudRate(baud);
    QList<double> ms;
    qsizetype exchanges = 0;
    for (int i = 0; i < runs; ++i) {
        const Run r = timeUpdate(w);
        if (r.ms < 0) {
            std::fprintf(stderr, "%s: the update did not complete\n", what);
            return false;
        }
        ms.append(r.ms);
        exchanges = r.exchanges;
    }
    report(what, ms, exchanges);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = true, okBaud = true;
    const int runs = args.size() > 1 ? args.at(1).toInt(&ok) : 10;
    const int baud = args.size() > 2 ? args.at(2).toInt(&okBaud) : 921600;
    if (!ok || !okBaud || runs < 1 || baud < 0) {
        std::fprintf(stderr, "usage: update_bench [RUNS] [BAUD]\n");
        return 2;
    }

    QTemporaryDir tmp;
    StartDirectory = tmp.path();
    AppStartOptions.simulate = true;
    frmMain w;
    w.show();
    if (!QTest::qWaitFor([&w] { return w.link()->Connected() && w.cmdDown(1)->isEnabled(); }, 20000)) {
        std::fprintf(stderr, "the simulated instrument did not connect\n");
        return 1;
    }
    w.cmdDown(1)->click();
    // The simulator's oxygen pair is out of order for its alarm type; put it right so a write is
    // allowed.
    w.instrument().setWarning(1, 18);
    w.instrument().setAlarm(1, 19.5f);

    std::printf("%d runs each, offscreen, built-in simulated instrument, real time\n", runs);
    if (!measure(w, runs, 0, "unpaced:"))
        return 1;
    if (baud > 0 && !measure(w, runs, baud, qPrintable(QStringLiteral("paced at %1 baud:").arg(baud))))
        return 1;
    return 0;
}
