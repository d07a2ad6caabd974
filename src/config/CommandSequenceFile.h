#pragma once

#include "app/InputFile.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class clsInstrument;

// The command-sequence settings file (".seq"): the instrument's user settings as twenty write
// commands of the instrument protocol, one per line ("AP,W,1,"), each field followed by ",".
// Latin-1, CR LF (LF or a lone CR read as line ends too). Export writes it from a settings model; import reads it back into one, after
// which the ordinary write sends the settings to an instrument.
//
// Lines, in order: BS the type number (SpecNo), GJ the five gas records, AP, SD, SM, XB, XW, XT, UQ, AF, CP,
// HF, AT, A1 warnings, A2 alarms, SC, XP, SJ, SG, LS the two gas-list entries.
//
// Reading is all or nothing: every line is checked first, and the model changes only when no known
// line is malformed. A line whose code is not one of the twenty (comments included) is unknown: it
// is reported and skipped, and the other lines still apply.
class CommandSequenceFile
{
public:
    // One line that could not be taken.
    struct Problem
    {
        int line = 0;   // 1-based
        QString text;   // the line as read
        QString reason; // what is wrong with it ("" for an unknown line)
    };

    struct ReadResult
    {
        bool readable = false; // false: the file could not be opened or read (see error)
        QString error;
        QList<Problem> unknown;   // skipped lines whose code is none of the file's commands
        QList<Problem> malformed; // known lines whose values do not read: nothing was applied
        QStringList applied;      // codes of the lines applied, in file order
        QList<int> appliedLines;  // their line numbers (1-based), in the same order
        bool ok() const { return readable && malformed.isEmpty(); }
    };

    // The twenty lines for `model`, without line ends.
    static QStringList lines(const clsInstrument &model);
    // The whole file: the lines, each ended by CR LF, in Latin-1.
    static QByteArray contents(const clsInstrument &model);
    // Replaces `path` as a whole with the file for `model`; false with the reason, naming the file, in `error`
    // (a target that is not a regular file is refused, see OutputFile). A model
    // with a text the file cannot carry (see unwritableText) is refused and the file left as it was.
    static bool write(const QString &path, const clsInstrument &model, QString *error = nullptr);
    // Why a text of `model` that the file holds (type number, gas names and units of fitted
    // sensors, gas-list names and units) would not read back the same, naming the field: "," ends a
    // field and ";" starts a comment for the reader, a line break ends the line, and a character
    // outside Latin-1 cannot be stored. Empty when every text can be written.
    static QString unwritableText(const clsInstrument &model);

    // Checks every line of `bytes` and, when none is malformed, applies the known ones to `model`
    // through its setters (which raise the change flags of the groups read).
    static ReadResult parse(const QByteArray &bytes, clsInstrument &model);
    // The values the file brings into `after` (`before` being the model it was read into) that the
    // settings catalogue refuses, each on the line that carries it, with the setting, channel, value
    // and rule in its reason. Values the model already held are not judged: they are not written.
    static QList<Problem> refusals(const ReadResult &result, const clsInstrument &before,
                                   const clsInstrument &after);

    // The file's text, read the one safe way (see InputFile): a regular file of at most 1 MiB,
    // text only, in Latin-1 unless a byte-order mark says otherwise.
    static InputFile::Result load(const QString &path);
    // parse() on the file's text; a file that cannot be read or is refused changes nothing.
    static ReadResult read(const QString &path, clsInstrument &model);

    // Lowers the change flag of every group whose line reads the same for `before` and `after`,
    // so that a write after an import sends only what the file changes.
    static void clearUnchangedFlags(const clsInstrument &before, clsInstrument &after);

    // The line codes in file order ("BS", "GJ" ... "LS").
    static const QStringList &codes();
};
