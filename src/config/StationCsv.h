#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class clsInstrument;

// The station list file ("Station.csv"): one station per line, "<number>,<name>", CR LF, Latin-1.
// Read as every input file is (see InputFile: a regular text file of at most 1 MiB; CR LF, LF or a
// lone CR end a line). On reading, the number is ignored and the line's position decides the station; the name is the
// second field and every further field joined with ",", so a name holding commas comes back whole
// (a tab counts as a field separator too; empty fields are dropped) and is then refused, a comma
// being no station character. Only the first 128 lines count.
namespace StationCsv {

inline constexpr int MaxLines = 128;
inline constexpr int MaxNameLength = 16;

// One line per name: "<n>,<name>\r\n", n = 1..names.size(); names unchanged (Latin-1).
QByteArray format(const QStringList &names);

struct ReadResult
{
    QStringList names;   // line k -> names[k], at most MaxLines (further lines are ignored)
    QList<int> badLines; // 1-based numbers of the lines whose name is too long or has bad characters
    QString error;       // a problem with the file as a whole (unreadable, no lines), else empty
    bool ok() const { return error.isEmpty() && badLines.isEmpty(); }
};

// Reads the names from the file's bytes; nothing is rejected silently: every bad line is named.
ReadResult parse(const QByteArray &bytes);
// parse() on the file; a file that cannot be read or is refused gives `error`, the reason
// to follow "PATH: ".
ReadResult readFile(const QString &path);
// Replaces `path` as a whole with format(names); false with the reason in `error`
// (a target that is not a regular file is refused).
bool writeFile(const QString &path, const QStringList &names, QString *error = nullptr);

// True when `name` may be stored as a station name: at most 16 station-name characters.
bool isValidName(const QString &name);

// The bad line numbers as a phrase for a message: "row 3", "rows 3 and 7", "rows 3, 7 and 12";
// beyond ten numbers the rest are counted ("rows 1, 2, … 10 and 5 more").
QString describeBadLines(const QList<int> &lines);

// Station numbers (1-based) whose names in `model` differ from `names`. The instrument keeps every
// name as 16 characters, blank-filled at the end: trailing blanks do not make a name differ; leading
// blanks do (they place the name on the instrument's display).
QList<int> differingStations(const clsInstrument &model, const QStringList &names);

} // namespace StationCsv
