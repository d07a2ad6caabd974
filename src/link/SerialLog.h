#pragma once

#include <QFile>
#include <QString>

// The serial log: one time-stamped line per frame sent or received, line error and operation step,
// appended to "SerialLog.log" in the log directory. Each line is "hh:nn:ss text" + CR LF in Latin-1.
// The file stays open between lines (opening and closing it per line cost more than the rest of an
// exchange), but every line is handed to the system as it is added, unbuffered, so a crash of the
// program loses no line. A line that cannot be written closes the file; the next line opens it again.
//
// A log that cannot be written never stops the program: the first failure is reported once on
// stderr, addLine() returns false, and the caller goes on.
//
// At start the owner calls rotate() (when rotation is configured) and then clear(): rotation keeps
// the nine previous runs as SerialLog1.log (newest) … SerialLog9.log. Both first close every open
// log of the process, so the next line starts the new SerialLog.log instead of going on in the file
// that was moved away (and a file held open could not be moved on every system).
class SerialLog
{
public:
    static constexpr int Generations = 9;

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

    // Appends "hh:nn:ss text" CR LF; false when the file could not be written.
    bool addLine(const QString &text);

    // Shifts the generations by one: 8→9, …, 1→2, then the current log → 1 (the old 9 is lost).
    // False when a file could not be moved; the remaining steps are still tried.
    static bool rotate(const QString &directory);
    // Deletes the current log of a previous run; false when it exists and cannot be removed.
    static bool clear(const QString &directory);

    // Closes the file; the next line opens it again.
    void close() { m_file.close(); }
    bool isOpen() const { return m_file.isOpen(); }

private:
    bool ensureOpen();
    QString timeText();
    // Closes every open log of the process (before their files are moved or removed).
    static void closeAll();

    QString m_directory;
    QString m_path; // --log: a file of its own name; empty: "SerialLog.log" in the directory
    QFile m_file;   // the log, kept open between lines
    bool m_failureReported = false;
    qint64 m_timeSecond = -1; // the second m_timeText shows
    QString m_timeText;
};
