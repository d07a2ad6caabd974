#include "app/clsToken.h"

#include "app/TqError.h"

void clsToken::MarkerSet::add(const QString &text)
{
    if (m_count < MaxEntries)
        m_slots[static_cast<size_t>(m_count++)] = text;
}

void clsToken::MarkerSet::clear()
{
    for (int i = 0; i < MaxEntries; ++i)
        m_slots[static_cast<size_t>(i)].clear();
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
    if (index >= 0 && index < MaxEntries)
        m_slots[static_cast<size_t>(index)] = text;
}

// An entry matches only when it is exactly the one character.
bool clsToken::MarkerSet::matches(QChar c) const
{
    for (int i = 0; i < m_count; ++i) {
        const QString &entry = m_slots[static_cast<size_t>(i)];
        if (entry.size() == 1 && entry.at(0) == c)
            return true;
    }
    return false;
}

QString clsToken::Tokens(int index) const
{
    if (index < 0 || index >= TokenSlots - 1)
        return {};
    return m_tokens[static_cast<size_t>(index)];
}

void clsToken::setTokens(int index, const QString &text)
{
    if (index < 0 || index >= TokenSlots)
        throw TqError(TqError::SubscriptOutOfRange, QStringLiteral("Token index %1 out of range").arg(index));
    m_tokens[static_cast<size_t>(index)] = text;
}

void clsToken::setSource(const QString &text)
{
    m_source = text;
    Tokenize();
}

// A character in several sets takes the strongest class: comment, then string range, then delimiter.
clsToken::CharClass clsToken::ClassifyChar(QChar c) const
{
    if (m_comments.matches(c))
        return Comment;
    if (m_strings.matches(c))
        return StringRange;
    if (m_delimiters.matches(c))
        return Delimiter;
    return Plain;
}

// Stores a token in slot TokenCount() and counts it; setTokens() throws past the last slot.
void clsToken::storeToken(const QString &token)
{
    setTokens(m_tokenCount, token);
    ++m_tokenCount;
}

void clsToken::Tokenize()
{
    m_tokenCount = 0;
    QString current;
    bool inString = false;
    for (qsizetype p = 0; p < m_source.size(); ++p) {
        const QChar c = m_source.at(p);
        switch (ClassifyChar(c)) {
        case Delimiter:
            if (inString) {
                current += c;
            } else {
                if (!current.isEmpty())
                    storeToken(current);
                current.clear();
            }
            break;
        case StringRange:
            if (inString)
                storeToken(current); // even when empty: '' is an empty token
            inString = !inString;
            current.clear();
            break;
        case Comment:
            if (inString) {
                current += c;
                break;
            }
            // The comment text goes into the next slot without being counted as a token.
            setTokens(m_tokenCount, m_source.mid(p + 1));
            return;
        case Plain: current += c; break;
        }
    }
    if (!current.isEmpty())
        storeToken(current);
}
