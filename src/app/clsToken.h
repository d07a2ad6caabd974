#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// Splits one line of text into tokens. Every text format of the program goes through it: the
// configuration file, settings files, instrument answers, CSV lines and "|"-separated caption lists.
//
// Lifecycle: configure the three marker sets (delimiters, string-range characters, comment
// characters) once, then assign lines with setSource(); each assignment tokenizes at once and the
// result is read with TokenCount() and Tokens(i).
//
// Rules of the scan, character by character:
// - A delimiter ends the current token; empty tokens between delimiters are never produced.
// - A string-range character opens or closes a quoted token. Inside it delimiters and comment
//   characters are plain text. Closing stores the token even when it is empty (so '' gives an empty
//   token); text collected just before an opening quote is dropped.
// - A comment character outside a quoted token ends the scan: the rest of the line after it goes
//   into slot TokenCount() without counting as a token, and text not yet ended by a delimiter is
//   dropped.
// - A character in several sets counts as the last of them: comment over string range over
//   delimiter. Blanks are plain text unless added as a delimiter.
//
// The token slots are not cleared between lines: slots at and above TokenCount() keep what an
// earlier line left there. Callers rely only on slots below TokenCount() and on the comment slot.
class clsToken
{
public:
    static constexpr int MaxEntries = 10; // per marker set; further entries are ignored
    static constexpr int TokenSlots = 256;

    // Marker sets. Each entry is meant to be one character; an entry of any other length never
    // matches. Add* beyond MaxEntries entries does nothing.
    void AddDelimiters(const QString &text)
    {
        markersChanged();
        m_delimiters.add(text);
    }
    void AddStrings(const QString &text)
    {
        markersChanged();
        m_strings.add(text);
    }
    void AddComments(const QString &text)
    {
        markersChanged();
        m_comments.add(text);
    }
    void ClearDelimiters()
    {
        markersChanged();
        m_delimiters.clear();
    }
    void ClearStrings()
    {
        markersChanged();
        m_strings.clear();
    }
    void ClearComments()
    {
        markersChanged();
        m_comments.clear();
    }

    // Getters answer "" for an index outside 0..count-1 of their own set. Setters overwrite slot
    // 0..MaxEntries-1 (ignoring other indexes) and leave the count as it is.
    QString Delimiters(int index) const { return m_delimiters.at(index); }
    void setDelimiters(int index, const QString &text)
    {
        markersChanged();
        m_delimiters.set(index, text);
    }
    QString StringRanges(int index) const { return m_strings.at(index); }
    void setStringRanges(int index, const QString &text)
    {
        markersChanged();
        m_strings.set(index, text);
    }
    QString Comments(int index) const { return m_comments.at(index); }
    void setComments(int index, const QString &text)
    {
        markersChanged();
        m_comments.set(index, text);
    }

    qint16 TokenCount() const { return m_tokenCount; }
    void setTokenCount(qint16 count) { m_tokenCount = count; }

    // The text of slot `index` for 0 <= index < 255, else "" (slot 255 is never returned).
    // Not checked against TokenCount(): Tokens(TokenCount()) is the comment text after a comment.
    QString Tokens(int index) const;
    // Stores into slot 0..255; any other index throws TqError(SubscriptOutOfRange).
    void setTokens(int index, const QString &text);

    // Stores the line and tokenizes it. A line of more than 256 tokens throws
    // TqError(SubscriptOutOfRange) when the 257th is stored; the first 256 stay with TokenCount() 256.
    void setSource(const QString &text);
    QString Source() const { return m_source; }

private:
    enum CharClass { Plain = 0, Delimiter = 1, StringRange = 2, Comment = 3 };

    // One marker set: 11 slots of which at most MaxEntries are filled, and the count in use.
    class MarkerSet
    {
    public:
        void add(const QString &text);
        void clear();
        QString at(int index) const;
        void set(int index, const QString &text);
        bool matches(QChar c) const;
        // Sets the class of each Latin-1 character of the set to `charClass`.
        void mark(std::array<quint8, 256> &classes, CharClass charClass) const;

    private:
        // The character of a one-character entry, -1 for any other entry (which never matches):
        // matches() runs for every character of every line.
        static int singleOf(const QString &text) { return text.size() == 1 ? text.at(0).unicode() : -1; }

        std::array<QString, MaxEntries + 1> m_slots;
        std::array<int, MaxEntries + 1> m_single{};
        qint16 m_count = 0;
    };

    void Tokenize();
    void markersChanged() { m_latin1ClassesStale = true; }
    CharClass ClassifyChar(QChar c) const;
    CharClass classifyByMarkers(QChar c) const;
    static void checkSlot(int index);
    void copyToSlot(int index, QStringView text);
    void storeToken(QStringView token);

    QString m_source;
    MarkerSet m_delimiters;
    MarkerSet m_strings;
    MarkerSet m_comments;
    // The class of each Latin-1 character, worked out from the marker sets before a line is scanned
    // when they changed: every character of every line is classified.
    std::array<quint8, 256> m_latin1Classes{};
    bool m_latin1ClassesStale = true;
    std::array<QString, TokenSlots> m_tokens;
    qint16 m_tokenCount = 0;
};
