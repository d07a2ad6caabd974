#pragma once

#include <QDateTime>
#include <QString>

// The configuration file "TQ5000Config.ini" in the start directory: a list of lines, each a
// comment (";" to the end of the line, outside quotes), an empty line, or a key followed by fields,
// all separated by tabs. Texts in single quotes may hold tabs and semicolons. Latin-1, CR LF (LF and
// a lone CR read as line ends too; a byte-order mark decodes UTF-8 or UTF-16).
//
// The file holds Config (src/app/AppConfig.h), DefaultSettings, AppFont() and the scrambled
// AppPassword. The main window writes it when it unloads; its power-off command writes it, resets
// its defaults and reads it back, so the values written are the values in force afterwards.
class ConfigFile
{
public:
    // How a read ended.
    struct ReadResult
    {
        enum Outcome {
            Missing,    // no file: nothing changed
            Unreadable, // the file exists but was refused or could not be read (see InputFile): nothing
                        // changed
            Complete,   // every line was read
            Stopped,    // an error stopped the reading; lines before `line` were applied
        };
        Outcome outcome = Missing;
        int line = 0;   // 1-based line that stopped the reading (Stopped only)
        QString reason; // what went wrong (Unreadable, Stopped)
    };

    // The file's path: "TQ5000Config.ini" inside StartDirectory.
    static QString path();

    // Writes every value to the file, replacing it as a whole: the file is written aside and put in
    // place only when complete, so a failure (unwritable folder, full disk) leaves the earlier file
    // as it was. Returns false and the reason in `errorText` when the file could not be written.
    // "Execute Count" is written as the count plus 1; the count in memory does not change.
    static bool write(QString *errorText = nullptr);

    // The file's bytes as write() produces them, with `now` in the "Last update" comment.
    static QByteArray contents(const QDateTime &now);

    // Loads every recognised entry. Keys are matched in any letter case; unknown keys, comments and
    // lines without a field after the key are skipped. A non-numeric field takes its fallback.
    // These stop the reading (entries before stay applied, later ones are not read): a non-numeric
    // field of a "ch0".."ch9" line, a number beyond its 16-bit, 32-bit or single range, a gas
    // channel or entry number outside its table, a damaged password field, a line of more than 256
    // fields. A missing file changes nothing.
    static ReadResult read();
    // read() on the file's bytes already in memory (as the fuzz target feeds them): decoded and
    // checked as a file would be (see InputFile), without its size limit.
    static ReadResult parse(const QByteArray &raw);

private:
    static ReadResult readLines(const QByteArray &text);
};
