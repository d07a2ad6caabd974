#include "cli/CtlSession.h"

#include "SimInstrument.h"
#include "SimTransport.h"
#include "app/AppGlobals.h"
#include "app/TimeSource.h"
#include "app/UsbSerialFinder.h"
#include "link/uclKdif.h"

#include <QDir>
#include <QEventLoop>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <sys/socket.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// Ctrl+C while an operation waits: the first one asks the link to cancel (the operation ends as
// failed and the port is closed cleanly), a second one ends the process at once. The handler only
// writes one byte to a socket pair; the event loop does the rest.
int g_interruptPipe[2] = {-1, -1};

void onInterrupt(int)
{
    const char byte = 1;
    if (g_interruptPipe[1] < 0 || ::write(g_interruptPipe[1], &byte, 1) != 1)
        std::_Exit(130);
    std::signal(SIGINT, SIG_DFL);
}
#endif

} // namespace

CtlSession::CtlSession(const CtlOptions &options) : m_options(options), m_link(std::make_unique<uclKdif>())
{
    uclKdif &k = *m_link;
    k.setRetry(static_cast<qint16>(options.retry));
    k.setTimeout(static_cast<qint16>(options.timeout));
    k.setInstrument(&m_model);
    k.setLogDirectory(options.dir.isEmpty() ? QDir::currentPath() : options.dir);

    QObject::connect(&k, &uclKdif::InterMessage, [this](const QString &m) {
        if (m == QLatin1String("ON") || m == QLatin1String("OFF"))
            m_lastOnOff = m;
        else
            m_modelMessage = m;
    });
    QObject::connect(&k, &uclKdif::OnConnect, [this](const QString &m) { m_modelMessage = m; });
    QObject::connect(&k, &uclKdif::AlarmMessage, [this](const QString &m) { m_alarmMessage = m; });
    QObject::connect(&k, &uclKdif::LinkLost, [this] { m_lost = true; });
    catchInterrupt();
}

void CtlSession::catchInterrupt()
{
#ifdef Q_OS_UNIX
    if (g_interruptPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_interruptPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_interruptPipe[0], QSocketNotifier::Read, m_link.get());
    QObject::connect(notifier, &QSocketNotifier::activated, m_link.get(), [this] {
        char byte;
        if (::read(g_interruptPipe[0], &byte, 1) == 1) {
            fail(QStringLiteral("interrupted; cancelling (press Ctrl+C again to quit at once)"));
            m_interrupted = true;
            m_link->setCancel(true);
        }
    });
    std::signal(SIGINT, onInterrupt);
#endif
}

CtlSession::~CtlSession()
{
    m_link->setTimerEnabled(false);
    m_link->setPortOpen(false);
}

void CtlSession::fail(const QString &line)
{
    std::fprintf(stderr, "tq5000ctl: %s\n", qPrintable(line.trimmed()));
}

void CtlSession::progress(const QString &line)
{
    if (isatty(fileno(stderr)))
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

int CtlSession::open()
{
    uclKdif &k = *m_link;
    QString device = m_options.port;
    switch (m_options.link) {
    case CtlOptions::Link::Simulate: {
        auto transport = std::make_unique<SimTransport>();
        m_sim = transport->instrument();
        m_sim->setPowerOffSilence(TimeSource::interval(5000));
        k.setTransport(std::move(transport));
        break;
    }
    case CtlOptions::Link::Socket:
        k.setSerialComm(false);
        k.setSocketEndpoint(QStringLiteral("%1:%2").arg(m_options.socketHost).arg(m_options.socketPort));
        break;
    case CtlOptions::Link::FindConverter: {
        const UsbSerialFinder::Choice found = FindUsbSerialPort();
        if (found.tooMany()) {
            fail(QStringLiteral("more than one USB serial converter is connected; name one with --port"));
            return ExitPortError;
        }
        if (found.count == 0) {
            fail(QStringLiteral("no USB serial converter found; name the port with --port"));
            return ExitPortError;
        }
        device = found.device;
        [[fallthrough]];
    }
    case CtlOptions::Link::Port:
        // The USB IrDA converter's set-up: lines on, hardware handshaking, the given settings.
        k.setSerialComm(true);
        k.setCommDevice(device);
        k.setRTSEnable(true);
        k.setDTREnable(true);
        k.setHandshaking(2);
        try {
            k.setSettings(m_options.settings);
        } catch (const std::exception &) {
            fail(
                QStringLiteral("--settings: \"%1\" is not of the form 921600,n,8,1").arg(m_options.settings));
            return ExitUsage;
        }
        break;
    }
    k.setPortOpen(true);
    if (!k.PortOpen()) {
        fail(k.PortError().isEmpty() ? QStringLiteral("the port could not be opened") : k.PortError());
        return ExitPortError;
    }
    return ExitDone;
}

int CtlSession::waitConnected()
{
    uclKdif &k = *m_link;
    // Done lets the tick start probing as soon as the line is up.
    k.setStatus(uclKdif::XchgDone);

    // Connected and the probe's exchange finished (the alarm function was read inside it), or the
    // line lost. The link keeps probing after an unanswered round, so an instrument switched on a
    // little late is still found; the deadline bounds the wait.
    auto settled = [&] {
        return (k.Connected() && k.Status() != uclKdif::XchgWaitRead) || m_lost || m_interrupted;
    };
    if (!settled()) {
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        const int seconds = 3 + m_options.retry * 2 + m_options.timeout;
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        auto check = [&] {
            if (settled())
                loop.quit();
        };
        QObject::connect(&k, &uclKdif::StatusChanged, &loop, check);
        QObject::connect(&k, &uclKdif::AlarmMessage, &loop, check, Qt::QueuedConnection);
        QObject::connect(&k, &uclKdif::LinkLost, &loop, check, Qt::QueuedConnection);
        QObject::connect(&k, &uclKdif::CancelRequested, &loop, check, Qt::QueuedConnection);
        deadline.start(TimeSource::interval(seconds * 1000));
        if (!settled())
            loop.exec();
    }

    if (m_interrupted)
        return ExitFailed;
    if (k.Connected())
        return ExitDone;
    if (m_lost)
        fail(QStringLiteral("the line to the instrument was lost"));
    else if (m_modelMessage.startsWith(QLatin1String("Unsupported MODEL:")))
        fail(QStringLiteral("not a supported model: %1").arg(m_modelMessage.mid(18)));
    else
        fail(QStringLiteral("the instrument does not answer; check port, cable and power"));
    return ExitFailed;
}
