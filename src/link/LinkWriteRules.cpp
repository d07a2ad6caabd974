// Answer rules of writes.
//
// A write answer echoes what was written; a setting's rule (its catalogue row) compares the echo
// with the model's value in the form in which the instrument echoes it (text-N trimmed, decimal,
// hex, flag), so a value that the field cuts (a 20-character name in a text-16 field, a 32-bit
// value in hex4) still confirms. Commands
// that start an action are answered with ACK in the status character (the first one behind the
// code), busy queries with SUB, refusals with NAK.

#include "link/LinkWriting.h"

#include "link/LinkEngine.h"

#include "app/Messages.h"
#include "model/SettingsCatalogue.h"
#include "model/clsInstrument.h"
#include "protocol/FieldCodec.h"
#include "protocol/Frame.h"

namespace {

const QString ResponseError = QStringLiteral("<<< Response error >>>");
const QString FormatError = QStringLiteral("<<< Format error >>>");

bool sameField(const QString &echoed, const QString &sent)
{
    if (echoed.trimmed().compare(sent.trimmed(), Qt::CaseInsensitive) == 0)
        return true;
    const std::optional<float> e = FieldCodec::readReal(echoed);
    const std::optional<float> s = FieldCodec::readReal(sent);
    return e && s && *e == *s;
}

} // namespace

void LinkWriting::addRules()
{
    using W = LinkWriting;
    m_link.addRules<W>(this, {
                                 {"LP,W", &W::answerDecEcho_W},
                                 {"AM,W", &W::answerDecEcho_W},
                                 {"UJ,W", &W::answerUJ_W},
                                 {"UZ,W", &W::answerUZ_W},
                             });
    // The settings, by their catalogue rows.
    for (const SettingsCatalogue::Row &row : SettingsCatalogue::rows()) {
        if (row.wire.phase == SettingsCatalogue::WritePhase::None || row.wire.sharedRules)
            continue;
        const SettingsCatalogue::Row *r = &row;
        LinkEngine::AnswerRule rule = [this, r](const LinkAnswer &a) {
            if (!SettingsCatalogue::echoReadable(*r, a.field(0)))
                return m_link.malformed(a, QStringLiteral("unreadable echo"));
            return SettingsCatalogue::echoConfirms(*r, a.fields, a.field(0), model());
        };
        if (row.rule == SettingsCatalogue::Rule::Level)
            rule = [](const LinkAnswer &a) { return answerLevels_W(a); };
        m_link.addRule(QLatin1String(row.code) + QStringLiteral(",W"), rule);
    }
    // Calibration constants.
    for (const char *code : {"C1,W", "C2,W", "C8,W", "C5,W", "CW,W", "CV,W", "CB,W", "CC,W", "CA,W", "C3,W",
                             "C4,W", "CY,W", "CX,W", "CE,W", "CK,W", "CF,W", "CM,W", "CD,W", "CL,W"})
        m_link.addRule(QLatin1String(code), [this](const LinkAnswer &a) { return answerCalib_W(a); });
    // "XS" carries the station identifier and the station names alike.
    m_link.addAcceptRules({"GJ,W", "LS,W", "XS,W", "BU,W", "WB,W", "UG,W"});
    m_link.addAckRules({"DW,W", "C1,E", "C2,E", "C8,E", "C5,E"});
}

// True when `echoed` holds the fields of the command sent last, field by field.
bool LinkWriting::echoesSentFields(const QStringList &echoed) const
{
    const qsizetype end = m_link.LastSentFrame().indexOf(QChar(Frame::ETX));
    const qsizetype start = 1 + Frame::address().size() + 5; // STX, address, "CW,W,"
    if (end < start)
        return false;
    const QStringList sent = m_link.LastSentFrame().mid(start, end - start).split(QLatin1Char(','));
    if (sent.size() != echoed.size())
        return false;
    for (qsizetype i = 0; i < sent.size(); ++i)
        if (!sameField(echoed.at(i), sent.at(i)))
            return false;
    return true;
}

// LP, AM (no settings of the catalogue): a decimal echo equal to the value.
bool LinkWriting::answerDecEcho_W(const LinkAnswer &a)
{
    const clsInstrument &m = model();
    const qint16 value = a.code.startsWith(u"LP") ? m.HcMode() : m.StelTwaOnOff();
    const auto echo = FieldCodec::readDec(a.field(0));
    return echo && *echo == value;
}

// A1, A2, AS, AW: five level fields, each numeric or "*****". Whether the echo is the very frame
// sent is judged by the write sequence.
bool LinkWriting::answerLevels_W(const LinkAnswer &a)
{
    if (a.tokens.size() != clsInstrument::Channels)
        return false;
    for (const QString &f : a.tokens)
        if (!FieldCodec::isLevelField(f))
            return false;
    return true;
}

// Calibration constants: the echo must carry the fields sent (the instrument may pad or change the
// case of a hex digit, or write a number differently); then they are stored again and the group
// counts as written. An echo of other values means the instrument did not take the write.
bool LinkWriting::answerCalib_W(const LinkAnswer &a)
{
    const QString code = a.code.left(2);
    if (a.tokens.size() != clsInstrument::CalibFieldCount(code)) {
        m_link.AddLog(FormatError);
        return false;
    }
    if (a.tokens.size() == 1 && !FieldCodec::readReal(a.tokens.at(0)))
        return m_link.malformed(a, QStringLiteral("not a number"));
    for (const QString &field : a.tokens)
        if (!FieldCodec::isConstant(field))
            return m_link.malformed(a, QStringLiteral("not a number: ") + field);
    if (!echoesSentFields(a.tokens)) {
        m_link.AddLog(ResponseError);
        return false;
    }
    model().setCalibFields(code, a.tokens);
    model().setChange_Calib(code, false);
    return true;
}

bool LinkWriting::answerUJ_W(const LinkAnswer &a)
{
    return a.field(0) == model().SpecType();
}

bool LinkWriting::answerUZ_W(const LinkAnswer &a)
{
    if (a.field(0).size() == 4)
        return true;
    m_link.AddLog(ResponseError);
    return false;
}
