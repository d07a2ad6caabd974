#include "link/SerialLog.h"

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QTime>

#include <cstdio>
#include <cstring>

#ifdef Q_OS_UNIX
#include <csignal>
#include <unistd.h>
#endif

// Writes the held lines of every log; called from the signal handler below.
void SerialLogWriteHeldOnSignal();

namespace {

// Every log of the process, so that rotation and clearing can close their files first. The logs
// live on the thread that owns the link, as does everything that rotates them.
QList<SerialLog *> &allLogs()
{
    static QList<SerialLog *> logs;
    return logs;
}

// The logs holding lines, for the signal handler (which may not touch the list above).
constexpr int HolderSlots = 8;
std::atomic<SerialLog *> g_holders[HolderSlots];

bool addHolder(SerialLog *log)
{
    for (auto &slot : g_holders) {
        SerialLog *expected = nullptr;
        if (slot.compare_exchange_strong(expected, log))
            return true;
    }
    return false;
}

void removeHolder(SerialLog *log)
{
    for (auto &slot : g_holders) {
        SerialLog *expected = log;
        slot.compare_exchange_strong(expected, nullptr);
    }
}

#ifdef Q_OS_UNIX
// Signals that end the process: the faults and abort() always; an interrupt, hang-up, quit or
// termination only where nobody else handles it (their default action ends the process too).
constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous[NSIG];

void onEndingSignal(int signal, siginfo_t *info, void *)
{
    SerialLogWriteHeldOnSignal();
    // The signal takes its course as if this handler had not been there: the action found at
    // installation comes back. A fault (raised by the processor, not sent) repeats by itself when
    // the instruction runs again, with its own address for a debugger or sanitizer; the others
    // are raised again and arrive once this handler has returned.
    ::sigaction(signal, &g_previous[signal], nullptr);
    const bool fault = signal != SIGABRT && info && info->si_code > 0;
    if (!fault)
        ::raise(signal);
}

void installSignalHandlers()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action
    { };
    action.sa_sigaction = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    for (const int signal : FatalSignals)
        ::sigaction(signal, &action, &g_previous[signal]);
    for (const int signal : EndingSignals) {
        struct sigaction current
        { };
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
            !(current.sa_flags & SA_SIGINFO))
            ::sigaction(signal, &action, &g_previous[signal]);
    }
}
#endif

} // namespace

// Called from a signal handler: only async-signal-safe calls from here on.
void SerialLogWriteHeldOnSignal()
{
    for (auto &slot : g_holders)
        if (SerialLog *log = slot.load())
            log->writeHeldFromSignal();
}

void SerialLog::writeHeldFromSignal()
{
#ifdef Q_OS_UNIX
    const int fd = m_heldFd.load();
    const int size = m_heldSize.load();
    if (fd < 0 || size <= 0)
        return;
    const char *data = m_held.data();
    for (int done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, static_cast<size_t>(size - done));
        if (n <= 0)
            return;
        done += static_cast<int>(n);
    }
    // Written once: a handler that lets the process go on must not bring them out a second time.
    m_heldSize.store(0);
#endif
}

SerialLog::SerialLog(const QString &directory) : m_directory(directory)
{
    allLogs().append(this);
}

SerialLog::~SerialLog()
{
    flush();
    allLogs().removeOne(this);
}

void SerialLog::setDirectory(const QString &directory)
{
    flush(); // held lines belong to the file they were added for
    m_directory = directory;
    m_file.close();
    m_failureReported = false;
}

QString SerialLog::filePath(const QString &directory, int generation)
{
    const QString name =
        generation > 0 ? QStringLiteral("SerialLog%1.log").arg(generation) : QStringLiteral("SerialLog.log");
    const QDir dir(directory.isEmpty() ? QDir::currentPath() : directory);
    return dir.filePath(name);
}

void SerialLog::setFile(const QString &path)
{
    flush();
    m_path = path;
    m_file.close();
    m_failureReported = false;
}

QString SerialLog::filePath() const
{
    return m_path.isEmpty() ? filePath(m_directory) : m_path;
}

bool SerialLog::ensureOpen()
{
    if (m_file.isOpen())
        return true;
    // The path is taken afresh: with an empty directory it follows the current directory.
    m_file.setFileName(filePath());
    return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
}

QByteArrayView SerialLog::timeText()
{
    // Formatting the local time costs more than the rest of a line; it changes once a second.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != m_timeSecond) {
        m_timeSecond = second;
        m_timeText = QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toLatin1() + ' ';
    }
    return m_timeText;
}

bool SerialLog::addLine(const QString &text)
{
    return addLatin1Line(text.toLatin1());
}

bool SerialLog::addLatin1Line(QByteArrayView text)
{
    const QByteArrayView time = timeText();
    const QByteArrayView mark = m_demo ? DemoMark : QByteArrayView();
    static constexpr QByteArrayView end("\r\n");
    const qsizetype length = time.size() + mark.size() + text.size() + end.size();
    if (!m_holding || length > HeldCapacity) {
        const bool heldWritten = flushHeld(); // nothing when not holding; keeps the order otherwise
        QByteArray line;
        line.reserve(length);
        line.append(time).append(mark).append(text).append(end);
        return writeBytes(line.constData(), line.size()) && heldWritten;
    }
    if (!ensureOpen()) {
        reportFailure();
        return false;
    }
    m_heldFd.store(static_cast<int>(m_file.handle()));
    if (length > HeldCapacity - m_heldSize.load())
        flushHeld(); // no room: what is held goes out first (a failure is reported there)
    // Straight into the held bytes; the handler sees the line only once it is whole.
    const int start = m_heldSize.load();
    char *to = m_held.data() + start;
    for (const QByteArrayView part : {time, mark, text, end}) {
        if (part.isEmpty())
            continue; // an empty view may carry no pointer at all, which memcpy must not get
        std::memcpy(to, part.data(), static_cast<size_t>(part.size()));
        to += part.size();
    }
    m_heldSize.store(start + static_cast<int>(length));
    return true;
}

bool SerialLog::writeBytes(const char *data, qsizetype size)
{
    if (ensureOpen() && m_file.write(data, size) == size) {
        m_failureReported = false;
        return true;
    }
    reportFailure();
    m_file.close(); // the next line tries a fresh file
    return false;
}

void SerialLog::reportFailure()
{
    if (m_failureReported)
        return;
    m_failureReported = true;
    std::fprintf(stderr, "Serial log %s cannot be written (%s); going on without it.\n",
                 qPrintable(QDir::toNativeSeparators(filePath())), qPrintable(m_file.errorString()));
}

void SerialLog::hold()
{
#ifdef Q_OS_UNIX
    if (m_holding)
        return;
    installSignalHandlers();
    m_holding = addHolder(this); // more logs holding at once than slots: this one writes at once
#endif
}

bool SerialLog::flushHeld()
{
    const int size = m_heldSize.load();
    if (size == 0)
        return true;
    const bool ok = writeBytes(m_held.data(), size);
    m_heldSize.store(0); // lines that could not be written are reported and dropped like any other
    return ok;
}

bool SerialLog::flush()
{
    if (!m_holding)
        return true;
    const bool ok = flushHeld();
    m_holding = false;
    removeHolder(this);
    return ok;
}

void SerialLog::flushAll()
{
    for (SerialLog *log : std::as_const(allLogs()))
        log->flush();
}

void SerialLog::close()
{
    flush();
    m_file.close();
    m_heldFd.store(-1);
}

void SerialLog::closeAll()
{
    for (SerialLog *log : std::as_const(allLogs()))
        log->close();
}

bool SerialLog::rotate(const QString &directory)
{
    closeAll();
    bool ok = true;
    for (int n = Generations - 1; n >= 0; --n) {
        const QString from = filePath(directory, n);
        const QString to = filePath(directory, n + 1);
        if (!QFile::exists(from))
            continue;
        if (QFile::exists(to) && !QFile::remove(to)) {
            ok = false;
            continue;
        }
        ok = QFile::rename(from, to) && ok;
    }
    return ok;
}

bool SerialLog::clear(const QString &directory)
{
    closeAll();
    const QString path = filePath(directory);
    return !QFile::exists(path) || QFile::remove(path);
}
