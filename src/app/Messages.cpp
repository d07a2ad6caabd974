#include "app/Messages.h"

#include "app/TqError.h"

#include <QFile>
#include <QHash>

namespace {

// The table is read once from the compiled-in resource. Lines are "number<TAB>name<TAB>text"; the
// file is Latin-1 like every text file of the program.
const QHash<int, QString> &table()
{
    static const QHash<int, QString> texts = [] {
        QHash<int, QString> t;
        QFile f(QStringLiteral(":/strings.tsv"));
        if (!f.open(QIODevice::ReadOnly))
            return t;
        const QList<QByteArray> lines = f.readAll().split('\n');
        for (QByteArray line : lines) {
            if (line.endsWith('\r'))
                line.chop(1);
            const qsizetype tab = line.indexOf('\t');
            if (tab <= 0)
                continue;
            const qsizetype textTab = line.indexOf('\t', tab + 1);
            bool ok = false;
            const int n = line.left(tab).toInt(&ok);
            if (ok && textTab > tab)
                t.insert(n, QString::fromLatin1(line.mid(textTab + 1)));
        }
        return t;
    }();
    return texts;
}

} // namespace

bool HasMessage(int number)
{
    return table().contains(number);
}

QString LoadMessage(Msg id, const QStringList &args)
{
    return LoadMessageNumber(static_cast<int>(id), args);
}

QString LoadMessageNumber(int number, const QStringList &args)
{
    const auto it = table().constFind(number);
    if (it == table().constEnd())
        throw TqError(TqError::ResourceNotFound, QStringLiteral("No message text %1").arg(number));

    // One pass from left to right. Arguments are inserted as they stand and not scanned again: a
    // received frame or a file name may hold "~" and must reach the log unchanged (and an argument
    // "~1" would otherwise never stop expanding).
    const QString &src = *it;
    QString text;
    text.reserve(src.size());
    for (qsizetype i = 0; i < src.size(); ++i) {
        const QChar ch = src.at(i);
        if (ch != u'~') {
            text += ch;
            continue;
        }
        if (++i >= src.size())
            break; // a trailing "~" has no partner and is dropped
        const QChar c = src.at(i);
        if (c == u'c' || c == u'C')
            text += QStringLiteral("\r\n");
        else if (c == u't' || c == u'T')
            text += u'\t';
        else if (c.isDigit()) {
            const int d = c.digitValue();
            if (d >= 1 && d <= args.size())
                text += args.at(d - 1);
        }
    }
    return text;
}

QString AppTitle()
{
    return QStringLiteral("TQ-5000 Alarm ON/OFF ") + QStringLiteral("P.No.") + QStringLiteral("05213");
}
