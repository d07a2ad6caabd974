/*
 * Builds LogExchange entries from the log's records: each command sent, with its repeats, its
 * answer frames, the program's own verdict notes and the line errors around it, and the problems
 * found on the way. add() sends each record to onSent, onReceived or onNote. A command frame opens
 * an entry in m_open, or counts as a repeat of an entry that has the same frame and is not done.
 * Answers and notes then judge that entry through shared flags (answered, judged, done, doubtful).
 * Entries leave m_open oldest first, through finishOpen, when more than Window are open, on
 * setSource or on finish(), and next() hands them out in that order.
 */
#include "analysis/ExchangeDecoder.h"

#include "app/Messages.h"
#include "link/LinkGlobals.h"
#include "protocol/Frame.h"

using Problem = LogExchange::Problem;
using PK = LogExchange::Problem::Kind;

namespace {

constexpr int Day = 24 * 3600;

// Times are seconds of the day, and a negative time means none is known, which gives -1; a span
// across midnight wraps, e.g. from 86390 to 5 gives (5 - 86390 + 86400) % 86400 = 15.
int secondsBetween(int from, int to)
{
    if (from < 0 || to < 0)
        return -1;
    return (to - from + Day) % Day; // across midnight too
}

// The text a message of the string table starts with, up to its first argument.
QString messageHead(Msg message)
{
    // Both arguments are filled with a marker character, so the text before the first marker is
    // the message's fixed head; a message with no argument is taken whole.
    const QString text = LoadMessage(message, {QStringLiteral("\x01"), QStringLiteral("\x01")});
    const qsizetype at = text.indexOf(u'\x01');
    return at < 0 ? text : text.left(at);
}

// Built once, on first use, and kept for all later notes.
const QString &blockArrivedHead()
{
    static const QString head = messageHead(Msg::DumpListDownloadFinishedTime);
    return head;
}

const QString &canceledHead()
{
    static const QString head = messageHead(Msg::ProcessCanceled);
    return head;
}

// Line errors the port reports, as the engine logs them.
const QStringList &lineEventHeads()
{
    // onLineNote matches a note against these heads by prefix, so only the fixed text in front of
    // each message's first argument has to agree.
    static const QStringList heads = {
        messageHead(Msg::BreakSignalFoundDate),
        messageHead(Msg::FlameErrorDate),
        messageHead(Msg::PortOverRunDate),
        messageHead(Msg::ReceiveBufferOverFlowDate),
        messageHead(Msg::ParityErrorDate),
        messageHead(Msg::SendBufferOverFlowDate),
        messageHead(Msg::DeviceControlMemoryErrorDate),
        QStringLiteral("Soket Error["),
        QStringLiteral("IrDA Error["),
    };
    return heads;
}

// Fields of a request as sent: comma-separated, blanks kept; a closing "," ends the last field.
QStringList requestFieldsOf(const QString &text)
{
    // The first five characters are the code and its comma ("A1,W,"), so a text of five characters
    // or fewer has no fields. For example, "A1,W,   10," gives {"   10"}, because the empty part
    // after the closing comma is dropped.
    if (text.size() <= 5)
        return {};
    QStringList fields = text.mid(5).split(u',');
    if (fields.size() > 1 && fields.last().isEmpty())
        fields.removeLast();
    return fields;
}

// Fields of an answer as the program reads them: CR and "," separate, control characters go,
// empty fields are no fields.
QStringList answerFieldsOf(const QString &text)
{
    // Only characters from 32 to 127 are kept, so the status character at position 5 (ACK, NAK,
    // SUB) drops out here. For example, "A1,R" + status + "  10" CR " 20" gives {"  10", " 20"}.
    QString clean;
    clean.reserve(text.size());
    for (const QChar ch : QStringView(text).mid(5)) {
        const char16_t c = ch.unicode() == Frame::CR ? u',' : ch.unicode();
        if (c >= 32 && c <= 127)
            clean += QChar(c);
    }
    return clean.split(u',', Qt::SkipEmptyParts);
}

// Padding is ignored when an echo is compared with its request: {"  10", " 20"} gives "10,20".
QString trimmedJoin(const QStringList &fields)
{
    QStringList out;
    for (const QString &f : fields)
        out << f.trimmed();
    return out.join(u',');
}

} // namespace

// Only the part from the last STX on is taken as the frame, and anything before it is noise. A
// frame is complete when it is long enough, ends in EOT or ETB, and has ETX four places from its
// end, before the two checksum digits and that end character. The text is what lies between the
// five leading characters and those four trailing ones, and the checksum is worked out over
// everything before the two digits.
ExchangeDecoder::ParsedFrame ExchangeDecoder::parse(const QString &chars, bool answer)
{
    ParsedFrame f;
    const qsizetype stx = chars.lastIndexOf(QChar(Frame::STX));
    f.noise = stx < 0 ? chars : chars.left(stx);
    if (stx < 0)
        return f;
    f.frame = Frame::withoutNul(chars.mid(stx)); // as the link reads it
    const qsizetype n = f.frame.size();
    const QChar end = n > 0 ? f.frame.back() : QChar();
    // STX, address, at least "XX,A," (answers also a status or field), ETX, two digits, end.
    const qsizetype shortest = answer ? 15 : 14;
    f.complete = n >= shortest && (end == QChar(Frame::EOT) || end == QChar(Frame::ETB)) &&
                 f.frame.at(n - 4) == QChar(Frame::ETX);
    if (!f.complete)
        return f;
    f.final = end == QChar(Frame::EOT);
    f.checksum = Frame::checksum(QStringView(f.frame).left(n - 3));
    f.checksumOk = Frame::checksumValid(f.frame);
    f.text = f.frame.mid(5, n - 9);
    f.code = f.text.left(4);
    f.status = f.text.size() > 5 ? f.text.at(5) : QChar();
    f.fields = answer ? answerFieldsOf(f.text) : requestFieldsOf(f.text);
    return f;
}

// Every exchange of the previous source is finished first, so no exchange spans two sources. The
// operation in progress is reset, but the run counts and the learnt units carry over.
void ExchangeDecoder::setSource(const QString &source)
{
    finish();
    m_source = source;
    m_op.clear();
    m_opEnded = false;
}

void ExchangeDecoder::add(const LogRecord &record)
{
    switch (record.kind) {
    case LogRecord::Kind::Sent: onSent(record); break;
    case LogRecord::Kind::Received: onReceived(record); break;
    case LogRecord::Kind::Note: onNote(record); break;
    // An unreadable line becomes a failed exchange of its own at once, ahead of any exchange that
    // is still open.
    case LogRecord::Kind::Unreadable: {
        LogExchange bad;
        bad.kind = LogExchange::Kind::Unreadable;
        bad.source = m_source;
        bad.line = record.line;
        bad.problems.append({PK::Broken, 0, record.text});
        bad.raw = record.raw;
        bad.failed = true;
        m_ready.push_back(std::move(bad));
        break;
    }
    }
}

void ExchangeDecoder::finish()
{
    while (!m_open.empty())
        emitFront();
}

// Exchanges come out in the order they were made ready: first in, first out.
std::optional<LogExchange> ExchangeDecoder::next()
{
    if (m_ready.empty())
        return std::nullopt;
    LogExchange ex = std::move(m_ready.front());
    m_ready.pop_front();
    return ex;
}

QList<LogExchange> ExchangeDecoder::openExchanges() const
{
    QList<LogExchange> out;
    for (const Open &o : m_open)
        out.append(o.ex);
    return out;
}

ExchangeDecoder::Open *ExchangeDecoder::newest()
{
    return m_open.empty() ? nullptr : &m_open.back();
}

// Returns null once that exchange has left m_open; emitFront also resets m_lastReceived to 0 then.
ExchangeDecoder::Open *ExchangeDecoder::byId(qint64 id)
{
    for (Open &o : m_open)
        if (o.id == id)
            return &o;
    return nullptr;
}

// A record that would take the text past RawLimit, counting its newline separator, is left out,
// and "[...]" marks the cut in its place.
void ExchangeDecoder::appendRaw(LogExchange &ex, const QByteArray &raw)
{
    if (ex.raw.size() >= RawLimit)
        return;
    if (ex.raw.size() + raw.size() + 1 > RawLimit) {
        ex.raw.append("\n[...]");
        return;
    }
    if (!ex.raw.isEmpty())
        ex.raw.append('\n');
    ex.raw.append(raw);
}

// The send number is at least 1, so problems of an answer with no command still point at a send.
// Every kind except noise and line events counts as a verdict: it keeps closeAttempt from adding
// "no answer" and keeps a block-arrived note from counting as the answer.
void ExchangeDecoder::problem(Open &o, PK kind, const QString &text)
{
    if (o.ex.problems.size() < ProblemLimit)
        o.ex.problems.append({kind, qMax(1, o.ex.sends), text});
    if (kind != PK::Noise && kind != PK::LineEvent)
        o.judged = true;
}

// --- Frames sent --------------------------------------------------------------------------------

void ExchangeDecoder::onSent(const LogRecord &r)
{
    const ParsedFrame f = parse(r.text, false);
    // The first character after the five leading ones tells the program's ACK or NAK of an answer
    // frame apart from a command. With no open exchange, such a frame is taken as a command.
    const QChar first = f.frame.size() > 5 ? f.frame.at(5) : QChar();
    Open *o = newest();
    if (o && (first == QChar(Frame::ACK) || first == QChar(Frame::NAK))) {
        // The acknowledgement of an answer frame (more follow), or a frame asked for again.
        appendRaw(o->ex, r.raw);
        // If no frame came since the last ACK or NAK, the frame asked for again never arrived;
        // otherwise the frame that came was bad. The frame number is one past the parts counted so
        // far, e.g. parts 2 gives frame 3.
        if (first == QChar(Frame::NAK) && !o->partAnswered)
            problem(*o, PK::NoAnswer,
                    QStringLiteral("no answer frame %1: asked for again (NAK)").arg(o->ex.parts + 1));
        else if (first == QChar(Frame::NAK))
            problem(*o, PK::Broken,
                    QStringLiteral("answer frame %1 asked for again (NAK)").arg(o->ex.parts + 1));
        o->partAnswered = false; // the answer time runs from the command to the last frame
        return;
    }
    onCommand(r, f);
}

void ExchangeDecoder::onCommand(const LogRecord &r, const ParsedFrame &f)
{
    // A frame with no STX is keyed on its whole text, so identical unparsable lines still count as
    // repeats.
    const QString frame = f.frame.isEmpty() ? r.text : f.frame;
    // The same frame again while it has no accepted answer: a repeat.
    for (auto i = m_open.size(); i-- > 0;) {
        Open &o = m_open[i];
        if (o.frame != frame || o.done)
            continue;
        // The earlier attempt is judged before its flags are reset for the new send.
        closeAttempt(o, r.time);
        ++o.ex.sends;
        o.sendTime = r.time;
        o.answered = false;
        o.judged = false;
        o.partAnswered = true;
        o.doubtful = false;
        appendRaw(o.ex, r.raw);
        return;
    }

    Open o;
    o.id = m_nextId++;
    o.frame = frame;
    o.sendTime = r.time;
    LogExchange &ex = o.ex;
    ex.source = m_source;
    ex.line = r.line;
    ex.time = r.time;
    ex.demo = r.demo;
    ex.sends = 1;
    ex.raw = r.raw;
    if (f.complete) {
        ex.command = f.text;
        ex.code = f.code;
        ex.meaning = CommandCatalogue::meaning(ex.code);
        // The units are learnt before the fields are decoded, so this request's own gas records
        // already give its values their units.
        if (ex.code == QLatin1String("GJ,W"))
            CommandCatalogue::learnUnits(f.fields, m_units);
        ex.fields = CommandCatalogue::requestFields(ex.code, f.fields, m_units);
    } else {
        ex.command = Frame::visible(frame);
        ex.code = QStringLiteral("?");
        ex.meaning = QStringLiteral("A frame that is no command");
    }
    // These are appended directly and not through problem(): they concern the command itself, so
    // judged stays false and a missing answer is still reported.
    if (!f.noise.isEmpty())
        o.ex.problems.append({PK::Broken, 1, QStringLiteral("text in front of the frame")});
    if (f.complete && !f.checksumOk)
        o.ex.problems.append({PK::Checksum, 1, QStringLiteral("the command's checksum is wrong")});
    assignOperation(o);
    m_open.push_back(std::move(o));
    // When more than Window exchanges are open, the oldest ones are finished, and counted as
    // failed if they never got a final answer.
    while (m_open.size() > Window)
        emitFront();
}

void ExchangeDecoder::assignOperation(Open &o)
{
    const QString &code = o.ex.code;
    // Some commands take the operation in progress instead of the catalogue's default, e.g. "AF,W"
    // inside an "Update" that has not yet ended with "DW,W".
    QString op = CommandCatalogue::operation(code);
    const bool calibrating =
        m_op == QLatin1String("zero calibration") || m_op == QLatin1String("span calibration");
    // Commands that serve the operation around them.
    if (code == QLatin1String("AF,R") && (m_op == QLatin1String("connect") || m_op == QLatin1String("read")))
        op = m_op;
    else if (code == QLatin1String("AF,W") && m_op == QLatin1String("Update") && !m_opEnded)
        op = m_op;
    else if (calibrating && (op == QLatin1String("live readings") || op == QLatin1String("calibration")))
        op = m_op;
    else if (code == QLatin1String("HC,R") && m_op == QLatin1String("clock"))
        op = m_op;

    // An alarm switch asks the model first: the probe before it is no connect of its own.
    if (code == QLatin1String("AF,W") && op == QLatin1String("alarm switch") && !m_open.empty()) {
        Open &before = m_open.back();
        if (before.ex.code == QLatin1String("RC,R") && before.ex.operation == QLatin1String("connect") &&
            m_op == QLatin1String("connect")) {
            --m_runs[QStringLiteral("connect")];
            before.ex.operation = op;
            before.ex.operationRun = ++m_runs[op];
            o.ex.operation = op;
            o.ex.operationRun = before.ex.operationRun;
            m_op = op;
            m_opEnded = false;
            return;
        }
    }
    // A run starts when the operation changes, after an ending command, or with each "VP,R" of a
    // read. So two reads in a row count as runs 1 and 2 even though the operation stays "read".
    const bool starts =
        op != m_op || m_opEnded || (code == QLatin1String("VP,R") && op == QLatin1String("read"));
    if (starts) {
        m_op = op;
        ++m_runs[op];
    }
    // Set on every call, so only the command right after "DW,W" sees an ended operation.
    m_opEnded = code == QLatin1String("DW,W");
    o.ex.operation = op;
    o.ex.operationRun = m_runs.value(op);
}

// The sending before a repeat or the end: unanswered unless something came back or went wrong.
void ExchangeDecoder::closeAttempt(Open &o, int time)
{
    if (o.answered || o.judged)
        return;
    // A time of -1 from finishOpen leaves out the waiting time.
    const int waited = secondsBetween(o.sendTime, time);
    problem(
        o, PK::NoAnswer,
        waited >= 0 && time >= 0
            ? QStringLiteral("no answer (sent again after %1 s: a time-out, or a broken answer)").arg(waited)
            : QStringLiteral("no answer"));
}

// --- Frames received ----------------------------------------------------------------------------

void ExchangeDecoder::onReceived(const LogRecord &r)
{
    const ParsedFrame f = parse(r.text, true);
    Open *o = nullptr;
    // A complete answer goes to the newest open exchange with its code, and anything else goes to
    // the newest one. judgeAnswer reports a code mismatch after that fallback.
    if (f.complete) {
        for (auto it = m_open.rbegin(); it != m_open.rend() && !o; ++it)
            if (it->ex.code == f.code)
                o = &*it;
    }
    if (!o)
        o = newest();
    if (!o) {
        // An answer with no command before it in the log (the log begins in the middle).
        Open lone;
        lone.id = m_nextId++;
        lone.ex.source = m_source;
        lone.ex.line = r.line;
        lone.ex.time = r.time;
        lone.ex.demo = r.demo;
        lone.ex.code = f.complete ? f.code : QStringLiteral("?");
        lone.ex.meaning = CommandCatalogue::meaning(lone.ex.code);
        lone.ex.operation = QStringLiteral("other");
        // Judged, and with no send counted, so it is never reported as unanswered; its problem
        // carries send 0.
        lone.judged = true;
        lone.ex.problems.append({PK::Unexpected, 0, QStringLiteral("an answer with no command before it")});
        m_open.push_back(std::move(lone));
        while (m_open.size() > Window)
            emitFront();
        o = newest();
    }
    appendRaw(o->ex, r.raw);
    // Remembered so that the program's verdict notes, which follow the answer, land on this
    // exchange.
    m_lastReceived = o->id;
    o->answered = true;
    o->partAnswered = true;
    judgeAnswer(*o, r, f);
}

void ExchangeDecoder::judgeAnswer(Open &o, const LogRecord &r, const ParsedFrame &f)
{
    if (!f.noise.isEmpty())
        problem(o, PK::Noise, QStringLiteral("%1 bytes of noise in front of the answer").arg(f.noise.size()));
    if (!f.complete) {
        problem(o, PK::Broken,
                f.frame.isEmpty()
                    ? QStringLiteral("no answer frame, only noise")
                    : QStringLiteral("a broken answer: %1").arg(Frame::visible(f.frame.left(40))));
        return;
    }
    if (!f.checksumOk) {
        problem(o, PK::Checksum,
                QStringLiteral("checksum error: the answer carries %1, its text gives %2")
                    .arg(f.frame.mid(f.frame.size() - 3, 2), f.checksum));
        return;
    }
    if (f.code != o.ex.code) {
        problem(o, PK::Unexpected, QStringLiteral("the answer of another command: %1").arg(f.code));
        return;
    }
    if (f.status == QChar(Frame::NAK)) {
        problem(o, PK::Refused, QStringLiteral("refused by the instrument (NAK)"));
        o.ex.answer = LogExchange::Answer::Refused;
        return;
    }
    // sendTime is not reset by ACKs of answer frames, so the last frame gives the time from the
    // command to the whole answer.
    o.ex.answerSeconds = secondsBetween(o.sendTime, r.time);
    if (!f.final) {
        ++o.ex.parts;
        o.ex.answer = LogExchange::Answer::Data;
        return;
    }
    // A single-frame answer keeps parts at 0, while ETB, ETB, EOT gives 3.
    if (o.ex.parts > 0)
        ++o.ex.parts;
    o.done = true;
    // The access letter is the fourth character of the code: "A1,W" gives 'W'.
    const QChar access = o.ex.code.size() > 3 ? o.ex.code.at(3) : QChar();
    if (f.status == QChar(Frame::ACK)) {
        o.ex.answer = LogExchange::Answer::Acknowledged;
    } else if (f.status == QChar(Frame::SUB)) {
        o.ex.answer = LogExchange::Answer::Busy;
    } else if (access == u'W' && CommandCatalogue::echoes(o.ex.code)) {
        // The stored command is the frame's text, so its fields read back as they were sent.
        const QStringList sent = requestFieldsOf(o.ex.command);
        if (trimmedJoin(f.fields) == trimmedJoin(sent)) {
            o.ex.answer = LogExchange::Answer::Echo;
        } else {
            // Taken for refused, so that the same command sent again counts as its repeat; taken
            // after all when the program went on to another command.
            o.ex.answer = LogExchange::Answer::Data;
            o.ex.answerFields = CommandCatalogue::answerFields(o.ex.code, f.fields, m_units);
            problem(o, PK::Response,
                    QStringLiteral("the echo differs from the request: \"%1\"").arg(f.text.mid(5)));
            o.done = false;
            o.doubtful = true;
        }
    } else if (access == u'W' && f.fields.isEmpty()) {
        o.ex.answer = LogExchange::Answer::Echo;
    } else {
        o.ex.answer = LogExchange::Answer::Data;
        if (o.ex.code == QLatin1String("GJ,R"))
            CommandCatalogue::learnUnits(f.fields, m_units);
        o.ex.answerFields = CommandCatalogue::answerFields(o.ex.code, f.fields, m_units);
        // The model is compared with all of its fields joined by commas.
        if (o.ex.code == QLatin1String("RC,R") && f.fields.join(u',') != SupportedModel)
            problem(o, PK::Response, QStringLiteral("an unsupported model: \"%1\"").arg(f.fields.join(u',')));
    }
}

// --- Other lines --------------------------------------------------------------------------------

void ExchangeDecoder::onNote(const LogRecord &r)
{
    const QString &text = r.text;
    Open *current = newest();
    // Verdict notes go to the exchange that got the last answer, and all other notes to the newest
    // one; with no answer yet, both fall back to the newest.
    Open *answered = byId(m_lastReceived);
    if (!answered)
        answered = current;
    const bool judgesAnswer =
        text.startsWith(QLatin1String("<<< Checksum error")) ||
        text.startsWith(QLatin1String("<<< Format error")) ||
        text.startsWith(QLatin1String("<<< Response error")) ||
        text.startsWith(QLatin1String("<<< improper date")) ||
        (text.startsWith(QLatin1String("<<< ")) && text.contains(QLatin1String(" refused >>>")));
    Open *o = judgesAnswer ? answered : current;
    if (!o)
        return; // nothing of an exchange yet: the line belongs to no exchange
    appendRaw(o->ex, r.raw);
    if (judgesAnswer)
        o->doubtful = false; // the program's own verdict

    if (text.startsWith(QLatin1String("<<< Checksum error"))) {
        o->done = false;
        bool known = false;
        // judgeAnswer may already have recorded a checksum error for this send, so the program's
        // note adds none a second time.
        for (const Problem &p : std::as_const(o->ex.problems))
            known = known || (p.kind == PK::Checksum && p.send == o->ex.sends);
        if (!known)
            problem(*o, PK::Checksum, QStringLiteral("checksum error"));
    } else if (text.startsWith(QLatin1String("<<< Format error"))) {
        o->done = false;
        problem(*o, PK::Format, QStringLiteral("format error: the answer's fields do not fit the command"));
    } else if (text.startsWith(QLatin1String("<<< Response error"))) {
        o->done = false;
        problem(*o, PK::Response,
                QStringLiteral("response error: the echo or acknowledgement is missing or wrong"));
    } else if (text.startsWith(QLatin1String("<<< improper date at HC >>>"))) {
        o->done = false;
        problem(*o, PK::Format,
                QStringLiteral("the instrument's clock is no valid date: %1").arg(text.mid(28).trimmed()));
    } else if (judgesAnswer) { // "<<< XX,R refused >>>" with or without "value left unread"
        if (text.contains(QLatin1String("left unread"))) {
            o->done = true; // a final answer: the instrument lacks the value
            o->ex.answer = LogExchange::Answer::Refused;
        }
    } else if (text.startsWith(QLatin1String("<<< No answer to "))) {
        problem(*o, PK::NoAnswer, QStringLiteral("no answer; the read goes on with the value left unread"));
    } else if (text.startsWith(QLatin1String("<<< Answer too long"))) {
        problem(*o, PK::Broken, QStringLiteral("an answer too long: ") + text.mid(24));
    } else if (text.startsWith(QLatin1String("<<< Frame not sent"))) {
        problem(*o, PK::NotSent, QStringLiteral("not sent: the port was closed"));
    } else if (text.startsWith(QLatin1String("= timeout ="))) {
        problem(*o, PK::NoAnswer, QStringLiteral("no answer (time-out)"));
    } else if (text.startsWith(QLatin1String("<<< Block ")) && text.contains(QLatin1String("garbled"))) {
        o->done = false;
        problem(*o, PK::Broken,
                QStringLiteral("the block came garbled (bytes beyond the block on the line)"));
    } else if (text.startsWith(blockArrivedHead()) && o->ex.code == QLatin1String("EP,R") && !o->judged) {
        o->done = true; // the block arrived whole
        o->answered = true;
        o->ex.answer = LogExchange::Answer::Block;
        o->ex.answerSeconds = secondsBetween(o->sendTime, r.time);
    } else if (text.startsWith(QLatin1String("<<< Canceled")) ||
               text.startsWith(QLatin1String("= User Cancel")) || text.startsWith(canceledHead())) {
        problem(*o, PK::Canceled, QStringLiteral("cancelled by the user"));
    } else {
        // Anything else is checked against the line errors, and is left with only its raw text
        // attached when none matches.
        onLineNote(text);
    }
}

bool ExchangeDecoder::onLineNote(const QString &text)
{
    // Line errors always go to the newest exchange, whatever was answered last.
    Open *o = newest();
    if (!o)
        return false;
    for (const QString &head : lineEventHeads()) {
        if (text.startsWith(head)) {
            problem(*o, PK::LineEvent, QStringLiteral("line event: ") + text.trimmed());
            return true;
        }
    }
    return false;
}

// --- Finishing ----------------------------------------------------------------------------------

void ExchangeDecoder::finishOpen(Open &o)
{
    // A doubtful echo is left as it stands, since the program went on to another command. A send
    // without an answer or verdict is closed with "no answer", and the answer stays Refused when
    // the instrument refused it.
    if (o.done || o.doubtful)
        return;
    if (o.ex.sends > 0)
        closeAttempt(o, -1);
    o.ex.failed = true;
    if (o.ex.answer != LogExchange::Answer::Refused)
        o.ex.answer = LogExchange::Answer::None;
}

void ExchangeDecoder::emitFront()
{
    Open &o = m_open.front();
    finishOpen(o);
    // Later notes can no longer find this exchange as the one last answered.
    if (o.id == m_lastReceived)
        m_lastReceived = 0;
    m_ready.push_back(std::move(o.ex));
    m_open.pop_front();
}
