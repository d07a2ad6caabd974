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
