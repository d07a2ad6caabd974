/*
 * Reads, checks and writes the station list. parse() splits each line on commas and tabs, takes
 * the second and later fields as the name, and records the 1-based position of each name the
 * settings catalogue refuses. format() and writeFile() do the reverse, numbering lines from 1.
 * differingStations() compares these names with the instrument's, ignoring trailing blanks.
 */
#include "config/StationCsv.h"

#include "app/InputFile.h"
#include "app/OutputFile.h"
#include "app/TqError.h"
#include "app/clsToken.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"

namespace StationCsv {

namespace {

// A station file is a few kilobytes; a larger one is refused before it is read.
constexpr InputFile::Kind FileKind{"a station file", qint64(1) << 20, InputFile::Encoding::Latin1};

// Token 0 is the line's number and is dropped; the later tokens are joined with commas, so
// "5,Ab,c" gives "Ab,c". A line with a single token gives an empty name.
QString nameOfLine(clsToken &token, const QString &line, bool *tooManyFields)
{
    *tooManyFields = false;
    try {
        token.setSource(line);
    } catch (const TqError &) {
        *tooManyFields = true; // more fields than the tokenizer holds: no valid name has that many
        return {};
    }
    QString name = token.TokenCount() > 1 ? token.Tokens(1) : QString();
    for (int i = 2; i < token.TokenCount(); ++i)
        name += u',' + token.Tokens(i);
    return name;
}

} // namespace

QByteArray format(const QStringList &names)
{
    QByteArray out;
    // The size is only a hint: room for a full-length name plus the number, the comma and CR LF.
    out.reserve(names.size() * (MaxNameLength + 6));
    for (qsizetype i = 0; i < names.size(); ++i) {
        out += QByteArray::number(i + 1);
        out += ',';
        out += names.at(i).toLatin1();
        out += "\r\n";
    }
    return out;
}

bool isValidName(const QString &name)
{
    return SettingsCatalogue::textProblem(u"StationList", name).isEmpty();
}

ReadResult parse(const QByteArray &bytes)
{
    ReadResult result;
    clsToken token;
    token.AddDelimiters(QStringLiteral(","));
    token.AddDelimiters(QStringLiteral("\t"));
    for (const QByteArray &line : InputFile::lines(bytes)) {
        // Reading stops once MaxLines names are held; any later lines are not looked at.
        if (result.names.size() == MaxLines)
            break;
        bool tooManyFields = false;
        const QString name = nameOfLine(token, QString::fromLatin1(line), &tooManyFields);
        if (tooManyFields || !isValidName(name))
            result.badLines.append(int(result.names.size()) + 1);
        // A refused name is still stored, so names[k] stays paired with line k+1 and the numbers
        // in badLines match line positions.
        result.names.append(name);
    }
    // Only a file with no lines at all sets error; a file whose lines are all bad keeps error
    // empty and reports them through badLines.
    if (result.names.isEmpty())
        result.error = QStringLiteral("the file holds no station lines");
    return result;
}

ReadResult readFile(const QString &path)
{
    const InputFile::Result file = InputFile::read(path, FileKind);
    if (!file.ok()) {
        ReadResult result;
        result.error = file.error;
        return result;
    }
    return parse(file.bytes);
}

bool writeFile(const QString &path, const QStringList &names, QString *error)
{
    return OutputFile::replace(path, format(names), error);
}

QString describeBadLines(const QList<int> &lines)
{
    constexpr qsizetype Shown = 10;
    if (lines.isEmpty())
        return {};
    // One number gives "row 3". For [3, 7, 12] the result is "rows 3, 7 and 12". With 13 numbers,
    // the first ten are listed and " and 3 more" follows.
    if (lines.size() == 1)
        return QStringLiteral("row %1").arg(lines.first());
    QStringList numbers;
    for (qsizetype i = 0; i < lines.size() && i < Shown; ++i)
        numbers.append(QString::number(lines.at(i)));
    QString tail;
    if (lines.size() > Shown) {
        tail = QStringLiteral(" and %1 more").arg(lines.size() - Shown);
    } else {
        // takeLast() removes the last number from the list, so the join does not repeat it before
        // " and ".
        tail = QStringLiteral(" and ") + numbers.takeLast();
    }
    return QStringLiteral("rows ") + numbers.join(QStringLiteral(", ")) + tail;
}

namespace {

QString withoutTrailingBlanks(QString name)
{
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

} // namespace

QList<int> differingStations(const clsInstrument &model, const QStringList &names)
{
    QList<int> rows;
    // Only positions found both in names and among the instrument's Stations are compared; extra
    // names are ignored.
    for (qsizetype i = 0; i < names.size() && i < clsInstrument::Stations; ++i)
        if (withoutTrailingBlanks(model.StationList(int(i))) != withoutTrailingBlanks(names.at(i)))
            rows.append(int(i) + 1);
    return rows;
}

} // namespace StationCsv
