#include "app/InputFile.h"

#include "app/ShownText.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <array>

namespace {

// The 1-based line of `text` at which position `at` stands, counting line ends as lines() does.
int lineAt(QStringView text, qsizetype at)
{
    int line = 1;
    for (qsizetype i = 0; i < at; ++i) {
        if (text[i] == u'\n' || (text[i] == u'\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
            ++line;
    }
    return line;
}

// Why `text` is no text of the kind, or "": NUL and control characters other than tab and the
// line ends mark binary data; a Latin-1 file cannot hold a character beyond it.
QString textProblem(QStringView text, InputFile::Encoding encoding)
{
    const char16_t *chars = text.utf16();
    const qsizetype size = text.size();
    // Printable ASCII and Latin-1 pass at once; a Latin-1 file cannot hold what comes after.
    static constexpr auto plain = [] {
        std::array<bool, 256> table{};
        for (std::size_t c = 0x20; c < table.size(); ++c)
            table[c] = c != 0x7F;
        return table;
    }();
    const bool latin1 = encoding == InputFile::Encoding::Latin1;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = chars[i];
        if (c < plain.size() ? plain[c] : !latin1)
            continue;
        if (c == 0)
            return QStringLiteral("not a text file: it holds NUL bytes (binary data, or UTF-16 without a "
                                  "byte-order mark)");
        if ((c < 0x20 && c != u'\t' && c != u'\r' && c != u'\n') || c == 0x7F)
            return QStringLiteral("not a text file: control character %1 on line %2")
                .arg(ShownText(text.sliced(i, 1)))
                .arg(lineAt(text, i));
        if (encoding == InputFile::Encoding::Latin1 && c > 0xFF)
            return QStringLiteral("\"%1\" (U+%2) on line %3 is no Latin-1 character")
                .arg(text[i])
                .arg(uint(c), 4, 16, QLatin1Char('0'))
                .arg(lineAt(text, i));
    }
    return {};
}

// Decodes `bytes` with `encoding`; false when they are not valid in it.
bool decodeAll(QByteArrayView bytes, QStringConverter::Encoding encoding, QString *text)
{
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    *text = decoder.decode(bytes);
    return !decoder.hasError();
}

} // namespace

QString InputFile::sizeText(qint64 bytes)
{
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QStringLiteral("%1 KiB").arg(bytes >> 10);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString InputFile::notRegular(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? QStringLiteral("a link to nothing") : QStringLiteral("no such file");
    if (info.isDir())
        return QStringLiteral("a folder, not a file");
    if (!info.isFile())
        return QStringLiteral("not a regular file (a device, a pipe or a socket)");
    return {};
}

InputFile::Result InputFile::read(const QString &path, const Kind &kind)
{
    Result r;
    if (path.isEmpty()) {
        r.error = QStringLiteral("no file name given");
        return r;
    }
    r.error = notRegular(path);
    if (!r.ok())
        return r;
    const QString tooLarge =
        QStringLiteral("too large (%1 holds at most %2)").arg(QLatin1String(kind.name), sizeText(kind.limit));
    if (QFileInfo(path).size() > kind.limit) {
        r.error = tooLarge;
        return r;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return r;
    }
    // One byte past the limit tells a file that grew since it was looked at.
    const QByteArray raw = file.read(kind.limit + 1);
    if (file.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("cannot be read: %1").arg(file.errorString());
        return r;
    }
    if (raw.size() > kind.limit) {
        r.error = tooLarge;
        return r;
    }
    return decode(raw, kind);
}

InputFile::Result InputFile::decode(QByteArrayView raw, const Kind &kind)
{
    Result r;
    QString text;
    bool valid = true;
    bool plainLatin1 = false; // Latin-1 without a byte-order mark: the bytes decode to themselves
    if (raw.startsWith("\xEF\xBB\xBF")) {
        valid = decodeAll(raw.sliced(3), QStringConverter::Utf8, &text);
        if (!valid)
            r.error = QStringLiteral("not UTF-8 text, although it starts with a UTF-8 byte-order mark");
    } else if (raw.startsWith("\xFF\xFE") || raw.startsWith("\xFE\xFF")) {
        const bool little = raw.startsWith("\xFF\xFE");
        valid =
            raw.size() % 2 == 0 &&
            decodeAll(raw.sliced(2), little ? QStringConverter::Utf16LE : QStringConverter::Utf16BE, &text);
        if (!valid)
            r.error = QStringLiteral("not UTF-16 text, although it starts with a UTF-16 byte-order mark");
    } else if (kind.encoding == Encoding::Utf8) {
        valid = decodeAll(raw, QStringConverter::Utf8, &text);
        if (!valid)
            r.error = raw.contains('\0') ? QStringLiteral("not a text file: it holds NUL bytes")
                                         : QStringLiteral("not UTF-8 text");
    } else {
        text = QString::fromLatin1(raw);
        plainLatin1 = true;
    }
    if (!valid)
        return r;
    r.error = textProblem(text, kind.encoding);
    if (!r.ok())
        return r;
    if (plainLatin1)
        r.bytes = raw.toByteArray();
    else
        r.bytes = kind.encoding == Encoding::Latin1 ? text.toLatin1() : text.toUtf8();
    return r;
}

QList<QByteArray> InputFile::lines(QByteArrayView text)
{
    QList<QByteArray> out;
    // The next CR and the next LF, each looked for again only once passed (a library search, not a
    // loop over every byte).
    qsizetype cr = text.indexOf('\r');
    qsizetype lf = text.indexOf('\n');
    qsizetype start = 0;
    while (cr >= 0 || lf >= 0) {
        const qsizetype end = cr < 0 ? lf : lf < 0 ? cr : qMin(cr, lf);
        out.append(text.sliced(start, end - start).toByteArray());
        start = end == cr && lf == cr + 1 ? lf + 1 : end + 1; // CR LF is one line end
        if (cr >= 0 && cr < start)
            cr = text.indexOf('\r', start);
        if (lf >= 0 && lf < start)
            lf = text.indexOf('\n', start);
    }
    if (start < text.size())
        out.append(text.sliced(start).toByteArray());
    return out;
}
