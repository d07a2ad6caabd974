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
    // passes; "AS" and "AW" are not sent (the run fails) unless every channel's value was read or
    // set.
    bool SetInstrument(clsInstrument *Instrument);
    // The request texts SetInstrument would send for `model` if the instrument confirmed every one;
    // nothing is sent and `model` is not changed.
    static QStringList WritePlan(const clsInstrument &model);

private:
    clsInstrument &model() const;
    void addRules();
    bool echoesSentFields(const QStringList &echoed) const;
    bool answerTextEcho_W(const LinkAnswer &a);
    bool answerDecEcho_W(const LinkAnswer &a);
    bool answerHexEcho_W(const LinkAnswer &a);
    bool answerFlagEcho_W(const LinkAnswer &a);
    bool answerLevels_W(const LinkAnswer &a);
    bool answerCalib_W(const LinkAnswer &a);
    bool answerUJ_W(const LinkAnswer &a);
    bool answerUZ_W(const LinkAnswer &a);

    LinkEngine &m_link;
};
