// Answer rules of uclKdif for writes, maintenance, dumps and calibration.
//
// A write answer echoes what was written; its rule compares the echo with the model's value in
// the form in which it was written (text-N trimmed, decimal, hex, flag), so a value that the field
// cuts (a 20-character name in a text-16 field, a 32-bit value in hex4) still confirms. Commands
// that start an action are answered with ACK in the status character (the first one behind the
// code), busy queries with SUB, refusals with NAK.

#include "link/uclKdif.h"

#include "app/Messages.h"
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

// True when `echoed` holds the fields of the command sent last, field by field.
bool uclKdif::echoesSentFields(const QStringList &echoed) const
{
    const qsizetype end = m_lastSent.indexOf(QChar(Frame::ETX));
    const qsizetype start = 1 + Frame::address().size() + 5; // STX, address, "CW,W,"
    if (end < start)
        return false;
    const QStringList sent = m_lastSent.mid(start, end - start).split(QLatin1Char(','));
    if (sent.size() != echoed.size())
        return false;
    for (qsizetype i = 0; i < sent.size(); ++i)
        if (!sameField(echoed.at(i), sent.at(i)))
            return false;
    return true;
}

// XZ, IN, HN, BS: the trimmed echo equals the trimmed text as written. The whole field text is
// compared, so a name holding a comma still confirms.
bool uclKdif::answerTextEcho_W(const Answer &a)
{
    const QString code = a.code.left(2);
    QString written;
    if (code == u"XZ")
        written = FieldCodec::writeText(m_instrument->UserID(), 16);
    else if (code == u"IN")
        written = FieldCodec::writeText(m_instrument->SerialNo(), 20);
    else if (code == u"HN")
        written = FieldCodec::writeText(m_instrument->DummySerial(), 20);
    else
        written = FieldCodec::writeText(m_instrument->SpecNo(), 10);
    return FieldCodec::readText(a.fields) == FieldCodec::readText(written);
}

// AP, SM, XW, AT, UQ, LP, AM: a decimal echo equal to the value.
bool uclKdif::answerDecEcho_W(const Answer &a)
{
    const QString code = a.code.left(2);
    const clsInstrument &m = *m_instrument;
    qint16 value = 0;
    if (code == u"AP")
        value = m.AlarmMode();
    else if (code == u"SM")
        value = m.CalCheck();
    else if (code == u"XW")
        value = m.LogOverWrite();
    else if (code == u"AT")
        value = m.AlarmO2();
    else if (code == u"UQ")
        value = m.autoBackLight();
    else if (code == u"LP")
        value = m.HcMode();
    else
        value = m.StelTwaOnOff();
    const auto echo = FieldCodec::readDec(a.field(0));
    return echo && *echo == value;
}

// XP, SC, XT, HF, CP (written in hex) and XB (written decimal, echoed in hex): the echo, read as
// hex, equals the value as its field carries it.
bool uclKdif::answerHexEcho_W(const Answer &a)
{
    const QString code = a.code.left(2);
    const clsInstrument &m = *m_instrument;
    QString written;
    if (code == u"XP")
        written = FieldCodec::writeHex4(m.Intervals());
    else if (code == u"SC")
        written = FieldCodec::writeHex4(m.CalLimit());
    else if (code == u"XT")
        written = FieldCodec::writeHex4(m.LcdBackLight());
    else if (code == u"HF")
        written = FieldCodec::writeHex2(m.pressOffset());
    else if (code == u"CP")
        written = FieldCodec::writeHex4(m.FlowLevel());
    else
        written = FieldCodec::writeHex4(m.Confirmation());
    const auto echo = FieldCodec::readHex32(a.field(0).trimmed());
    return echo && echo == FieldCodec::readHex32(written);
}

// SD, SG, SJ: the trimmed echo is the flag of the value.
bool uclKdif::answerFlagEcho_W(const Answer &a)
{
    const QString code = a.code.left(2);
    const clsInstrument &m = *m_instrument;
    const qint16 value = code == u"SD" ? m.DispCalLimit() : code == u"SG" ? m.DemandZero() : m.AutoZero();
    return a.field(0).trimmed() == FieldCodec::writeFlag(value);
}

// A1, A2, AS, AW: five level fields, each numeric or "*****". Whether the echo is the very frame
// sent is judged by the write sequence.
bool uclKdif::answerLevels_W(const Answer &a)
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
bool uclKdif::answerCalib_W(const Answer &a)
{
    const QString code = a.code.left(2);
    if (a.tokens.size() != clsInstrument::CalibFieldCount(code)) {
        AddLog(FormatError);
        return false;
    }
    if (a.tokens.size() == 1 && !FieldCodec::readReal(a.tokens.at(0)))
        return false;
    if (!echoesSentFields(a.tokens)) {
        AddLog(ResponseError);
        return false;
    }
    m_instrument->setCalibFields(code, a.tokens);
    m_instrument->setChange_Calib(code, false);
    return true;
}

// The clock echo must be the frame sent, character for character (checksum included).
bool uclKdif::answerHC_W(const Answer &a)
{
    if (a.frame == m_lastSent)
        return true;
    AddLog(ResponseError);
    return false;
}

bool uclKdif::answerUJ_W(const Answer &a)
{
    return a.field(0) == m_instrument->SpecType();
}

bool uclKdif::answerUZ_W(const Answer &a)
{
    if (a.field(0).size() == 4)
        return true;
    AddLog(ResponseError);
    return false;
}

// Zero calibration query: five status characters when finished, SUB while still calibrating.
bool uclKdif::answerSZ_C(const Answer &a)
{
    const QString result = a.field(0).trimmed();
    if (result.size() == 5) {
        m_zeroStatus = result;
        return true;
    }
    if (a.status == QChar(Frame::SUB)) {
        m_zeroStatus.clear();
        return true;
    }
    AddLog(ResponseError);
    return false;
}

// Span calibration: the five status characters come with the answer. A refusal calibrated
// nothing.
bool uclKdif::answerSpan_W(const Answer &a)
{
    if (a.status == QChar(Frame::NAK))
        return refused(a);
    const QString result = a.field(0).trimmed();
    m_spanStatus = result.size() == 5 ? result : QString();
    return true;
}

// Concentration setting: NAK refuses the value.
bool uclKdif::answerSN_W(const Answer &a)
{
    if (a.status == QChar(Frame::NAK)) {
        m_zResult.clear();
        return false;
    }
    m_zResult = a.field(0);
    return true;
}

// Auto-calibration (span gas) concentrations: five num5 fields, "*****" for none.
bool uclKdif::answerSA_R(const Answer &a)
{
    if (a.tokens.size() != clsInstrument::Channels)
        return false;
    std::array<float, clsInstrument::Channels> values{};
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        const auto v = FieldCodec::readNum5(a.tokens.at(i));
        if (!v)
            return false;
        values[static_cast<size_t>(i)] = *v;
    }
    for (int i = 0; i < clsInstrument::Channels; ++i) {
        m_instrument->setAutoCalib(i, values[static_cast<size_t>(i)]);
        m_instrument->setChange_AutoCal(i, false);
    }
    return true;
}

// One frame of the memory listing: field 1 is the frame number b (from 1), field 3 the bytes as
// hex digits. Each 32 digits make a line at (b - 1) × 128 + 16 × k; a short last piece is padded
// with "F" and ends the frame. Every listing answer is accepted.
bool uclKdif::answerListing_R(const Answer &a)
{
    // A refusal is no part of the listing; it is repeated and, if it persists, fails the listing.
    if (a.status == QChar(Frame::NAK))
        return false;
    if (!a.frame.endsWith(QChar(Frame::ETB)))
        m_listingEnded = true;
    bool ok = false;
    const qint32 number = a.field(1).trimmed().toInt(&ok);
    const QString hex = a.field(3);
    // Six hex digits of address hold 131072 frames of 128 bytes.
    if (!ok || number < 1 || number > 131072 || hex.isEmpty())
        return true;
    constexpr int LineDigits = 32;
    for (qsizetype k = 0; k * LineDigits < hex.size(); ++k) {
        QString piece = hex.mid(k * LineDigits, LineDigits);
        const bool shortPiece = piece.size() < LineDigits;
        if (shortPiece)
            piece = piece.leftJustified(LineDigits, u'F');
        addListingLine((number - 1) * 128 + 16 * static_cast<qint32>(k), piece);
        if (shortPiece)
            break;
    }
    return true;
}
