#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

class clsInstrument;

// The settings record: a growing comma-separated file in which every successful read ("Get &
// Save"), settings write ("Update") and identity write ("Update2") adds one row holding the whole
// settings model. The file is "TQ5500_5600_5700_Setting" + suffix + ".csv" in the given folder,
// Latin-1 with CR LF line ends. A field holding ",", ";", a quote or a line break is quoted (quotes
// doubled inside), as CSV readers expect; every other field stands as it is. A new file starts with
// the header row.
//
// Appending never loses what the file held: a new file is written whole (header and first row) or
// not at all, and a row that cannot be written completely is cut off again, so the file is left as
// it was before the call. A last line left without a line end is closed before the new row, and a
// path that is not a regular file is refused (see OutputFile).
class SettingsRecord
{
public:
    enum class Kind { Read, Write, WriteID };

    static QString fileName(const QString &dir, const QString &suffix);
    // The header fields (the text of one of them carries two commas of its own; it is quoted in the
    // file).
    static QStringList header();
    // One data row for `model`: `instrumentModel` is the model the instrument named at connection,
    // `now` the PC's clock.
    static QStringList row(const clsInstrument &model, Kind kind, const QString &instrumentModel,
                           const QDateTime &now);

    // Appends one row (creating the file with its header first). False with `error` set (when
    // given) when the file could not be written; the file then holds what it held before.
    static bool append(const QString &dir, const QString &suffix, const clsInstrument &model, Kind kind,
                       const QString &instrumentModel, const QDateTime &now, QString *error);
};
