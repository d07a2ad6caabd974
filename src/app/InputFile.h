#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// The one way every reader opens a file it is given: the configuration file, settings files
// (".seq"), station lists, settings JSON, calibration records.
//
// - Only a regular file is opened: a folder, a pipe (FIFO), a device or a socket is refused from
//   its directory entry, before anything is opened, so nothing can block or read without end.
// - Each kind of file has a size limit, checked before reading and again while reading, so a
//   file that grows cannot pass it either.
// - The encoding is settled before any parsing: a UTF-8 or UTF-16 byte-order mark decodes the
//   text; without one the kind's own encoding applies. NUL bytes and control characters other
//   than tab, CR and LF mean binary data and refuse the whole file: a reader never applies half
//   of it.
//
// The bytes handed back are in the kind's encoding (Latin-1 or UTF-8) without a byte-order mark;
// lines() splits them at CR LF, LF and a lone CR alike.
class InputFile
{
public:
    enum class Encoding { Latin1, Utf8 };

    struct Kind
    {
        const char *name; // "a settings file": for the size message
        qint64 limit;     // largest size taken, in bytes
        Encoding encoding;
    };

    struct Result
    {
        QByteArray bytes; // the text in the kind's encoding (empty when refused)
        QString error;    // why the file was refused, to follow "FILE: "; empty when read
        bool ok() const { return error.isEmpty(); }
    };

    // Reads `path` as a file of `kind`.
    static Result read(const QString &path, const Kind &kind);
    // The checks and decoding of read() on bytes already in memory (no size limit).
    static Result decode(QByteArrayView raw, const Kind &kind);
    // Why `path` is not a regular file that can be opened, or "" when it is one.
    static QString notRegular(const QString &path);

    // The lines of `text`: CR LF, LF and a lone CR each end a line; text after the last line end
    // is a line too, an empty rest is not.
    static QList<QByteArray> lines(QByteArrayView text);

    // "1 MiB", "64 KiB", "512 bytes".
    static QString sizeText(qint64 bytes);
};
