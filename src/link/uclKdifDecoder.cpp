// The answer decoder of uclKdif: every received frame passes through decode(), which picks the
// rule of its answer code. A rule checks the fields, stores them in the settings model and says
// whether the answer is accepted; a rejected answer is repeated by the engine.

#include "link/uclKdif.h"

#include "app/Messages.h"
#include "app/TqError.h"
#include "app/clsToken.h"
#include "link/LinkGlobals.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

// This returns true when the answer is accepted. It rejects early, in this order: too short, bad
// checksum, too many fields, unknown code, or a refused read. Only after that does it hand the
// answer to the rule for its code, and a TqError from the rule also means false.
bool uclKdif::decode(const QString &frame)
{
    // A length of at least 15 guarantees that frame.at(10), the status read below, exists. It also
    // guarantees the trimming further down has enough characters to cut.
    if (frame.size() < 15) {
        AddLog(QStringLiteral("<<< Format error >>>"));
        return false;
    }
    // A damaged frame is rejected like a wrong answer, so the command goes out again.
    if (!Frame::checksumValid(frame)) {
        AddLog(QStringLiteral("<<< Checksum error >>>"));
        return false;
    }

    Answer a;
    a.frame = frame;
    // Index 10 is the same status position that LastFailure checks for NAK.
    a.status = frame.at(10);

    // Field text: CRs become field separators, control and non-ASCII characters go, then the
    // address in front and the checksum behind.
    QString text(frame.size(), Qt::Uninitialized);
    // The buffer is as long as the frame and is filled in place. The filter only drops characters,
    // so the write pointer can never pass the end.
    QChar *to = text.data();
    for (const QChar ch : frame) {
        // Mapping CR to ',' first lets a CR-separated field split exactly like a comma-separated
        // one.
        const char16_t c = ch.unicode() == Frame::CR ? u',' : ch.unicode();
        // Only 32..127 is kept, so the frame's control characters, the status among them, are
        // dropped. That is why the fixed offsets below count from the address.
        if (c >= 32 && c <= 127)
            *to++ = QChar(c);
    }
    // The string is cut to the number of characters actually written. The rest of the buffer was
    // never initialised.
    text.truncate(to - text.constData());
    // Example with a control-character status: the filtered text "0001AF,R,1" followed by a
    // two-character checksum becomes "AF,R,1" after mid(4) and chop(2). That gives code "AF,R" and
    // fields "1".
    text = text.mid(4);
    text.chop(2);
    a.code = text.left(4);
    a.fields = text.mid(5);
    // CR (now ",") and "," end a field; empty fields are not tokens, so one shifts those behind it.
    const QList<QStringView> fields = QStringView(a.fields).split(u',', Qt::SkipEmptyParts);
    // Rejecting here keeps every rule within clsToken::TokenSlots tokens.
    if (fields.size() > clsToken::TokenSlots)
        return false; // more fields than any answer has
    a.tokens.reserve(fields.size());
    for (const QStringView field : fields)
        a.tokens.append(field.toString());

    // An instrument without STEL, TWA or auto-zero refuses their reads: a final answer, not a line
    // fault worth repeating. Nothing is stored, so the values stay unknown.
    if (a.status == QChar(Frame::NAK) && IsOptionalRead(a.code + u',')) {
        AddLog(QStringLiteral("<<< %1 refused >>> value left unread").arg(a.code));
        return true;
    }
    // Any other refused read delivers no value: nothing is stored and the read counts as not
    // done, except where the rule itself gives NAK a meaning.
    if (a.code.endsWith(u",R") && a.status == QChar(Frame::NAK) && !readsRefusal(a.code))
        return refused(a);

    // The table is built once, on first use, and then shared by every call.
    const auto &rules = answerRules();
    const auto rule = rules.constFind(a.code);
    // A code with no rule, including a known code with a different access letter, is rejected.
    if (rule == rules.constEnd())
        return false;
    try {
        // Calls the member rule on this object. Its bool is the answer's verdict.
        return (this->*rule.value())(a);
    } catch (const TqError &) {
        // TqError is the only exception caught here. Any other type propagates to the caller.
        return false; // a field that does not convert rejects the answer
    }
}

// Reads whose rule takes a NAK status itself: a refused live reading is a missing reading, and the
// model check reports what it got.
bool uclKdif::readsRefusal(const QString &code)
{
    // Only these two codes pass a NAK on to their rules: DN,R so that a refused reading counts as
    // missing, and RC,R so that the model check reports what it got.
    return code == u"DN,R" || code == u"RC,R";
}

// This always returns false, so a refused read is never accepted and stores nothing.
bool uclKdif::refused(const Answer &a)
{
    AddLog(QStringLiteral("<<< %1 refused >>>").arg(a.code));
    return false;
}

// The keys are the four-character code, with the access letter R, W, C or E. The same code with
// another letter needs its own entry.
const QHash<QString, uclKdif::AnswerRule> &uclKdif::answerRules()
{
    // Several codes share one rule, such as answerScalar_R or answerAck. Such a rule must not
    // depend on which code brought it there unless it reads a.code itself.
    static const QHash<QString, AnswerRule> rules = {
        {QStringLiteral("RC,R"), &uclKdif::answerRC_R},
        {QStringLiteral("AF,R"), &uclKdif::answerAF_R},
        {QStringLiteral("AF,W"), &uclKdif::answerAF_W},
        // Read answers, status polls and acknowledged commands (uclKdifReadRules.cpp).
        {QStringLiteral("VP,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("XZ,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("XS,R"), &uclKdif::answerXS_R},
        {QStringLiteral("IN,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("HN,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("HC,R"), &uclKdif::answerHC_R},
        {QStringLiteral("AP,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("XP,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("SD,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("SM,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("SC,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("XB,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("XW,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("XT,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("HF,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("GJ,R"), &uclKdif::answerGJ_R},
        {QStringLiteral("A1,R"), &uclKdif::answerLevels_R},
        {QStringLiteral("A2,R"), &uclKdif::answerLevels_R},
        {QStringLiteral("AS,R"), &uclKdif::answerLevels_R},
        {QStringLiteral("AW,R"), &uclKdif::answerLevels_R},
        {QStringLiteral("HA,R"), &uclKdif::answerHA_R},
        {QStringLiteral("VS,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("AT,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("SG,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("SJ,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("CP,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("UQ,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("BS,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("LP,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("AM,R"), &uclKdif::answerScalar_R},
        {QStringLiteral("LS,R"), &uclKdif::answerLS_R},
        {QStringLiteral("LI,R"), &uclKdif::answerLI_R},
        {QStringLiteral("C1,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("C2,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("C8,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("C5,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CW,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CV,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CB,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CC,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CA,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("C3,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("C4,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CY,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CX,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CE,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CK,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CF,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CM,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CD,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CL,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("OG,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("VG,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("V2,R"), &uclKdif::answerCalib_R},
        {QStringLiteral("CN,R"), &uclKdif::answerCN_R},
        {QStringLiteral("SO,R"), &uclKdif::answerSO_R},
        {QStringLiteral("BU,R"), &uclKdif::answerBU_R},
        {QStringLiteral("WB,R"), &uclKdif::answerWB_R},
        {QStringLiteral("UJ,R"), &uclKdif::answerUJ_R},
        {QStringLiteral("UZ,R"), &uclKdif::answerChannelFlags_R},
        {QStringLiteral("AO,R"), &uclKdif::answerChannelFlags_R},
        {QStringLiteral("BP,R"), &uclKdif::answerAlways},
        {QStringLiteral("EP,R"), &uclKdif::answerAlways},
        {QStringLiteral("YA,R"), &uclKdif::answerAlways},
        {QStringLiteral("YB,R"), &uclKdif::answerAlways},
        {QStringLiteral("YC,R"), &uclKdif::answerAlways},
        {QStringLiteral("YD,R"), &uclKdif::answerAlways},
        {QStringLiteral("YE,R"), &uclKdif::answerAlways},
        {QStringLiteral("YF,R"), &uclKdif::answerAlways},
        {QStringLiteral("YG,R"), &uclKdif::answerAlways},
        {QStringLiteral("YH,R"), &uclKdif::answerAlways},
        {QStringLiteral("YI,R"), &uclKdif::answerAlways},
        {QStringLiteral("YJ,R"), &uclKdif::answerAlways},
        {QStringLiteral("YK,R"), &uclKdif::answerAlways},
        {QStringLiteral("YL,R"), &uclKdif::answerAlways},
        {QStringLiteral("YM,R"), &uclKdif::answerAlways},
        {QStringLiteral("YN,R"), &uclKdif::answerAlways},
        {QStringLiteral("YO,R"), &uclKdif::answerAlways},
        {QStringLiteral("YP,R"), &uclKdif::answerAlways},
        {QStringLiteral("YQ,R"), &uclKdif::answerAlways},
        {QStringLiteral("YR,R"), &uclKdif::answerAlways},
        {QStringLiteral("YS,R"), &uclKdif::answerAlways},
        {QStringLiteral("YT,R"), &uclKdif::answerAlways},
        {QStringLiteral("YU,R"), &uclKdif::answerAlways},
        {QStringLiteral("YV,R"), &uclKdif::answerAlways},
        {QStringLiteral("XC,C"), &uclKdif::answerStatus_C},
        {QStringLiteral("XY,C"), &uclKdif::answerStatus_C},
        {QStringLiteral("UX,C"), &uclKdif::answerStatus_C},
        // Writes, maintenance, dumps and calibration (uclKdifWriteRules.cpp).
        {QStringLiteral("XZ,W"), &uclKdif::answerTextEcho_W},
        {QStringLiteral("IN,W"), &uclKdif::answerTextEcho_W},
        {QStringLiteral("HN,W"), &uclKdif::answerTextEcho_W},
        {QStringLiteral("BS,W"), &uclKdif::answerTextEcho_W},
        {QStringLiteral("AP,W"), &uclKdif::answerDecEcho_W},
        {QStringLiteral("SM,W"), &uclKdif::answerDecEcho_W},
        {QStringLiteral("XW,W"), &uclKdif::answerDecEcho_W},
        {QStringLiteral("AT,W"), &uclKdif::answerDecEcho_W},
        {QStringLiteral("UQ,W"), &uclKdif::answerDecEcho_W},
        {QStringLiteral("LP,W"), &uclKdif::answerDecEcho_W},
        {QStringLiteral("AM,W"), &uclKdif::answerDecEcho_W},
        {QStringLiteral("XP,W"), &uclKdif::answerHexEcho_W},
        {QStringLiteral("SC,W"), &uclKdif::answerHexEcho_W},
        {QStringLiteral("XT,W"), &uclKdif::answerHexEcho_W},
        {QStringLiteral("HF,W"), &uclKdif::answerHexEcho_W},
        {QStringLiteral("CP,W"), &uclKdif::answerHexEcho_W},
        {QStringLiteral("XB,W"), &uclKdif::answerHexEcho_W},
        {QStringLiteral("SD,W"), &uclKdif::answerFlagEcho_W},
        {QStringLiteral("SG,W"), &uclKdif::answerFlagEcho_W},
        {QStringLiteral("SJ,W"), &uclKdif::answerFlagEcho_W},
        {QStringLiteral("A1,W"), &uclKdif::answerLevels_W},
        {QStringLiteral("A2,W"), &uclKdif::answerLevels_W},
        {QStringLiteral("AS,W"), &uclKdif::answerLevels_W},
        {QStringLiteral("AW,W"), &uclKdif::answerLevels_W},
        {QStringLiteral("C1,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("C2,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("C8,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("C5,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CW,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CV,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CB,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CC,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CA,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("C3,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("C4,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CY,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CX,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CE,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CK,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CF,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CM,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CD,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("CL,W"), &uclKdif::answerCalib_W},
        {QStringLiteral("GJ,W"), &uclKdif::answerAlways},
        {QStringLiteral("LS,W"), &uclKdif::answerAlways},
        {QStringLiteral("XS,W"), &uclKdif::answerAlways},
        {QStringLiteral("BU,W"), &uclKdif::answerAlways},
        {QStringLiteral("WB,W"), &uclKdif::answerAlways},
        {QStringLiteral("UG,W"), &uclKdif::answerAlways},
        {QStringLiteral("BP,W"), &uclKdif::answerAlways},
        {QStringLiteral("DW,W"), &uclKdif::answerAck},
        {QStringLiteral("XC,W"), &uclKdif::answerAck},
        {QStringLiteral("XY,W"), &uclKdif::answerAck},
        {QStringLiteral("UX,W"), &uclKdif::answerAck},
        {QStringLiteral("RO,W"), &uclKdif::answerAck},
        {QStringLiteral("XH,E"), &uclKdif::answerAck},
        {QStringLiteral("UD,W"), &uclKdif::answerAck},
        {QStringLiteral("UP,W"), &uclKdif::answerAck},
        {QStringLiteral("SZ,W"), &uclKdif::answerAck},
        {QStringLiteral("C1,E"), &uclKdif::answerAck},
        {QStringLiteral("C2,E"), &uclKdif::answerAck},
        {QStringLiteral("C8,E"), &uclKdif::answerAck},
        {QStringLiteral("C5,E"), &uclKdif::answerAck},
        {QStringLiteral("HC,W"), &uclKdif::answerHC_W},
        {QStringLiteral("UJ,W"), &uclKdif::answerUJ_W},
        {QStringLiteral("UZ,W"), &uclKdif::answerUZ_W},
        {QStringLiteral("SZ,C"), &uclKdif::answerSZ_C},
        {QStringLiteral("SZ,R"), &uclKdif::answerFourFields_R},
        {QStringLiteral("S1,R"), &uclKdif::answerFourFields_R},
        {QStringLiteral("S1,W"), &uclKdif::answerSpan_W},
        {QStringLiteral("S2,W"), &uclKdif::answerSpan_W},
        {QStringLiteral("SN,W"), &uclKdif::answerSN_W},
        {QStringLiteral("DN,R"), &uclKdif::answerDN_R},
        {QStringLiteral("SA,R"), &uclKdif::answerSA_R},
        {QStringLiteral("EF,R"), &uclKdif::answerListing_R},
        {QStringLiteral("ES,R"), &uclKdif::answerListing_R},
    };
    return rules;
}

// Model check. The whole field text (commas included) is the model.
bool uclKdif::answerRC_R(const Answer &a)
{
    // The whole field text is taken, so a model name that contains commas still compares as one
    // string.
    const QString model = a.fields;
    // The model is recorded before the check, so InstrumentModel holds even an unsupported model.
    InstrumentModel = model;
    // The comparison is exact and case-sensitive. Any extra field or character makes the model
    // unsupported.
    if (model != SupportedModel) {
        emit InterMessage(QStringLiteral("Unsupported MODEL:") + model);
        return false;
    }
    // When the link is already connected, only the model is reported. The alarm read below runs
    // once per connection.
    if (m_linkStatus == LinkConnected) {
        emit InterMessage(QStringLiteral("MODEL:") + model);
        return true;
    }

    // First confirmation since the link came up: announce it and read the alarm function state.
    // The nested exchange is cut and decoded inside this wait.
    setLinkStatus(LinkConnected);
    // The status is set to Connected just before this, so if the nested exchange gets another RC,R
    // answer, that answer takes the branch above and does not start the sequence again.
    emit OnConnect(QStringLiteral("MODEL:") + model);
    AddLog(LoadMessage(Msg::StartUpConnectSequenceFinished));
    // The status must be WaitRead before DataSend, or waitWhile would return at once. decode() is
    // entered again for the AF,R answer inside that wait.
    setStatus(XchgWaitRead);
    DataSend(Frame::build(QStringLiteral("AF,R,")), true);
    waitWhile(XchgWaitRead);
    // The model check is accepted whatever the nested alarm read returned.
    return true;
}

bool uclKdif::answerAF_R(const Answer &a)
{
    // An empty or non-decimal first token gives no value and rejects the answer, so nothing is
    // stored.
    const auto value = FieldCodec::readDec(a.field(0));
    if (!value)
        return false;
    m_instrument->setAlarmOnOff(*value);
    // The value now comes from the instrument, so the model's change flag for it is cleared.
    m_instrument->setChange_AlarmOnOff(false);
    reportAlarmFunction();
    return true;
}

// The echo of the value written must equal the model's value.
bool uclKdif::answerAF_W(const Answer &a)
{
    // The echo is compared with the model's value. Both an unreadable token and a different
    // number, such as 0 echoed for 1, reject the answer.
    const auto value = FieldCodec::readDec(a.field(0));
    if (!value || *value != m_instrument->AlarmOnOff())
        return false;
    reportAlarmFunction();
    return true;
}

void uclKdif::reportAlarmFunction()
{
    // Any non-zero value reads as ON. For example, 1 and 2 both give "ON", and only 0 gives "OFF".
    emit InterMessage(m_instrument->AlarmOnOff() != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
}
