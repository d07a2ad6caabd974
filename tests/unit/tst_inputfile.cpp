// InputFile and OutputFile: the one way files are read and written. Every kind of bad input is
// refused with a reason before any byte reaches a parser, and no writer replaces what is not a
// regular file.

#include "app/InputFile.h"
#include "app/OutputFile.h"
#include "app/ShownText.h"
#include "support/SpecialFiles.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Both kinds share the name and the 64-byte limit and differ only in encoding; the name and the
// limit show up in error text, as in the "too large" row.
constexpr InputFile::Kind Latin1Kind{"a test file", 64, InputFile::Encoding::Latin1};
constexpr InputFile::Kind Utf8Kind{"a test file", 64, InputFile::Encoding::Utf8};

} // namespace

class tst_inputfile : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // Every file a test makes lives in the temporary folder, which QTemporaryDir removes with the
    // test object.
    QString path(const QString &name) const { return tmp.filePath(name); }

private Q_SLOTS:
    // The kind column picks how refusedFiles makes the target: "missing" makes nothing, "file" and
    // "unreadable" write the content. The reason only has to appear somewhere in the error.
    void refusedFiles_data()
    {
        QTest::addColumn<QString>("kind"); // how the file is made
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << "missing" << QByteArray() << "no such file";
        QTest::newRow("folder") << "folder" << QByteArray() << "a folder, not a file";
        QTest::newRow("fifo") << "fifo" << QByteArray() << "not a regular file";
        QTest::newRow("device") << "device" << QByteArray() << "not a regular file";
        QTest::newRow("unreadable") << "unreadable" << QByteArray("A\n") << "cannot be read";
        // 65 bytes is one over the limit of Latin1Kind.
        QTest::newRow("too large") << "file" << QByteArray(65, 'A')
                                   << "too large (a test file holds at most 64 bytes)";
        QTest::newRow("NUL bytes") << "file" << QByteArray(10, '\0') << "NUL bytes";
        // UTF-16 without a byte order mark has NUL high bytes for ASCII text, so it is refused as
        // NUL bytes rather than decoded.
        QTest::newRow("UTF-16 without mark") << "file" << QByteArray("A\0P\0,\0", 6) << "NUL bytes";
        QTest::newRow("binary") << "file" << QByteArray("AP,W,1,\r\nX\x1B[31m\r\n")
                                << "control character [1B] on line 2";
        // After the UTF-8 mark, C3 must be followed by a continuation byte, and '(' is not one.
        QTest::newRow("broken UTF-8 after mark")
            << "file" << QByteArray("\xEF\xBB\xBF\xC3(") << "not UTF-8 text";
        // After the little-endian mark three bytes remain, an odd count that cannot be whole
        // UTF-16 units.
        QTest::newRow("odd UTF-16") << "file"
                                    << QByteArray("\xFF\xFE"
                                                  "A\0B")
                                    << "not UTF-16 text";
        QTest::newRow("beyond Latin-1")
            << "file" << QByteArray("\xEF\xBB\xBFok\n\xE2\x82\xAC") << "(U+20ac) on line 2 is no Latin-1";
    }

    // Each is refused with its reason, at once (a pipe without a writer would block an open).
    void refusedFiles()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        // The data tag becomes the file name, so every row gets its own path.
        const QString file = path(QString::fromLatin1(QTest::currentDataTag()));
        if (kind == u"folder")
            QVERIFY(QDir().mkpath(file));
        else if (kind == u"fifo")
            QVERIFY(makeFifo(file));
        else if (kind == u"device" && !makeZeroDevice(file))
            QSKIP("this system does not let the test make a device node");
        else if (kind == u"file" || kind == u"unreadable")
            QVERIFY(writeFile(file, content));
        // Permissions are removed only after the content is written, since a file of mode 000
        // could not be written either.
        if (kind == u"unreadable") {
            if (ignoresPermissions())
                QSKIP("running as root: a file of mode 000 is still readable");
            QVERIFY(QFile::setPermissions(file, {}));
        }
        const InputFile::Result r = InputFile::read(file, Latin1Kind);
        QVERIFY2(r.error.contains(reason), qPrintable(r.error));
        // A refused read hands back no bytes, so a caller cannot parse part of a bad file.
        QVERIFY(r.bytes.isEmpty());
    }

    // Latin1Kind turns every supported encoding into Latin-1 bytes. The utf8 column picks
    // Utf8Kind, which keeps UTF-8 bytes as they are. Every row loses its byte order mark.
    void decoded_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("Latin-1 as it is")
            << QByteArray("\xB5g\tx\r\n") << false << QByteArray("\xB5g\tx\r\n");
        // The two UTF-8 bytes C2 B5 become the single Latin-1 byte B5.
        QTest::newRow("UTF-8 mark dropped")
            << QByteArray("\xEF\xBB\xBF\xC2\xB5g\n") << false << QByteArray("\xB5g\n");
        // Little-endian pairs put the low byte first: B5 00, 67 00, 0D 00 give B5 'g' CR.
        QTest::newRow("UTF-16 LE") << QByteArray("\xFF\xFE\xB5\0g\0\r\0", 8) << false
                                   << QByteArray("\xB5g\r");
        QTest::newRow("UTF-16 BE") << QByteArray("\xFE\xFF\0A\0\n", 6) << false << QByteArray("A\n");
        QTest::newRow("UTF-8 kept for JSON") << QByteArray("\xEF\xBB\xBF{\"a\":\"\xE2\x82\xAC\"}") << true
                                             << QByteArray("{\"a\":\"\xE2\x82\xAC\"}");
    }

    void decoded()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, utf8);
        QFETCH(QByteArray, bytes);
        const QString file = path(QStringLiteral("decoded.txt"));
        QVERIFY(writeFile(file, content));
        const InputFile::Result r = InputFile::read(file, utf8 ? Utf8Kind : Latin1Kind);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.bytes, bytes);
    }

    // A line ends at CR LF, LF or a lone CR. A last line end adds no empty line, and empty input
    // gives no lines.
    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QList<QByteArray>>("lines");
        const QList<QByteArray> ab{"A", "B"};
        QTest::newRow("CR LF") << QByteArray("A\r\nB\r\n") << ab;
        QTest::newRow("LF") << QByteArray("A\nB\n") << ab;
        QTest::newRow("lone CR") << QByteArray("A\rB\r") << ab;
        QTest::newRow("no end on the last") << QByteArray("A\rB") << ab;
        // CR LF ends "A" as one line end, then each of the two lone CRs ends an empty line.
        QTest::newRow("empty lines kept") << QByteArray("A\r\n\r\rB") << QList<QByteArray>{"A", "", "", "B"};
        QTest::newRow("nothing") << QByteArray() << QList<QByteArray>{};
    }

    void lineEnds()
    {
        QFETCH(QByteArray, text);
        QFETCH(QList<QByteArray>, lines);
        QCOMPARE(InputFile::lines(text), lines);
    }

    // ShownText writes control characters, including DEL and U+0085, as bracketed hex and leaves
    // printable Latin-1 such as é alone. With true as the second argument it keeps LF but still
    // brackets BEL.
    void shownText()
    {
        QCOMPARE(ShownText(QStringLiteral("a\x1B[31mb\r\n\x7F\u0085\u00E9")),
                 QStringLiteral("a[1B][31mb[0D][0A][7F][85]\u00E9"));
        QCOMPARE(ShownText(QStringLiteral("a\nb\x07"), true), QStringLiteral("a\nb[07]"));
    }

    // A writer refuses a target that is no regular file and leaves it what it was.
    void writersRefuseSpecialFiles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("append");
        // Each special kind is tried with both writers.
        for (const char *kind : {"fifo", "device", "folder"}) {
            QTest::newRow(qPrintable(QStringLiteral("replace %1").arg(QLatin1String(kind)))) << kind << false;
            QTest::newRow(qPrintable(QStringLiteral("append %1").arg(QLatin1String(kind)))) << kind << true;
        }
    }

    void writersRefuseSpecialFiles()
    {
        QFETCH(QString, kind);
        QFETCH(bool, append);
        // The name holds the kind and the mode, so no row meets a target left by another row.
        const QString file = path(QStringLiteral("target-%1-%2").arg(kind).arg(append));
        if (kind == u"fifo")
            QVERIFY(makeFifo(file));
        else if (kind == u"folder")
            QVERIFY(QDir().mkpath(file));
        else if (!makeZeroDevice(file))
            QSKIP("this system does not let the test make a device node");
        QString error;
        const bool written =
            append ? OutputFile::append(file, "x\r\n", &error) : OutputFile::replace(file, "x\r\n", &error);
        QVERIFY(!written);
        // The error names the target by its native path.
        QVERIFY2(error.startsWith(QDir::toNativeSeparators(file)), qPrintable(error));
        const QFileInfo after(file);
        // The target still exists and is still no regular file, so neither writer replaced it.
        QVERIFY(after.exists() && !after.isFile());
    }

    // An append closes a last line left without its line end first; a new file is made.
    void appendClosesLastLine()
    {
        const QString file = path(QStringLiteral("record.csv"));
        // Appending to a file that does not exist creates it.
        QVERIFY(OutputFile::append(file, "h\r\n"));
        // The file now ends in "cut" with no line end, like a record cut short.
        QVERIFY(writeFile(file, readFile(file) + "cut"));
        QVERIFY(OutputFile::append(file, "row\r\n"));
        QCOMPARE(readFile(file), QByteArray("h\r\ncut\r\nrow\r\n"));
        QString error;
        // replace makes no missing folders; it fails and says which part does not exist.
        QVERIFY(!OutputFile::replace(path(QStringLiteral("no/folder/x")), "x", &error));
        QVERIFY2(error.contains(QStringLiteral("does not exist")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(tst_inputfile)
#include "tst_inputfile.moc"
