// Start-up time of the GUI: starts the program's test host offscreen several times and measures
// until its password gate is on screen (the host prints a marker and ends there when
// TQ_BENCH_EXIT_AT is "password"; tests/support/WindowSeams.cpp). The host is the program's own
// main() on the same libraries; the released program has no such exit. Prints the median, minimum
// and maximum in milliseconds.
//
//   startup_bench [RUNS [ARG...]]   RUNS defaults to 15; ARGs go to the program (for example
//   --user-data, as the installed menu entry starts it)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = true;
    const int runs = args.size() > 1 ? args.at(1).toInt(&ok) : 15;
    if (!ok || runs < 1) {
        std::fprintf(stderr, "usage: startup_bench [RUNS [ARG...]]\n");
        return 2;
    }
    const QString program = QStringLiteral(TQ_APP_HOST_PATH);
    const QStringList programArgs = args.mid(2);

    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TQ_BENCH_EXIT_AT"), QStringLiteral("password"));
    env.insert(QStringLiteral("TQ_INSTANCE_LOCK"), tmp.filePath(QStringLiteral("bench.lock")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), tmp.path()); // --user-data stays in the scratch folder

    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(tmp.path());
        QElapsedTimer clock;
        clock.start();
        p.start(program, programArgs);
        if (!p.waitForFinished(30000) || p.exitCode() != 0 ||
            !p.readAllStandardOutput().contains("TQ_BENCH password-shown")) {
            std::fprintf(stderr, "run %d failed: %s\n%s\n", i + 1, qPrintable(p.errorString()),
                         p.readAllStandardError().constData());
            return 1;
        }
        times.append(clock.nsecsElapsed() / 1e6);
    }

    std::sort(times.begin(), times.end());
    const qsizetype n = times.size();
    const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
    std::printf("start-up to password gate, %d runs: median %.1f ms, min %.1f ms, max %.1f ms\n", runs,
                median, times.first(), times.last());
    return 0;
}
