// The answer decoder of the link: every received frame passes through decode(), which picks the
// rule registered for its answer code. A rule checks the fields, stores them in the settings model
// and says whether the answer is accepted; a rejected answer is repeated by the engine. The
// operation parts register the rules of their commands; the connect check is the engine's own.

#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "app/TqError.h"
#include "app/clsToken.h"
#include "link/LinkGlobals.h"
#include "protocol/Frame.h"

bool LinkEngine::parseAnswer(const QString &frame, LinkAnswer *answer)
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

    LinkAnswer &a = *answer;
    a.frame = frame;
    a.status = frame.at(10);

    // Field text: CRs become field separators, control and non-ASCII characters go, then the
    // address in front and the checksum behind.
    QString text(frame.size(), Qt::Uninitialized);
    QChar *to = text.data();
    for (const QChar ch : frame) {
        const char16_t c = ch.unicode() == Frame::CR ? u',' : ch.unicode();
        if (c >= 32 && c <= 127)
            *to++ = QChar(c);
    }
    text.truncate(to - text.constData());
    text = text.mid(4);
    text.chop(2);
    a.code = text.left(4);
    a.fields = text.mid(5);
    // CR (now ",") and "," end a field; empty fields are not tokens, so one shifts those behind it.
    const QList<QStringView> fields = QStringView(a.fields).split(u',', Qt::SkipEmptyParts);
    if (fields.size() > clsToken::TokenSlots)
        return false; // more fields than any answer has
    a.tokens.reserve(fields.size());
    for (const QStringView field : fields)
        a.tokens.append(field.toString());
    return true;
}

bool LinkEngine::decode(const QString &frame)
{
    LinkAnswer a;
    m_ruleFault = Failure::None;
    const bool accepted = parseAnswer(frame, &a) && applyRule(a);
    if (!accepted) {
        // A sound answer of the command sent that its rule rejects: a read's fields did not read,
        // a command's echo differs. Anything else (damaged, another command's answer) is broken.
        const bool ownAnswer = !a.code.isEmpty() && a.code == LastCommand();
        if (m_ruleFault != Failure::None)
            m_answerFault = m_ruleFault;
        else if (ownAnswer && a.status == QChar(Frame::NAK))
            m_answerFault = Failure::Refused;
        else if (!ownAnswer || a.code.endsWith(u",R"))
            m_answerFault = Failure::BrokenAnswer;
        else
            m_answerFault = Failure::Unconfirmed;
    }
    return accepted;
}

bool LinkEngine::applyRule(const LinkAnswer &a)
{
    const auto rule = m_rules.constFind(a.code);
    const bool known = rule != m_rules.constEnd();
    if (a.status == QChar(Frame::NAK) && a.code.endsWith(u",R")) {
        // An instrument without STEL, TWA or auto-zero refuses their reads: a final answer, not a
        // line fault worth repeating. Nothing is stored, so the values stay unknown.
        if (known && rule->refusal == Refusal::LeavesUnread) {
            AddLog(QStringLiteral("<<< %1 refused >>> value left unread").arg(a.code));
            return true;
        }
        // Any other refused read delivers no value: nothing is stored and the read counts as not
        // done, except where the rule itself gives NAK a meaning.
        if (!known || rule->refusal != Refusal::ForRule)
            return refused(a);
    }

    if (!known)
        return false;
    try {
        return rule->apply(a);
    } catch (const TqError &) {
        m_ruleFault = Failure::BrokenAnswer;
        return false; // a field that does not convert rejects the answer
    }
}

void LinkEngine::addRule(const QString &code, AnswerRule rule, Refusal refusal)
{
    Q_ASSERT(!m_rules.contains(code)); // one rule per answer code
    m_rules.insert(code, Rule{std::move(rule), refusal});
}

void LinkEngine::addAckRules(std::initializer_list<const char *> codes)
{
    for (const char *code : codes)
        addRule(QLatin1String(code), [this](const LinkAnswer &a) {
            if (a.status == QChar(Frame::ACK))
                return true;
            if (a.status == QChar(Frame::NAK))
                return refused(a);
            AddLog(QStringLiteral("<<< Response error >>>"));
            return false;
        });
}

void LinkEngine::addAcceptRules(std::initializer_list<const char *> codes)
{
    for (const char *code : codes)
        addRule(QLatin1String(code),
                [this](const LinkAnswer &a) { return a.status != QChar(Frame::NAK) || refused(a); });
}

bool LinkEngine::refused(const LinkAnswer &a)
{
    AddLog(QStringLiteral("<<< %1 refused >>>").arg(a.code));
    m_ruleFault = Failure::Refused;
    return false;
}

bool LinkEngine::malformed(const LinkAnswer &a, const QString &why)
{
    if (a.status == QChar(Frame::NAK))
        return refused(a);
    AddLog(QStringLiteral("<<< %1 answer broken >>> %2").arg(a.code, why));
    m_ruleFault = Failure::BrokenAnswer;
    return false;
}

// Model check. The whole field text (commas included) is the model.
bool LinkEngine::answerRC_R(const LinkAnswer &a)
{
    const QString model = a.fields;
    InstrumentModel = model;
    if (model != SupportedModel) {
        emit InterMessage(QStringLiteral("Unsupported MODEL:") + model);
        return false;
    }
    if (m_linkStatus == LinkState::Connected) {
        emit InterMessage(QStringLiteral("MODEL:") + model);
        return true;
    }

    // First confirmation since the link came up: announce it and read the alarm function state.
    // The nested exchange is cut and decoded inside this wait.
    setLinkStatus(LinkState::Connected);
    emit OnConnect(QStringLiteral("MODEL:") + model);
    AddLog(LoadMessage(Msg::StartUpConnectSequenceFinished));
    setStatus(ExchangeState::WaitRead);
    DataSend(Frame::build(QStringLiteral("AF,R,")), true);
    waitWhile(ExchangeState::WaitRead);
    return true;
}
