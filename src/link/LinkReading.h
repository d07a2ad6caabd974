#pragma once

#include "link/LinkAnswer.h"
#include "model/SettingsCatalogue.h"

#include <QObject>
#include <QString>
#include <QStringList>

class LinkEngine;
class clsInstrument;

// Reading the instrument: the read list and the operations that fill a settings model, with the
// rules of the read answers (LinkReadRules.cpp).
//
// Each read takes the model to fill and makes it the engine's model (GetGasInfo only for its own
// exchange). A null model returns false without sending anything. While a read waits, a non-empty
// MessageString of the model is relayed (InstMessage, InterMessage for GetLatestHistory) and
// emptied. A read stops at the first command that is not answered and accepted within the engine's
// repeats; what was stored before stays in the model.
class LinkReading : public QObject
{
    Q_OBJECT

public:
    explicit LinkReading(LinkEngine &link, QObject *parent = nullptr);

    static constexpr int ReadListSlots = 323;
    // The request texts of a full read by slot (0..322); empty slots are skipped. Built once.
    static const QStringList &ReadList();
    // "AS,R,", "AW,R,", "SJ,R,": a refusal (NAK) or no answer leaves the value unread and the read
    // goes on; every other command of the list must be answered. One is sent without repeats, and
    // once one is unanswered none of them is asked again until the link connects anew, so such an
    // instrument costs one time-out per connection.
    static bool IsOptionalRead(const QString &text);
    // ClearDatas, then every command of the read list in slot order. True when all were accepted
    // (or, for the optional ones, refused or unanswered).
    bool GetInstrument(clsInstrument *model);
    // Slots 0..4 only ("VP", "XZ", "XS,R,****", "IN", "HN"); the model is not cleared.
    bool GetRomNo(clsInstrument *model);
    // The given read commands in order, into `model` (not cleared), which stays the engine's model;
    // stops at the first one not accepted (ReadFailCommand). Used to read written values back.
    bool ReadCommands(clsInstrument *model, const QStringList &texts);
    // "SO,R,": the latest calibration of each channel. On failure Status goes to Idle.
    bool GetLatestHistory(clsInstrument *model);
    // "GJ,R," into `model`; the engine's own model is put back afterwards. On failure Status goes
    // to Idle and every channel of `model` gets the no-sensor record.
    bool GetGasInfo(clsInstrument *model);
    // The request text at which the last GetInstrument / GetRomNo stopped; "" after a full read.
    QString ReadFailCommand() const { return m_readFailCommand; }

Q_SIGNALS:
    void InstMessage(const QString &MessageString);
    void InterMessage(const QString &MessageString);

private:
    using Relay = void (LinkReading::*)(const QString &);
    // The read whose progress texts the tick relays (none outside a read).
    struct RelayTarget
    {
        clsInstrument *model = nullptr;
        Relay relay = nullptr;
    };

    clsInstrument &model() const;
    bool readSlots(clsInstrument *model, int slotCount, bool clearFirst);
    bool readOne(clsInstrument *model, const QString &text, Relay relay, const QString &next = {},
                 bool once = false);
    void waitRelaying(clsInstrument *model, Relay relay);
    void relayMessage(clsInstrument *model, Relay relay);

    // Answer rules (LinkReadRules.cpp).
    void addRules();
    bool formatError();
    bool answerScalar_R(const LinkAnswer &a);
    bool answerXS_R(const LinkAnswer &a);
    bool answerHC_R(const LinkAnswer &a);
    bool answerGJ_R(const LinkAnswer &a);
    bool answerLevels_R(const SettingsCatalogue::Row &row, const LinkAnswer &a);
    bool answerHA_R(const LinkAnswer &a);
    bool answerLS_R(const LinkAnswer &a);
    bool answerLI_R(const LinkAnswer &a);
    bool answerCalib_R(const LinkAnswer &a);
    bool answerCN_R(const LinkAnswer &a);
    bool answerSO_R(const LinkAnswer &a);
    bool answerBU_R(const LinkAnswer &a);
    bool answerWB_R(const LinkAnswer &a);
    bool answerUJ_R(const LinkAnswer &a);
    bool answerChannelFlags_R(const LinkAnswer &a);
    // An optional read that failed: logged, and after silence no optional read is asked again.
    void optionalLeftUnread(const QString &text);

    LinkEngine &m_link;
    QString m_readFailCommand;
    QStringList m_unanswered; // optional reads not asked again on this connection
    QStringList m_answered;   // optional reads answered on this connection
    RelayTarget m_relay;
};
