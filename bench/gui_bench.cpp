// The GUI's response times against the built-in simulated instrument, driven offscreen through the
// test host's variables (TQ_AUTOPASSWORD, TQ_BENCH_EXIT_AT; tests/support/WindowSeams.cpp):
//   - process start to the password gate on screen;
//   - accepted password (the main window created) to "ON"/"OFF" shown, with the real 100 ms tick;
//   - peak resident set (VmHWM) after a full read of the instrument ("Instruments").
// Prints medians (and the spread) over RUNS runs each.
//
//   gui_bench [RUNS]      RUNS defaults to 10
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

struct Stats
{
    double median, min, max;
};

Stats stats(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.first(), values.last()};
}

// Runs the program once with `exitAt`; returns its standard output, or nothing on failure.
std::optional<QByteArray> runOnce(const QString &exitAt, double *wallMs)
{
    QTemporaryDir tmp;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TQ_BENCH_EXIT_AT"), exitAt);
    env.insert(QStringLiteral("TQ_AUTOPASSWORD"), QStringLiteral("1"));
    env.insert(QStringLiteral("TQ_INSTANCE_LOCK"), tmp.filePath(QStringLiteral("bench.lock")));
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(tmp.path());
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(TQ_APP_HOST_PATH),
            {QStringLiteral("--simulate"), QStringLiteral("--dir"), tmp.path()});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s run failed: %s\n%s\n", qPrintable(exitAt), qPrintable(p.errorString()),
                     p.readAllStandardError().constData());
        return std::nullopt;
    }
    if (wallMs)
        *wallMs = clock.nsecsElapsed() / 1e6;
    return p.readAllStandardOutput();
}

double field(const QByteArray &output, const char *pattern)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QLatin1String(pattern)).match(QString::fromLatin1(output));
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = true;
    const int runs = args.size() > 1 ? args.at(1).toInt(&ok) : 10;
    if (!ok || runs < 1) {
        std::fprintf(stderr, "usage: gui_bench [RUNS]\n");
        return 2;
    }

    QList<double> gate, onOff, peak;
    for (int i = 0; i < runs; ++i) {
        double wall = 0;
        const auto g = runOnce(QStringLiteral("password"), &wall);
        if (!g || !g->contains("TQ_BENCH password-shown"))
            return 1;
        gate.append(wall);

        const auto o = runOnce(QStringLiteral("onoff"), nullptr);
        const double ms = o ? field(*o, R"(onoff-shown ms=([0-9.]+))") : -1;
        if (ms < 0)
            return 1;
        onOff.append(ms);

        const auto r = runOnce(QStringLiteral("read"), nullptr);
        const double kb = r ? field(*r, R"(read-done ok=1 VmHWM=([0-9]+))") : -1;
        if (kb < 0) {
            std::fprintf(stderr, "the read did not succeed: %s\n", r ? r->constData() : "");
            return 1;
        }
        peak.append(kb / 1024.0);
    }

    const Stats a = stats(gate), b = stats(onOff), c = stats(peak);
    std::printf("%d runs each, offscreen, simulated instrument\n", runs);
    std::printf("process start to password gate:   median %7.1f ms  (min %.1f, max %.1f)\n", a.median, a.min,
                a.max);
    std::printf("password accepted to ON/OFF shown: median %7.1f ms  (min %.1f, max %.1f)\n", b.median, b.min,
                b.max);
    std::printf("peak resident set after full read: median %7.1f MiB (min %.1f, max %.1f)\n", c.median, c.min,
                c.max);
    return 0;
}
