// clsToken over any marker sets and lines. Input: three lines naming the delimiters, the string-
// range characters and the comment characters (one entry per character), then the lines to split.
// Invariants: only a line of more than 256 tokens throws, and only TqError; the count stays within
// the slots; the tokens take no more characters than the line has; without string-range characters
// no token is empty or holds a delimiter or a comment character.

#include "FuzzSupport.h"
#include "app/TqError.h"
#include "app/clsToken.h"

#include <QStringList>

namespace {

bool holdsAny(const QString &token, const QString &chars)
{
    for (const QChar c : chars)
        if (token.contains(c))
            return true;
    return false;
}

void checkLine(const QString &line, const QString &delimiters, const QString &strings,
               const QString &comments)
{
    clsToken t;
    for (const QChar c : delimiters)
        t.AddDelimiters(QString(c));
    for (const QChar c : strings)
        t.AddStrings(QString(c));
    for (const QChar c : comments)
        t.AddComments(QString(c));
    bool overflow = false;
    try {
        t.setSource(line);
    } catch (const TqError &) {
        overflow = true;
    }
    FUZZ_CHECK(t.TokenCount() >= 0 && t.TokenCount() <= clsToken::TokenSlots);
    FUZZ_CHECK(!overflow || t.TokenCount() == clsToken::TokenSlots);
    qsizetype used = 0;
    for (int i = 0; i < t.TokenCount(); ++i)
        used += t.Tokens(i).size();
    FUZZ_CHECK(used <= line.size());
    // Only the first ten entries of a set are in force.
    if (!strings.isEmpty())
        return;
    const QString inForceDelimiters = delimiters.left(clsToken::MaxEntries);
    const QString inForceComments = comments.left(clsToken::MaxEntries);
    for (int i = 0; i < t.TokenCount() && i < clsToken::TokenSlots - 1; ++i) {
        FUZZ_CHECK(!t.Tokens(i).isEmpty());
        FUZZ_CHECK(!holdsAny(t.Tokens(i), inForceDelimiters));
        FUZZ_CHECK(!holdsAny(t.Tokens(i), inForceComments));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApp();
    const QStringList lines = Fuzz::latin1(data, size).split(u'\n');
    if (lines.size() < 4)
        return 0;
    for (qsizetype i = 3; i < lines.size(); ++i)
        checkLine(lines.at(i), lines.at(0), lines.at(1), lines.at(2));
    return 0;
}
