/*
 * Opens a pseudo-terminal pair: a port under test opens the slave path while the test reads and
 * writes raw bytes on the non-blocking master. If any setup step fails, the master stays at -1,
 * which both read and write check.
 */
#include "support/PtyPair.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    const int fd = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd < 0)
        return;
    if (grantpt(fd) != 0 || unlockpt(fd) != 0) {
        ::close(fd);
        return;
    }
    const char *name = ptsname(fd);
    if (!name) {
        ::close(fd);
        return;
    }
    // Raw master: bytes pass unchanged in both directions.
    termios tio{};
    if (tcgetattr(fd, &tio) == 0) {
        cfmakeraw(&tio);
        tcsetattr(fd, TCSANOW, &tio);
    }
    // Non-blocking mode lets readMaster return once no data is waiting instead of stalling the
    // test.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    m_master = fd;
    m_slavePath = QString::fromLocal8Bit(name);
}

PtyPair::~PtyPair()
{
    closeMaster();
}

QByteArray PtyPair::readMaster() const
{
    QByteArray out;
    if (m_master < 0)
        return out;
    char buf[512];
    // Keeps reading until read returns 0 or fails, which includes having no more data, and so
    // collects everything available now.
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

bool PtyPair::writeMaster(const QByteArray &bytes) const
{
    if (m_master < 0)
        return false;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.constData() + done, size_t(bytes.size() - done));
        // An interrupted write is retried, and a partial write moves done forward so the rest is
        // sent next.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Resetting to -1 stops the destructor from closing the descriptor again after an explicit
    // closeMaster.
    m_master = -1;
}
