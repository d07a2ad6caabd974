// The answer decoder of uclKdif: every received frame passes through decode(), which picks the
// rule of its answer code. A rule checks the fields, stores them in the settings model and says
// whether the answer is accepted; a rejected answer is repeated by the engine.

#include "link/uclKdif.h"

#include "app/Messages.h"
#include "app/TqError.h"
#include "link/Frame.h"
#include "link/LinkGlobals.h"
#include "model/clsInstrument.h"

#include <cmath>
#include <limits>

namespace {

// Fields of an answer, split at CR and ","; empty fields are skipped, so an empty field shifts the
// ones behind it.
// replaced by clsToken when it lands
QStringList splitFields(const QString &text)
{
    QStringList tokens;
    QString current;
    for (const QChar ch : text) {
        if (ch == u',' || ch == QChar(Frame::CR)) {
            if (!current.isEmpty())
                tokens.append(current);
            current.clear();
        } else {
            current += ch;
        }
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

// A "dec" field: a decimal number (blanks around it allowed), rounded to a 16-bit integer.
bool decField(const QString &field, qint16 *value)
{
    bool ok = false;
    const double v = field.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<qint16>::min() || r > std::numeric_limits<qint16>::max())
        return false;
    *value = static_cast<qint16>(r);
    return true;
}

} // namespace

bool uclKdif::decode(const QString &frame)
{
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
    a.status = frame.at(10);

    // Field text: CRs become field separators, control and non-ASCII characters go, then the
    // address in front and the checksum behind.
    QString text;
    text.reserve(frame.size());
    for (const QChar ch : frame) {
        const char16_t c = ch.unicode() == Frame::CR ? u',' : ch.unicode();
        if (c >= 32 && c <= 127)
            text += QChar(c);
    }
    text = text.mid(4);
    text.chop(2);
    a.code = text.left(4);
    a.fields = text.mid(5);
    a.tokens = splitFields(a.fields);

    const auto &rules = answerRules();
    const auto rule = rules.constFind(a.code);
    if (rule == rules.constEnd())
        return false;
    try {
        return (this->*rule.value())(a);
    } catch (const TqError &) {
        return false; // a field that does not convert rejects the answer
    }
}

const QHash<QString, uclKdif::AnswerRule> &uclKdif::answerRules()
{
    static const QHash<QString, AnswerRule> rules = {
        {QStringLiteral("RC,R"), &uclKdif::answerRC_R},
        {QStringLiteral("AF,R"), &uclKdif::answerAF_R},
        {QStringLiteral("AF,W"), &uclKdif::answerAF_W},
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
        {QStringLiteral("GJ,W"), &uclKdif::answerAny},
        {QStringLiteral("LS,W"), &uclKdif::answerAny},
        {QStringLiteral("XS,W"), &uclKdif::answerAny},
        {QStringLiteral("BU,W"), &uclKdif::answerAny},
        {QStringLiteral("WB,W"), &uclKdif::answerAny},
        {QStringLiteral("UG,W"), &uclKdif::answerAny},
        {QStringLiteral("BP,R"), &uclKdif::answerAny},
        {QStringLiteral("BP,W"), &uclKdif::answerAny},
        {QStringLiteral("EP,R"), &uclKdif::answerAny},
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
        {QStringLiteral("XC,C"), &uclKdif::answerCheck_C},
        {QStringLiteral("XY,C"), &uclKdif::answerCheck_C},
        {QStringLiteral("UX,C"), &uclKdif::answerCheck_C},
        {QStringLiteral("HC,W"), &uclKdif::answerHC_W},
        {QStringLiteral("UJ,W"), &uclKdif::answerUJ_W},
        {QStringLiteral("UZ,W"), &uclKdif::answerUZ_W},
        {QStringLiteral("SZ,C"), &uclKdif::answerSZ_C},
        {QStringLiteral("SZ,R"), &uclKdif::answerFourFields_R},
        {QStringLiteral("S1,R"), &uclKdif::answerFourFields_R},
        {QStringLiteral("S1,W"), &uclKdif::answerSpan_W},
        {QStringLiteral("S2,W"), &uclKdif::answerSpan_W},
        {QStringLiteral("SN,W"), &uclKdif::answerSN_W},
        {QStringLiteral("LP,R"), &uclKdif::answerLP_R},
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
    const QString model = a.fields;
    InstrumentModel = model;
    if (model != SupportedModel) {
        emit InterMessage(QStringLiteral("Unsupported MODEL:") + model);
        return false;
    }
    if (m_linkStatus == LinkConnected) {
        emit InterMessage(QStringLiteral("MODEL:") + model);
        return true;
    }

    // First confirmation since the link came up: announce it and read the alarm function state.
    // The nested exchange is cut and decoded inside this wait.
    setLinkStatus(LinkConnected);
    emit OnConnect(QStringLiteral("MODEL:") + model);
    AddLog(LoadMessage(5514));
    setStatus(XchgWaitRead);
    DataSend(Frame::build(QStringLiteral("AF,R,")), true);
    waitWhile(XchgWaitRead);
    return true;
}

bool uclKdif::answerAF_R(const Answer &a)
{
    qint16 value = 0;
    if (!decField(a.field(0), &value))
        return false;
    m_instrument->setAlarmOnOff(value);
    m_instrument->setChange_AlarmOnOff(false);
    reportAlarmFunction();
    return true;
}

// The echo of the value written must equal the model's value.
bool uclKdif::answerAF_W(const Answer &a)
{
    qint16 value = 0;
    if (!decField(a.field(0), &value) || value != m_instrument->AlarmOnOff())
        return false;
    reportAlarmFunction();
    return true;
}

void uclKdif::reportAlarmFunction()
{
    emit InterMessage(m_instrument->AlarmOnOff() != 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
}
