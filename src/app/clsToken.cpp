#include "app/clsToken.h"

#include "app/TqError.h"

#include <algorithm>

void clsToken::MarkerSet::add(const QString &text)
{
    if (m_count >= MaxEntries)
        return;
    m_slots[static_cast<size_t>(m_count)] = text;
    m_single[static_cast<size_t>(m_count)] = singleOf(text);
    ++m_count;
}

void clsToken::MarkerSet::clear()
{
    for (int i = 0; i < MaxEntries; ++i) {
        m_slots[static_cast<size_t>(i)].clear();
        m_single[static_cast<size_t>(i)] = -1;
    }
    m_count = 0;
}

QString clsToken::MarkerSet::at(int index) const
{
    if (index < 0 || index >= m_count)
        return {};
    return m_slots[static_cast<size_t>(index)];
}

void clsToken::MarkerSet::set(int index, const QString &text)
{
    if (index < 0 || index >= MaxEntries)
        return;
    m_slots[static_cast<size_t>(index)] = text;
    m_single[static_cast<size_t>(index)] = singleOf(text);
}

// An entry matches only when it is exactly the one character.
bool clsToken::MarkerSet::matches(QChar c) const
{
    for (int i = 0; i < m_count; ++i) {
        if (m_single[static_cast<size_t>(i)] == c.unicode())
            return true;
    }
    return false;
}

void clsToken::MarkerSet::mark(std::array<quint8, 256> &classes, CharClass charClass) const
{
    for (int i = 0; i < m_count; ++i) {
        const int c = m_single[static_cast<size_t>(i)];
        if (c >= 0 && c < int(classes.size()))
            classes[static_cast<size_t>(c)] = static_cast<quint8>(charClass);
    }
}

QString clsToken::Tokens(int index) const
{
    if (index < 0 || index >= TokenSlots - 1)
        return {};
    return m_tokens[static_cast<size_t>(index)];
}

void clsToken::setTokens(int index, const QString &text)
{
    checkSlot(index);
    m_tokens[static_cast<size_t>(index)] = text;
}

void clsToken::checkSlot(int index)
{
    if (index < 0 || index >= TokenSlots)
        throw TqError(TqError::SubscriptOutOfRange, QStringLiteral("Token index %1 out of range").arg(index));
}

void clsToken::setSource(const QString &text)
{
    m_source = text;
    Tokenize();
}

clsToken::CharClass clsToken::ClassifyChar(QChar c) const
{
    if (c.unicode() < m_latin1Classes.size())
        return static_cast<CharClass>(m_latin1Classes[c.unicode()]);
    return classifyByMarkers(c);
}

// A character in several sets takes the strongest class: comment, then string range, then delimiter.
clsToken::CharClass clsToken::classifyByMarkers(QChar c) const
{
    if (m_comments.matches(c))
        return Comment;
    if (m_strings.matches(c))
        return StringRange;
    if (m_delimiters.matches(c))
        return Delimiter;
    return Plain;
}

// setTokens() for a piece of the line. The slot keeps its buffer when nobody else holds it, so a
// line's tokens mostly take no new memory.
void clsToken::copyToSlot(int index, QStringView text)
{
    checkSlot(index);
    QString &slot = m_tokens[static_cast<size_t>(index)];
    if (text.isEmpty()) {
        slot = QString(); // '' gives a null text
        return;
    }
    slot.resize(text.size());
    std::copy(text.begin(), text.end(), slot.begin());
}

// Stores a token in slot TokenCount() and counts it.
void clsToken::storeToken(QStringView token)
{
    copyToSlot(m_tokenCount, token);
    ++m_tokenCount;
}

// Every token is a contiguous piece of the line: plain characters, and inside quotes delimiters
// and comment characters too, extend it; a delimiter or a quote starts the next one after itself.
// So a token is cut out of the source once instead of being collected character by character.
void clsToken::Tokenize()
{
    if (m_latin1ClassesStale) {
        m_latin1Classes.fill(Plain);
        // Weakest first, so that a character in several sets ends with the strongest class.
        m_delimiters.mark(m_latin1Classes, Delimiter);
        m_strings.mark(m_latin1Classes, StringRange);
        m_comments.mark(m_latin1Classes, Comment);
        m_latin1ClassesStale = false;
    }
    m_tokenCount = 0;
    qsizetype start = 0;
    bool inString = false;
    const QChar *chars = m_source.constData();
    const qsizetype size = m_source.size();
    for (qsizetype p = 0; p < size; ++p) {
        switch (ClassifyChar(chars[p])) {
        case Delimiter:
            if (inString)
                break;
            if (p > start)
                storeToken(QStringView(m_source).sliced(start, p - start));
            start = p + 1;
            break;
        case StringRange:
            if (inString)
                storeToken(
                    QStringView(m_source).sliced(start, p - start)); // even when empty: '' is an empty token
            inString = !inString;
            start = p + 1;
            break;
        case Comment:
            if (inString)
                break;
            // The comment text goes into the next slot without being counted as a token.
            setTokens(m_tokenCount, m_source.mid(p + 1));
            return;
        case Plain: break;
        }
    }
    if (size > start)
        storeToken(QStringView(m_source).sliced(start));
}
