#include "cli/CtlSession.h"

#include "fleet/FleetRecorder.h"
#include "fleet/FleetSettings.h"
#include "link/LinkGlobals.h"

#include "SimInstrument.h"
#include "SimTransport.h"
#include "app/AppGlobals.h"
#include "app/ShownText.h"
#include "app/TimeSource.h"
#include "app/UsbSerialFinder.h"
#include "link/SocketTransport.h"
#include "link/Transport.h"
#include "link/uclKdif.h"
#include "platform/Console.h"
#include "protocol/Frame.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>

CtlSession::CtlSession(const CtlOptions &options) : m_options(options), m_link(std::make_unique<uclKdif>())
{
    uclKdif &k = *m_link;
    k.setRetry(static_cast<qint16>(options.retry));
    k.setTimeout(static_cast<qint16>(options.timeout));
    k.setInstrument(&m_model);
    if (!options.logFile.isEmpty())
        k.setLogFile(QFileInfo(options.logFile).absoluteFilePath());
    else
        k.setLogDirectory(options.dir.isEmpty() ? defaultLogDirectory() : options.dir);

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

// Ctrl+C while an operation waits: the first one asks the link to cancel (the operation ends as
// failed and the port is closed cleanly), a second one ends the process at once.
void CtlSession::catchInterrupt()
{
    CatchConsoleInterrupt(
        m_link.get(),
        [this] {
            m_interrupted = true;
            if (m_onInterrupt) {
                m_onInterrupt();
                return;
            }
            fail(QStringLiteral("interrupted; cancelling (press Ctrl+C again to quit at once)"));
            m_link->setCancel(true);
        },
        InterruptMode::SecondEndsProcess);
}

CtlSession::~CtlSession()
{
    m_fleet.reset(); // the last delivery attempt, before the line closes
    m_link->setTimerEnabled(false);
    m_link->setPortOpen(false);
    if (m_sim)
        saveDemoState();
}

QString CtlSession::demoStatePath()
{
    return defaultLogDirectory() + QStringLiteral("/demo-instrument.state");
}

// The demo's simulated instrument goes on where the last run left it (alarm function switched off,
// settings written), so a demo session does not contradict itself. A missing or unreadable file
// starts from the factory state.
void CtlSession::startDemo()
{
    auto transport = std::make_unique<SimTransport>();
    m_sim = transport->instrument();
    m_sim->setPowerOffSilence(TimeSource::interval(5000));
    m_link->setTransport(std::move(transport));
    m_link->setDemo(true);
    const QString path = demoStatePath();
    QFile file(path);
    const bool restored = !m_options.demoReset && file.open(QIODevice::ReadOnly) &&
                          m_sim->device().restoreState(file.readAll());
    fail(QStringLiteral("DEMO \u2013 simulated instrument; no detector is read or changed (%1 %2)")
             .arg(restored ? QStringLiteral("state kept in") : QStringLiteral("fresh state, kept in"),
                  QDir::toNativeSeparators(path)));
    m_link->AddLog(QStringLiteral("DEMO - simulated instrument: no line below comes from a detector."));
}

void CtlSession::saveDemoState() const
{
    QSaveFile file(demoStatePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(m_sim->device().saveState()) < 0 || !file.commit())
        fail(QStringLiteral("cannot keep the demo's state in %1: %2")
                 .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

QString CtlSession::defaultLogDirectory()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 7, 0)
    QString dir = QStandardPaths::writableLocation(QStandardPaths::StateLocation);
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The XDG state folder (~/.local/state), which this Qt does not name yet.
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.local/state");
    QString dir = base + u'/' + QCoreApplication::applicationName();
#else
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
#endif
    // A folder that cannot be made leaves the log unwritten: the serial log says so once and the
    // command goes on.
    QDir().mkpath(dir);
    return dir;
}

QString CtlSession::writeFailureCause() const
{
    QString named = m_link->WriteFailure();
    if (named.endsWith(u'.'))
        named.chop(1); // it stands inside a sentence
    return named.isEmpty() ? failureCause() : named;
}

QString CtlSession::failureCause() const
{
    const uclKdif &k = *m_link;
    if (m_interrupted)
        return QStringLiteral("interrupted");
    if (m_lost)
        return QStringLiteral("the line to the instrument was lost");
    const Transport *t = k.activeTransport();
    if (!k.PortOpen())
        return QStringLiteral("the port was closed%1")
            .arg(k.PortError().isEmpty() ? QString() : QStringLiteral(": ") + k.PortError());
    if (t->kind() == Transport::Socket && !t->errorText().isEmpty())
        return QStringLiteral("the connection failed: %1").arg(t->errorText());
    // Frames are STX "0001" then the command ("DN,R"); an answer carries its status character
    // behind the command and its comma.
    const QString sent = k.LastSentFrame();
    const QString code = sent.startsWith(QChar(Frame::STX)) ? sent.mid(5, 4) : QString();
    const QString answer = k.CurrentFrame();
    if (!code.isEmpty() && answer.size() > 10 && answer.mid(5, 4) == code &&
        answer.at(10) == QChar(Frame::NAK))
        return QStringLiteral("the instrument refused \"%1\"").arg(code);
    return code.isEmpty() ? QStringLiteral("the instrument did not answer")
                          : QStringLiteral("the instrument did not answer \"%1\"").arg(code);
}

void CtlSession::fail(const QString &line)
{
    // File lines and instrument answers may hold any byte: control characters are shown escaped.
    std::fprintf(stderr, "tq5000ctl: %s\n", qPrintable(ShownText(line.trimmed())));
}

void CtlSession::progress(const QString &line)
{
    if (StandardErrorIsTerminal())
        std::fprintf(stderr, "%s\n", qPrintable(ShownText(line)));
}

int CtlSession::open()
{
    uclKdif &k = *m_link;
    QString device = m_options.port;
    switch (m_options.link) {
    case CtlOptions::Link::Simulate: startDemo(); break;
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
        QString why = k.PortError().isEmpty() ? QStringLiteral("no reason given") : k.PortError();
#ifdef Q_OS_LINUX
        if (why.contains(QLatin1String("access is denied")))
            why += QStringLiteral(" (is the user in the dialout group?)");
#endif
        // The reason usually names the port already ("Port /dev/ttyUSB9 does not exist."): once is enough.
        const QString port = device.isEmpty() ? k.SocketEndpoint() : device;
        fail(why.contains(port) ? why : QStringLiteral("cannot open the port %1: %2").arg(port, why));
        return ExitPortError;
    }
    return m_options.link == CtlOptions::Link::Socket ? connectSocket() : ExitDone;
}

// The socket is connected in the background; a refused or unreachable endpoint ends the run at
// once as a port error instead of waiting for answers that cannot come.
int CtlSession::connectSocket()
{
    Transport *t = m_link->activeTransport();
    bool established = false;
    QEventLoop loop;
    QObject::connect(t, &Transport::commEvent, &loop, [&](CommEvent code) {
        if (code == CommEvent::LinkEstablished || code == CommEvent::SocketError) {
            established = code == CommEvent::LinkEstablished;
            loop.quit();
        }
    });
    QTimer::singleShot(TimeSource::interval(SocketTransport::ConnectTimeoutMs + 1000), &loop,
                       &QEventLoop::quit);
    loop.exec();
    if (established)
        return ExitDone;
    const QString why = t->errorText().isEmpty() ? QStringLiteral("no connection") : t->errorText();
    fail(QStringLiteral("cannot connect to %1:%2: %3")
             .arg(m_options.socketHost)
             .arg(m_options.socketPort)
             .arg(why));
    return ExitPortError;
}

int CtlSession::waitConnected()
{
    uclKdif &k = *m_link;
    // Done lets the tick start probing as soon as the line is up.
    k.setStatus(uclKdif::XchgDone);

    // Connected and the probe's exchange finished (the alarm function was read inside it), or the
    // line lost. The link keeps probing after an unanswered round, so an instrument switched on a
    // little late is still found; the deadline bounds the wait.
    // An instrument that named a model this tool does not support is reported at once: probing on
    // would only ask it the same question until the deadline.
    auto unsupported = [&] { return m_modelMessage.startsWith(QLatin1String("Unsupported MODEL:")); };
    auto settled = [&] {
        return (k.Connected() && k.Status() != uclKdif::XchgWaitRead) || m_lost || m_interrupted ||
               (!k.Connected() && unsupported());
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
        QObject::connect(&k, &uclKdif::InterMessage, &loop, check, Qt::QueuedConnection);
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
        fail(QStringLiteral("the line to the instrument was lost while connecting"));
    else if (unsupported())
        fail(modelFailure(m_modelMessage.mid(18)));
    else
        fail(QStringLiteral("the instrument does not answer; check port, cable and power"));
    return ExitFailed;
}

// An empty model is the instrument's refusal of the model query itself.
QString CtlSession::modelFailure(const QString &model)
{
    return model.isEmpty() ? QStringLiteral("the instrument refused the model query (\"RC,R\")")
                           : QStringLiteral("not a supported model: %1").arg(model);
}

// --- The fleet record ---------------------------------------------------------------------------

FleetInstrument CtlSession::fleetInstrument(bool intervalRead) const
{
    FleetInstrument who = FleetInstrument::fromModel(m_model, InstrumentModel);
    if (!intervalRead)
        who.calibrationIntervalDays = 0;
    return who;
}

bool CtlSession::identify()
{
    if (FleetInstrument::fromModel(m_model, InstrumentModel).identified())
        return true;
    const bool cancelled = m_link->Cancel();
    const bool ok = m_link->GetRomNo(&m_model);
    m_link->setCancel(cancelled);
    return ok;
}

FleetLocation CtlSession::fleetLocation(const CtlOptions &options)
{
    QString ignored; // checked when the options were parsed
    if (options.fleetDb.isEmpty())
        return FleetSettings::location();
    return FleetLocation::parse(options.fleetDb, &ignored).value_or(FleetLocation::defaultLocation());
}

void CtlSession::record(FleetEvent event)
{
    if (m_options.link == CtlOptions::Link::Simulate && m_options.fleetDb.isEmpty())
        return;
    if (!event.instrument.identified()) {
        fail(QStringLiteral("not recorded in the fleet record: the instrument's serial number is not known"));
        return;
    }
    if (!m_fleet) {
        const FleetLocation location = fleetLocation(m_options);
        m_fleet = std::make_unique<FleetRecorder>(location, FleetRecorder::defaultSpoolFolder());
        m_fleet->setTechnician(FleetSettings::technician());
        m_fleet->setBench(FleetSettings::bench());
        QObject::connect(m_fleet.get(), &FleetRecorder::holdingBackChanged,
                         [name = location.displayName()](bool holding, const QString &reason) {
                             if (holding)
                                 fail(QStringLiteral("the fleet record %1 cannot be written (%2); the events "
                                                     "are kept and delivered later")
                                          .arg(name, reason));
                         });
    }
    if (m_connectionUid.isEmpty()) {
        FleetEvent connection =
            FleetEvent::create(FleetEventKind::Connection, event.instrument, FleetOutcome::Confirmed);
        connection.time = event.time.addMSecs(-1); // before what happened in it
        m_connectionUid = connection.uid;
        m_fleet->record(connection);
    }
    event.session = m_connectionUid;
    if (!m_fleet->record(event))
        fail(QStringLiteral("not recorded in the fleet record: ") + m_fleet->error());
}
