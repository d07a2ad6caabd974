/*
 * Writes and reads the per-instrument calibration CSV. fileId turns a serial number into a
 * file-name part, and csvLine with csvField formats a Row with CSV quoting. append builds the
 * whole block, with a header for an empty file, before one OutputFile::append call. read and rows
 * go the other way: each line is decoded as Latin-1, split by splitCsv and checked by parseRow,
 * and lines that fail a check are dropped.
 */
#include "app/CalibrationRecord.h"

#include "app/InputFile.h"
#include "app/OutputFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int Columns = 10;
// Years of calibrations take a few megabytes at most.
constexpr InputFile::Kind FileKind{"a calibration record", qint64(64) << 20, InputFile::Encoding::Latin1};

} // namespace

QString CalibrationRecord::fileName(const QString &serialNo)
{
    return QStringLiteral("Calibration_%1.csv").arg(fileId(serialNo));
}

QString CalibrationRecord::fileId(const QString &serialNo)
{
    QString id = serialNo.trimmed();
    // After trimming, dashes and blanks are peeled one at a time from whichever end has one: "-AB
    // 12- " trims to "-AB 12-", then becomes "AB 12", and the inner blank later turns into "_",
    // giving "AB_12".
    while (id.startsWith(u'-') || id.endsWith(u'-') || id.startsWith(u' ') || id.endsWith(u' '))
        id = id.startsWith(u'-') || id.startsWith(u' ') ? id.mid(1) : id.chopped(1);
    for (QChar &c : id) {
        // Only ASCII letters and digits pass, so accented letters become "_" as well.
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_';
        if (!plain)
            c = u'_';
    }
    if (id.isEmpty())
        id = QStringLiteral("unknown");
    return id;
}

QString CalibrationRecord::filePath(const QString &directory, const QString &serialNo)
{
    return QDir(directory).filePath(fileName(serialNo));
}

QString CalibrationRecord::headerLine()
{
    return QStringLiteral("Time,SerialNo,User,Channel,Calibration,Gas,Concentration,ReadingBefore,"
                          "ReadingAfter,Result");
}

QString CalibrationRecord::csvLine(const Row &r)
{
    const QStringList fields{r.time.toString(TimeFormat),
                             csvField(r.serialNo),
                             csvField(r.user),
                             QString::number(r.channel),
                             csvField(r.calibration),
                             csvField(r.gas),
                             csvField(r.concentration),
                             csvField(r.readingBefore),
                             csvField(r.readingAfter),
                             r.passed ? QStringLiteral("Pass") : QStringLiteral("Fail")};
    return fields.join(u',');
}

// Quoted when it holds a separator, a quote or a line break; line breaks become blanks so one
// row stays one line.
QString CalibrationRecord::csvField(const QString &text)
{
    QString t = text;
    // Line breaks are blanked before the quote test, so a field is quoted only for a comma or a
    // quote: a"b becomes "a""b".
    t.replace(u'\r', u' ').replace(u'\n', u' ');
    if (!t.contains(u',') && !t.contains(u'"'))
        return t;
    t.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + t + u'"';
}

bool CalibrationRecord::append(const QString &path, const QList<Row> &rows, QString *error)
{
    QByteArray block;
    // QFileInfo reports size 0 for a missing file too, so a new file also gets the header.
    if (QFileInfo(path).size() == 0)
        block += headerLine().toLatin1() + "\r\n";
    for (const Row &r : rows)
        block += csvLine(r).toLatin1() + "\r\n";
    return OutputFile::append(path, block, error);
}

QStringList CalibrationRecord::splitCsv(const QString &line)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (quoted) {
            // Inside quotes a doubled quote is one literal quote; a single quote ends the quoted
            // part, and text after it keeps adding to the same field.
            if (c == u'"' && i + 1 < line.size() && line.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is always added, so an empty line gives one empty field and is rejected by
    // the column count.
    fields << field;
    return fields;
}

bool CalibrationRecord::parseRow(const QString &line, Row &row)
{
    const QStringList f = splitCsv(line);
    if (f.size() != Columns)
        return false;
    // The header line has ten columns too; "Time" does not parse as a time, so the header is
    // dropped here.
    row.time = QDateTime::fromString(f.at(0), TimeFormat);
    bool channelOk = false;
    row.channel = f.at(3).toInt(&channelOk);
    if (!row.time.isValid() || !channelOk || row.channel < 1 || row.channel > 5)
        return false;
    // Any other Result text, lower case included, drops the row.
    if (f.at(9) != u"Pass" && f.at(9) != u"Fail")
        return false;
    row.serialNo = f.at(1);
    row.user = f.at(2);
    row.calibration = f.at(4);
    row.gas = f.at(5);
    row.concentration = f.at(6);
    row.readingBefore = f.at(7);
    row.readingAfter = f.at(8);
    row.passed = f.at(9) == u"Pass";
    return true;
}

bool CalibrationRecord::read(const QString &path, QList<Row> &rows, QString *error)
{
    // Cleared first so a failed read leaves no stale rows.
    rows.clear();
    const InputFile::Result file = InputFile::read(path, FileKind);
    if (!file.ok()) {
        if (error)
            *error = QStringLiteral("cannot read %1: %2").arg(QDir::toNativeSeparators(path), file.error);
        return false;
    }
    rows = CalibrationRecord::rows(file.bytes);
    return true;
}

QList<CalibrationRecord::Row> CalibrationRecord::rows(QByteArrayView text)
{
    QList<Row> found;
    for (const QByteArray &line : InputFile::lines(text)) {
        Row r;
        if (parseRow(QString::fromLatin1(line), r))
            found.append(r);
    }
    return found;
}

QString CalibrationRecord::currentUser()
{
    // The login name comes from USER, then USERNAME, then the name of the home folder.
    QString name = qEnvironmentVariable("USER");
    if (name.isEmpty())
        name = qEnvironmentVariable("USERNAME");
    if (name.isEmpty())
        name = QDir::home().dirName();
    return name;
}
