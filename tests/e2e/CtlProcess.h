#pragma once

// Runs tq5000ctl and tq5000-sim as processes for the end-to-end tests. The targets define
// TQ_CTL_HOST_PATH (tq5000ctl-testhost: the program's own main() with the seams of
// tests/support/ProcessSeams.cpp) and TQ_SIM_PATH. Every process runs under a scaled clock so waits
// that must run out (probes, time-outs, 5 s polls) stay short: TQ_TIME_SCALE for the test host,
// --time-scale for the simulator.

#include <QProcess>
#include <QString>
#include <QStringList>

struct CtlRun
{
    int status = -1; // -1: crashed or hung
    QString out;
    QString err;
};

inline QProcessEnvironment ScaledEnvironment(const QString &scale)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TQ_TIME_SCALE"), scale);
    return env;
}

// tq5000ctl with `args`, run in `dir`; its serial log goes to dir/state/tq5000ctl unless the
// arguments say otherwise.
inline CtlRun RunCtl(const QString &dir, const QStringList &args,
                     const QString &scale = QStringLiteral("0.1"))
{
    QProcess p;
    // The serial log's default place, the per-user state folder, inside the test's folder.
    QProcessEnvironment env = ScaledEnvironment(scale);
    env.insert(QStringLiteral("XDG_STATE_HOME"), dir + QStringLiteral("/state"));
    // The fleet record (default file, spool) and its settings (technician) as well.
    env.insert(QStringLiteral("XDG_DATA_HOME"), dir + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir + QStringLiteral("/config"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral(TQ_CTL_HOST_PATH), args);
    CtlRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLatin1(p.readAllStandardOutput());
    r.err = QString::fromLatin1(p.readAllStandardError());
    return r;
}

// stderr of a run without the one line a demo run (--demo, --simulate) starts with.
inline QString WithoutDemoNotice(const QString &err)
{
    const QString notice = QStringLiteral("tq5000ctl: DEMO ");
    if (!err.startsWith(notice))
        return err;
    const qsizetype end = err.indexOf(u'\n');
    return end < 0 ? QString() : err.mid(end + 1);
}

// Starts tq5000-sim on a pseudo-terminal with `args`; returns the device path it printed.
inline QString StartPtySim(QProcess &sim, const QStringList &args = {},
                           const QString &scale = QStringLiteral("0.1"))
{
    sim.start(QStringLiteral(TQ_SIM_PATH),
              QStringList{QStringLiteral("--pty"), QStringLiteral("--time-scale"), scale} + args);
    if (!sim.waitForStarted(10000))
        return {};
    for (int i = 0; i < 100 && !sim.canReadLine(); ++i)
        sim.waitForReadyRead(100);
    return QString::fromLatin1(sim.readLine()).trimmed();
}

inline void StopSim(QProcess &sim)
{
    sim.terminate();
    if (!sim.waitForFinished(5000))
        sim.kill();
    sim.waitForFinished();
}
