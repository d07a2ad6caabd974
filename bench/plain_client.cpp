// The reference for the program's reaction time: the simplest client that can do the program's
// work on the line, a blocking read/write loop with no event loop, no log and no model. It sends
// the same commands as the program and reads each answer to its end before the next command:
//
//   plain_client DEVICE read    every command of the full read (ETB answers acknowledged)
//   plain_client DEVICE dump [BLOCKS]
//                               flash blocks 0 to BLOCKS-1 (default all 1024), 512 raw bytes each
//   plain_client --qt DEVICE read|dump [BLOCKS]
//                               the same, but each wait for bytes passes through Qt's event loop
//                               (a QSocketNotifier on the device): the floor of any Qt program
//
// Exit status 0 when every answer arrived. The simulator's statistics then show how long this
// client took from an answer's last byte to its next command (see reaction_bench).
#include "app/EventLoopChoice.h"
#include "link/uclKdif.h"
#include "protocol/Frame.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int BlockBytes = 512;
constexpr int FlashBlocks = 1024;
constexpr int AnswerTimeoutMs = 3000;

int openLine(const char *device)
{
    const int fd = ::open(device, O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios tio{};
    if (::tcgetattr(fd, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B921600);
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 0;
        ::tcsetattr(fd, TCSANOW, &tio);
    }
    return fd;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// With --qt: the device's read notifier; waits run Qt's event loop until it fires.
QSocketNotifier *g_notifier = nullptr;

bool waitReadable(int fd)
{
    if (!g_notifier) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, AnswerTimeoutMs) > 0;
    }
    bool ready = false;
    const QMetaObject::Connection c =
        QObject::connect(g_notifier, &QSocketNotifier::activated, [&ready] { ready = true; });
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.start(AnswerTimeoutMs);
    while (!ready && timeout.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(c);
    return ready;
}

// Blocks until something arrives (or the time-out passes) and appends it to `into`.
bool readSome(int fd, QByteArray &into)
{
    if (!waitReadable(fd))
        return false;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0)
        return false;
    into.append(buf, n);
    return true;
}

// One command and its answer frames; an ETB frame is acknowledged and the next one read.
bool exchangeFrames(int fd, const QString &command)
{
    const QByteArray sent = Frame::build(command).toLatin1();
    if (!writeAll(fd, sent))
        return false;
    QByteArray buffer;
    for (;;) {
        const qsizetype eot = buffer.indexOf('\x04');
        const qsizetype etb = buffer.indexOf('\x17');
        const qsizetype end = eot < 0 ? etb : (etb < 0 ? eot : qMin(eot, etb));
        if (end < 0) {
            if (!readSome(fd, buffer))
                return false;
            continue;
        }
        const bool more = buffer.at(end) == '\x17';
        buffer.remove(0, end + 1);
        if (!more)
            return true;
        if (!writeAll(fd, Frame::ack(QString::fromLatin1(sent)).toLatin1()))
            return false;
    }
}

bool exchangeBlock(int fd, int block)
{
    const QString text =
        QStringLiteral("EP,R,") + QString::number(block, 16).toUpper().rightJustified(4, u'0');
    if (!writeAll(fd, Frame::build(text).toLatin1()))
        return false;
    QByteArray buffer;
    while (buffer.size() < BlockBytes)
        if (!readSome(fd, buffer))
            return false;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    const bool qt = argc > 1 && std::strcmp(argv[1], "--qt") == 0;
    if (qt) {
        --argc;
        ++argv;
    }
    const bool read = argc == 3 && std::strcmp(argv[2], "read") == 0;
    const bool dump = (argc == 3 || argc == 4) && std::strcmp(argv[2], "dump") == 0;
    const int blocks = argc == 4 ? std::atoi(argv[3]) : FlashBlocks;
    if ((!read && !dump) || blocks < 1 || blocks > FlashBlocks) {
        std::fprintf(stderr, "usage: plain_client [--qt] DEVICE read|dump [BLOCKS]\n");
        return 2;
    }
    const int fd = openLine(argv[1]);
    if (fd < 0) {
        std::perror(argv[1]);
        return 3;
    }
    std::unique_ptr<QCoreApplication> app;
    std::unique_ptr<QSocketNotifier> notifier;
    if (qt) {
        UseQtEventLoop(); // the loop the program runs on
        app = std::make_unique<QCoreApplication>(argc, argv);
        notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        g_notifier = notifier.get();
    }
    int exchanges = 0;
    bool ok = true;
    if (read) {
        for (const QString &command : uclKdif::ReadList()) {
            if (command.isEmpty())
                continue;
            ok = exchangeFrames(fd, command);
            if (!ok)
                break;
            ++exchanges;
        }
    } else {
        for (int block = 0; block < blocks && ok; ++block) {
            ok = exchangeBlock(fd, block);
            exchanges += ok ? 1 : 0;
        }
    }
    ::close(fd);
    std::printf("%d exchanges%s\n", exchanges, ok ? "" : ", then no answer");
    return ok ? 0 : 1;
}
