#pragma once

#include <QByteArray>
#include <QString>

// The one way every writer puts a file on disk: settings files, station lists, certificates,
// records, the configuration file. A target that exists and is not a regular file (a folder, a
// device node, a pipe) is refused by the writer itself, whatever path led to it, so no write
// replaces a device node by a regular file or blocks on a pipe.
class OutputFile
{
public:
    // Why `path` cannot be written, as a sentence naming it, or "" when it can: it must be a regular
    // file or a new name, in an existing folder that is writable (a file replaced whole is written
    // beside it first), and an existing file must be writable.
    static QString problem(const QString &path);
    // Replaces `path` as a whole with `bytes` (written beside it, put in place when complete);
    // false with the reason, naming the file, in `error`.
    static bool replace(const QString &path, const QByteArray &bytes, QString *error = nullptr);
    // Appends `bytes` to `path` (created when missing). A last line the file was left with
    // without a line end is closed by CR LF first, so it cannot swallow the new line; a write that
    // fails part-way is cut off again. False with the reason, naming the file, in `error`.
    static bool append(const QString &path, const QByteArray &bytes, QString *error = nullptr);
};
