#include "config/StationCsv.h"

#include "app/TqError.h"
#include "app/clsToken.h"
#include "model/SettingsCatalogue.h"

#include <QFile>
#include <QSaveFile>

namespace StationCsv {

namespace {

// A station file is a few kilobytes; reading stops here so a wrong, huge file cannot eat memory.
// A line cut at this mark lies far beyond the 128 lines that count, or is far too long anyway.
constexpr qint64 ReadLimit = 1 << 20;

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
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line, not a line of its own
    for (const QByteArray &raw : lines) {
        if (result.names.size() == MaxLines)
            break;
        const QByteArray line = raw.endsWith('\r') ? raw.chopped(1) : raw;
        bool tooManyFields = false;
        const QString name = nameOfLine(token, QString::fromLatin1(line), &tooManyFields);
        if (tooManyFields || !isValidName(name))
            result.badLines.append(int(result.names.size()) + 1);
        result.names.append(name);
    }
    if (result.names.isEmpty())
        result.error = QStringLiteral("the file holds no station lines");
    return result;
}

ReadResult readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ReadResult result;
        result.error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.read(ReadLimit);
    if (file.error() != QFileDevice::NoError) {
        ReadResult result;
        result.error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return result;
    }
    return parse(bytes);
}

bool writeFile(const QString &path, const QStringList &names, QString *error)
{
    QSaveFile file(path);
    const QByteArray bytes = format(names);
    const bool ok = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!ok && error)
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return ok;
}

QString describeBadLines(const QList<int> &lines)
{
    constexpr qsizetype Shown = 10;
    if (lines.isEmpty())
        return {};
    if (lines.size() == 1)
        return QStringLiteral("row %1").arg(lines.first());
    QStringList numbers;
    for (qsizetype i = 0; i < lines.size() && i < Shown; ++i)
        numbers.append(QString::number(lines.at(i)));
    QString tail;
    if (lines.size() > Shown) {
        tail = QStringLiteral(" and %1 more").arg(lines.size() - Shown);
    } else {
        tail = QStringLiteral(" and ") + numbers.takeLast();
    }
    return QStringLiteral("rows ") + numbers.join(QStringLiteral(", ")) + tail;
}

} // namespace StationCsv
