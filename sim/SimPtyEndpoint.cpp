/*
 * Puts a simulated instrument behind a pseudo-terminal. open makes a raw, non-blocking master,
 * keeps a descriptor of its own on the slave, and hangs a read and a write notifier on the master.
 * Bytes read from the master go straight to the instrument's receive. The instrument's bytesToHost
 * answers queue in m_pending, and flush writes them as far as the master takes them, arming the
 * write notifier only while bytes are left. The unplugged signal, open and the destructor all call
 * close, so each open starts with no descriptors and an empty buffer.
 */
#include "SimPtyEndpoint.h"

#include "SimInstrument.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

SimPtyEndpoint::SimPtyEndpoint(SimInstrument *instrument, QObject *parent)
    : QObject(parent), m_instrument(instrument)
{
    connect(m_instrument, &SimInstrument::bytesToHost, this, &SimPtyEndpoint::send);
    connect(m_instrument, &SimInstrument::unplugged, this, &SimPtyEndpoint::close);
}

SimPtyEndpoint::~SimPtyEndpoint()
{
    close();
}

bool SimPtyEndpoint::open(QString *error)
{
    // Closing first means a second open cannot leave the old master, slave hold or notifiers
    // behind.
    close();
    // The message is built from errno before close runs, so it names the failing step's error and
    // not one from the clean-up.
    auto fail = [&](const char *step) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(QLatin1String(step),
                                                  QString::fromLocal8Bit(std::strerror(errno)));
        close();
        return false;
    };
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        return fail("posix_openpt");
    // The slave cannot be opened until both grantpt and unlockpt have succeeded on the master.
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return fail("grantpt/unlockpt");
    const char *name = ::ptsname(m_master);
    if (!name)
        return fail("ptsname");
    m_slavePath = QString::fromLocal8Bit(name);

    // Raw line: the bytes pass unchanged both ways and nothing is echoed back.
    termios tio{};
    if (::tcgetattr(m_master, &tio) != 0)
        return fail("tcgetattr");
    ::cfmakeraw(&tio);
    if (::tcsetattr(m_master, TCSANOW, &tio) != 0)
        return fail("tcsetattr");
    // This descriptor is never read or written here. It is only held open.
    m_slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_slaveHold < 0)
        return fail("open slave");
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    m_readNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &SimPtyEndpoint::readMaster);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // The write notifier stays off until a write would block. A writable master would otherwise
    // call flush over and over with nothing to send.
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SimPtyEndpoint::flush);
    return true;
}

void SimPtyEndpoint::close()
{
    delete m_readNotifier;
    m_readNotifier = nullptr;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    if (m_slaveHold >= 0)
        ::close(m_slaveHold);
    m_slaveHold = -1;
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
    m_pending.clear();
}

void SimPtyEndpoint::readMaster()
{
    char buf[4096];
    for (;;) {
        // The loop reads until the master has nothing left, because one notification may stand for
        // more than one buffer's worth of bytes.
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            m_instrument->receive(QByteArray(buf, n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && m_readNotifier)
            m_readNotifier->setEnabled(false); // a dead master would report readable for ever
        return;
    }
}

void SimPtyEndpoint::send(const QByteArray &bytes)
{
    if (m_master < 0)
        return;
    // New bytes go behind any that are still waiting, so answers reach the host in the order the
    // instrument sent them.
    m_pending += bytes;
    flush();
}

void SimPtyEndpoint::flush()
{
    while (!m_pending.isEmpty() && m_master >= 0) {
        const ssize_t n = ::write(m_master, m_pending.constData(), m_pending.size());
        if (n > 0) {
            // Partial writes drop only what went out. With 10 bytes pending and 4 written, the
            // other 6 are tried again at once.
            m_pending.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Once the master can take bytes again, the write notifier calls flush to continue
            // from where this stopped.
            m_writeNotifier->setEnabled(true);
            return;
        }
        m_pending.clear(); // the line is gone; nobody will read these bytes
        break;
    }
    // The buffer is now empty, or was dropped after a hard error, so nothing is left for the
    // notifier to wake flush for.
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
}
