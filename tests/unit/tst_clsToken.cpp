/*
 * Unit tests for clsToken, which splits a source line into numbered token slots when setSource is
 * called, using single-character delimiter, string-quote and comment markers. Each test builds a
 * fresh tokenizer and loads its marker sets through the Add methods, mostly via configure. It then
 * assigns a line and reads back TokenCount, Tokens and Source. The table-driven case pre-fills
 * every slot with a sentinel, so it can tell which slots the split wrote. Other cases pin the
 * 256-slot limit, the ten-entry marker sets, per-set getter bounds and the TqError thrown for a
 * bad index.
 */
#include "app/TqError.h"
#include "app/clsToken.h"

#include <QtTest>

namespace {

// A tokenizer with one entry per character of each marker text.
void configure(clsToken &t, const QString &delimiters, const QString &strings, const QString &comments)
{
    // Each character becomes its own entry because a multi-character entry never matches (see
    // multiCharacterEntryNeverMatches). An empty argument adds nothing to that set.
    for (const QChar c : delimiters)
        t.AddDelimiters(QString(c));
    for (const QChar c : strings)
        t.AddStrings(QString(c));
    for (const QChar c : comments)
        t.AddComments(QString(c));
}

// Reads only slots 0 to TokenCount-1. Slots past the count may still hold sentinel or earlier
// values, which tokenize checks on its own.
QStringList tokensOf(const clsToken &t)
{
    QStringList list;
    for (int i = 0; i < t.TokenCount(); ++i)
        list << t.Tokens(i);
    return list;
}

// Sentinel written into every slot before setSource. A slot that still holds it afterwards was not
// written by the split.
const QString Stale = QStringLiteral("<stale>");

} // namespace

class tst_clsToken : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows hold the marker sets, the line, the tokens, and the slot at TokenCount afterwards
    // (every slot holds Stale before the line is assigned, so Stale there means "unchanged").
    void tokenize_data()
    {
        QTest::addColumn<QString>("delimiters");
        QTest::addColumn<QString>("strings");
        QTest::addColumn<QString>("comments");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("tokens");
        QTest::addColumn<QString>("slotAtCount");

        // Most rows share the tab, quote and semicolon marker sets, so cfg fills those three
        // columns and a row lists only the line, the tokens and the expected slot.
        const QString tab = QStringLiteral("\t"), q = QStringLiteral("'"), sc = QStringLiteral(";");
        auto cfg = [&](const char *name, const QString &source, const QStringList &tokens,
                       const QString &slot) {
            QTest::newRow(name) << tab << q << sc << source << tokens << slot;
        };
        // Configuration-file setup: tab, quote, semicolon.
        cfg("Delay\\t100", "Delay\t100", {"Delay", "100"}, Stale);
        // Leading, repeated and trailing delimiters give no empty tokens: this line yields just
        // two.
        cfg("\\t\\tRetry\\t\\t3\\t", "\t\tRetry\t\t3\t", {"Retry", "3"}, Stale);
        cfg("Font\\t'Arial Bold'\\t9", "Font\t'Arial Bold'\t9", {"Font", "Arial Bold", "9"}, Stale);
        // An empty quoted string still yields a token, unlike the empty run between two
        // delimiters.
        cfg("Name\\t''", "Name\t''", {"Name", ""}, Stale);
        // The comment marker ends the split, and the text after it, leading tab included, goes
        // into the slot at TokenCount. That is slot 0 here, since no token precedes it.
        cfg(";\\tcomment text", ";\tcomment text", {}, "\tcomment text");
        // With no delimiter before ';', the pending "3" is dropped rather than ended. Only "Retry"
        // counts, and "note" lands in slot 1.
        cfg("Retry\\t3;note", "Retry\t3;note", {"Retry"}, "note");
        cfg("Retry\\t3\\t;note", "Retry\t3\t;note", {"Retry", "3"}, "note");
        // A quote in mid-token discards what was collected before it, and an unclosed string still
        // yields its text. So "ab'cd" gives only "cd", just as "'open" gives "open" below.
        cfg("ab'cd", "ab'cd", {"cd"}, Stale);
        cfg("empty", "", {}, Stale);
        cfg("\\t\\t\\t", "\t\t\t", {}, Stale);
        // Inside quotes, delimiter and comment markers are ordinary characters.
        cfg("'a\\tb' delimiter in string", "'a\tb'", {"a\tb"}, Stale);
        cfg("'a;b' comment in string", "'a;b'\tc", {"a;b", "c"}, Stale);
        cfg("'' alone", "''", {""}, Stale);
        cfg("'open unterminated", "x\t'open", {"x", "open"}, Stale);
        // A trailing ';' writes an empty comment text, which replaces the sentinel in slot 1.
        cfg("; at end", "a\t;", {"a"}, "");
        // Blanks are not delimiters in this set, so the spaces stay inside the single token.
        cfg("blanks are plain", " a b ", {" a b "}, Stale);

        QTest::newRow("x,'a,b',y") << ","
                                   << "'"
                                   << ""
                                   << "x,'a,b',y" << QStringList{"x", "a,b", "y"} << Stale;
        // Carriage return as a second delimiter strips the line end, while the leading blanks of "
        // 10.0" are kept.
        QTest::newRow("A1,R,  10.0,*****\\r")
            << ",\r"
            << ""
            << ""
            << "A1,R,  10.0,*****\r" << QStringList{"A1", "R", "  10.0", "*****"} << Stale;
        // The empty run between "||" yields nothing, so "c" becomes token 2.
        QTest::newRow("a|b||c") << "|"
                                << ""
                                << ""
                                << "a|b||c" << QStringList{"a", "b", "c"} << Stale;
        // "," both delimiter and comment: the comment wins and "a" is dropped.
        QTest::newRow("a,b comma both") << ","
                                        << ""
                                        << ","
                                        << "a,b" << QStringList{} << "b";
        // "'" both string range and comment: the comment wins.
        QTest::newRow("a'b quote both") << ""
                                        << "'"
                                        << "'"
                                        << "a'b" << QStringList{} << "b";
    }
    void tokenize()
    {
        QFETCH(QString, delimiters);
        QFETCH(QString, strings);
        QFETCH(QString, comments);
        QFETCH(QString, source);
        QFETCH(QStringList, tokens);
        QFETCH(QString, slotAtCount);

        clsToken t;
        configure(t, delimiters, strings, comments);
        // Fill every slot first so the check at TokenCount can tell a written slot from an
        // untouched one.
        for (int i = 0; i < clsToken::TokenSlots; ++i)
            t.setTokens(i, Stale);
        t.setSource(source);
        QCOMPARE(t.Source(), source);
        QCOMPARE(tokensOf(t), tokens);
        // Tokens(TokenCount) is the slot just past the last token, where a comment's text is
        // stored.
        QCOMPARE(t.Tokens(t.TokenCount()), slotAtCount);
    }

    // setSource writes only the slots it fills and lowers the count, so slots 1 and 2 keep "b" and
    // "c" from the earlier line.
    void shorterSourceKeepsOldSlots()
    {
        clsToken t;
        configure(t, QStringLiteral(","), {}, {});
        t.setSource(QStringLiteral("a,b,c"));
        t.setSource(QStringLiteral("x"));
        QCOMPARE(t.TokenCount(), qint16(1));
        QCOMPARE(t.Tokens(0), QStringLiteral("x"));
        QCOMPARE(t.Tokens(1), QStringLiteral("b"));
        QCOMPARE(t.Tokens(2), QStringLiteral("c"));
    }

    // setTokens accepts 0 to 255 and throws SubscriptOutOfRange outside that range. Tokens answers
    // an empty QString for any index it does not serve, without throwing.
    void tokenSlotBounds()
    {
        clsToken t;
        t.setTokens(255, QStringLiteral("last"));
        t.setTokens(0, QStringLiteral("first"));
        QCOMPARE(t.Tokens(0), QStringLiteral("first"));
        QCOMPARE(t.Tokens(255), QString()); // slot 255 is stored but never returned
        QCOMPARE(t.Tokens(-1), QString());
        QCOMPARE(t.Tokens(1000), QString());
        for (int bad : {-1, 256}) {
            try {
                t.setTokens(bad, QStringLiteral("x"));
                // Reached only if setTokens returns normally for the bad index.
                QFAIL("no error");
            } catch (const TqError &e) {
                QCOMPARE(e.code(), TqError::SubscriptOutOfRange);
            }
        }
    }

    // The 257th token (or a comment after 256 tokens) has no slot: the error reaches the caller of
    // setSource with the first 256 tokens stored.
    void tooManyTokens_data()
    {
        QTest::addColumn<QString>("source");
        // t0 to t256 is one token too many. The second row fills slots 0 to 255 exactly and then
        // needs slot 256 for the comment text.
        QStringList parts;
        for (int i = 0; i < 257; ++i)
            parts << QStringLiteral("t%1").arg(i);
        QTest::newRow("257 tokens") << parts.join(u',');
        QTest::newRow("256 tokens then ;x") << parts.mid(0, 256).join(u',') + QStringLiteral(",;x");
    }
    void tooManyTokens()
    {
        QFETCH(QString, source);
        clsToken t;
        configure(t, QStringLiteral(","), {}, QStringLiteral(";"));
        try {
            t.setSource(source);
            QFAIL("no error");
        } catch (const TqError &e) {
            QCOMPARE(e.code(), TqError::SubscriptOutOfRange);
        }
        // The throw leaves the 256 tokens stored and the count at 256, and Source still reports
        // the whole line.
        QCOMPARE(t.TokenCount(), qint16(256));
        QCOMPARE(t.Tokens(254), QStringLiteral("t254"));
        QCOMPARE(t.Source(), source);
    }

    // Exactly 256 tokens fill slots 0 to 255 without error. Only a 257th token or comment text
    // overflows.
    void exactly256TokensFit()
    {
        QStringList parts;
        for (int i = 0; i < 256; ++i)
            parts << QStringLiteral("t%1").arg(i);
        clsToken t;
        configure(t, QStringLiteral(","), {}, {});
        t.setSource(parts.join(u','));
        QCOMPARE(t.TokenCount(), qint16(256));
    }

    // AddDelimiters keeps ten entries at most, so 'A' stays inside "yAz". After ClearDelimiters,
    // '9' no longer splits.
    void markerSetsHoldTenEntries()
    {
        clsToken t;
        const QString eleven = QStringLiteral("0123456789A");
        configure(t, eleven, {}, {});
        QCOMPARE(t.Delimiters(9), QStringLiteral("9"));
        QCOMPARE(t.Delimiters(10), QString());
        t.setSource(QStringLiteral("x9yAz"));
        QCOMPARE(tokensOf(t), (QStringList{"x", "yAz"})); // "A" was never added

        t.ClearDelimiters();
        QCOMPARE(t.Delimiters(0), QString());
        t.setSource(QStringLiteral("x9y"));
        QCOMPARE(tokensOf(t), QStringList{"x9y"});
    }

    // Each getter is bounded by its own set's count, not by another set's.
    void gettersBoundedByOwnCount()
    {
        // Three delimiters but one string and one comment marker: index 1 or 2 is inside the
        // delimiter count only.
        clsToken t;
        configure(t, QStringLiteral(",;|"), QStringLiteral("'"), QStringLiteral("#"));
        QCOMPARE(t.StringRanges(0), QStringLiteral("'"));
        QCOMPARE(t.StringRanges(1), QString());
        QCOMPARE(t.Comments(1), QString());
        QCOMPARE(t.Delimiters(2), QStringLiteral("|"));
        QCOMPARE(t.Delimiters(-1), QString());

        t.setStringRanges(1, QStringLiteral("\"")); // slot written, count unchanged
        QCOMPARE(t.StringRanges(1), QString());
        t.setDelimiters(0, QStringLiteral("+"));  // replaces "," in use
        t.setDelimiters(10, QStringLiteral("x")); // ignored
        t.setDelimiters(-1, QStringLiteral("x")); // ignored
        // Only "+" splits now, because "," was replaced in slot 0 and the writes at 10 and -1
        // changed nothing.
        t.setSource(QStringLiteral("a+b,c"));
        QCOMPARE(tokensOf(t), (QStringList{"a", "b,c"}));
    }

    // Neither the two-character entry nor the empty one ever matches a source character, so the
    // line stays one token.
    void multiCharacterEntryNeverMatches()
    {
        clsToken t;
        t.AddDelimiters(QStringLiteral("ab"));
        t.AddDelimiters(QString());
        t.setSource(QStringLiteral("xaby"));
        QCOMPARE(tokensOf(t), QStringList{"xaby"});
    }
};

// Runs the private slots as a test executable without a GUI application object.
QTEST_GUILESS_MAIN(tst_clsToken)
#include "tst_clsToken.moc"
