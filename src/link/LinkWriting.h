#pragma once

#include "link/LinkAnswer.h"

#include <QObject>
#include <QStringList>

class LinkEngine;
class clsInstrument;

// Writing the settings: the changed groups go to the instrument in a fixed order, one write
// command per group, with the rules of their echoes (LinkWriteRules.cpp).
class LinkWriting : public QObject
{
    Q_OBJECT

public:
    explicit LinkWriting(LinkEngine &link, QObject *parent = nullptr);

    // Writes every group of `Instrument` whose change flag is set, in the fixed write order, and
    // clears each flag once the instrument confirmed it; "DW,W," ends a run that wrote anything.
    // Stops at the first failed write, so the flags of that step and of all later ones stay set.
    // True when something was written and every write succeeded; false on a failure, for a null
    // model, and when no flag was set (nothing is sent then). `Instrument` becomes the engine's
    // model. Level writes ("A1", "A2", "AS", "AW") succeed only on an exact echo within three
    // tries of the same kind; "AS" and "AW" are not sent unless every channel's value was read or
    // set.
    //
    // A value neither read from the instrument nor set (identity, station names, STEL and TWA of an
    // instrument that did not give them) is not written: its change flag is cleared and a note
    // says so (WriteNotes).
    bool SetInstrument(clsInstrument *Instrument);
    // Why the last SetInstrument failed, naming the setting and the cause ("A1 (Warning) was not
    // written: ..."); empty after a write that succeeded.
    QString WriteFailure() const { return m_failure; }
    // The changes the last SetInstrument dropped, each with its reason.
    QStringList WriteNotes() const { return m_notes; }
    // Asks a running SetInstrument to stop before its next write; the write on the line ends
    // first, and what was confirmed is stored ("DW,W,"). Cleared when SetInstrument returns.
    void StopWriting() { m_stop = true; }
    // The last SetInstrument ended on StopWriting.
    bool WriteStopped() const { return m_stopped; }
    // The groups the last SetInstrument had confirmed ("SC (Cal. interval days)", ...), and, when
    // it did not end well, those it did not write.
    QStringList WrittenGroups() const { return m_confirmed; }
    QStringList UnwrittenGroups() const { return m_unsent; }

    // The request texts SetInstrument would send for `model` if the instrument confirmed every one;
    // nothing is sent and `model` is not changed.
    static QStringList WritePlan(const clsInstrument &model);

Q_SIGNALS:
    // Write number `n` of `total` (the groups the write plan holds) goes out: `group` names it.
    void WriteProgress(const QString &group, int n, int total);

private:
    clsInstrument &model() const;
    void addRules();
    bool echoesSentFields(const QStringList &echoed) const;
    bool answerDecEcho_W(const LinkAnswer &a);
    static bool answerLevels_W(const LinkAnswer &a);
    bool answerCalib_W(const LinkAnswer &a);
    bool answerUJ_W(const LinkAnswer &a);
    bool answerUZ_W(const LinkAnswer &a);

    LinkEngine &m_link;
    QString m_failure;
    QStringList m_notes;
    bool m_stop = false;
    bool m_stopped = false;
    QStringList m_confirmed;
    QStringList m_unsent;
};
