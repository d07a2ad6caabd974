#pragma once

#include <QByteArrayView>
#include <QFile>
#include <QString>

#include <array>
#include <atomic>

// The serial log: one time-stamped line per frame sent or received, line error and operation step,
// appended to "SerialLog.log" in the log directory. Each line is "hh:nn:ss text" + CR LF in Latin-1;
// while the line leads to the demo's simulated instrument it is "hh:nn:ss [DEMO] text", so that no
// line of a demo, read on its own, passes for one of a detector.
// The file stays open between lines (opening and closing it per line cost more than the rest of an
// exchange), but every line is handed to the system as it is added, unbuffered, so a crash of the
// program loses no line. A line that cannot be written closes the file; the next line opens it again.
//
// A log that cannot be written never stops the program: the first failure is reported once on
// stderr, addLine() returns false, and the caller goes on.
//
// Holding: between an answer's arrival and the next command's departure the link holds its log, so
// that no file write lies on that path. Lines added while held are kept in memory, in order, and
// written in one go by flush(), which the link calls right after the next command left and
// whenever the thread is about to wait. A crash meanwhile loses nothing: on a fatal signal (and on
// an interrupt or termination with the default action) a handler writes every held line of the
// process before the signal takes its course. Held lines are also written when the log is closed,
// moved to another file or destroyed. Without POSIX signals lines are never held.
//
// At start the owner calls rotate() (when rotation is configured) and then clear(): rotation keeps
// the nine previous runs as SerialLog1.log (newest) … SerialLog9.log. Both first close every open
// log of the process, so the next line starts the new SerialLog.log instead of going on in the file
// that was moved away (and a file held open could not be moved on every system).
class SerialLog
{
public:
    static constexpr int Generations = 9;
    // Written between the time stamp and the text of every line of a demo.
    static constexpr QByteArrayView DemoMark{"[DEMO] "};

    explicit SerialLog(const QString &directory = QString());
    ~SerialLog();
    SerialLog(const SerialLog &) = delete;
    SerialLog &operator=(const SerialLog &) = delete;

    // The folder of the log files; empty means the current directory.
    QString directory() const { return m_directory; }
    void setDirectory(const QString &directory);
    // A file of its own name instead of "SerialLog.log" in the directory; empty: the directory's.
    QString file() const { return m_path; }
    void setFile(const QString &path);

    // Path of the current log, or of generation `n` (1…9).
    QString filePath() const;
    static QString filePath(const QString &directory, int generation = 0);

    // Marks the following lines as the demo's (DemoMark), or no longer.
    void setDemo(bool demo) { m_demo = demo; }
    bool isDemo() const { return m_demo; }

    // Appends "hh:nn:ss text" CR LF; false when the file could not be written.
    bool addLine(const QString &text);
    // The same for text already in Latin-1 (the log's encoding).
    bool addLatin1Line(QByteArrayView text);

    // Shifts the generations by one: 8→9, …, 1→2, then the current log → 1 (the old 9 is lost).
    // False when a file could not be moved; the remaining steps are still tried.
    static bool rotate(const QString &directory);
    // Deletes the current log of a previous run; false when it exists and cannot be removed.
    static bool clear(const QString &directory);

    // Keeps the following lines in memory until flush(). Does nothing where a crash could not
    // write them (no POSIX signals).
    void hold();
    // Writes the held lines and ends holding; false when they could not be written.
    bool flush();
    // flush() for every log of the process (before another reader looks at the files).
    static void flushAll();
    bool isHeld() const { return m_holding; }

    // Writes the held lines, then closes the file; the next line opens it again.
    void close();
    bool isOpen() const { return m_file.isOpen(); }

    // Room for held lines; a line that does not fit writes what is held first.
    static constexpr int HeldCapacity = 16384;

private:
    bool ensureOpen();
    QByteArrayView timeText();
    bool writeBytes(const char *data, qsizetype size);
    bool flushHeld();
    void reportFailure();
    // Closes every open log of the process (before their files are moved or removed).
    static void closeAll();
    // From the fatal-signal handler: writes the held bytes with write(2) only.
    void writeHeldFromSignal();
    friend void SerialLogWriteHeldOnSignal();

    QString m_directory;
    QString m_path; // --log: a file of its own name; empty: "SerialLog.log" in the directory
    QFile m_file;   // the log, kept open between lines
    bool m_failureReported = false;
    bool m_demo = false;
    qint64 m_timeSecond = -1; // the second m_timeText shows
    QByteArray m_timeText;

    bool m_holding = false;
    // Held lines, a plain buffer so that a signal handler can write it. The handler reads the size
    // and the descriptor; each is stored only once the bytes it covers are in place.
    std::array<char, HeldCapacity> m_held{};
    std::atomic<int> m_heldSize{0};
    std::atomic<int> m_heldFd{-1};
};
