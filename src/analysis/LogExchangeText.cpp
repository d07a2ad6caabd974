/*
 * Turns decoded exchanges and summary totals into text for people and into JSON. `entry` and the
 * exchange `json` are built from the small word functions (time, answer, problemKind, fields,
 * operation, answerLine). The summary functions walk the operation lines and then the command
 * lines through `lineText` or `lineJson`. An unreadable entry gets a short form of its own that
 * names its file, its line and the text of its first problem.
 */
#include "analysis/LogExchangeText.h"

#include <QJsonArray>

using PK = LogExchange::Problem::Kind;

namespace {

// "1 exchange", "2 exchanges".
QString count(qint64 n, const char *one, const char *many)
{
    // Only exactly 1 takes the singular, so 0 reads "0 repeats".
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

} // namespace

namespace LogExchangeText {

QString time(int seconds)
{
    // The hours are not wrapped: 3725 gives "01:02:05" and 90000 gives "25:00:00".
    if (seconds < 0)
        return QStringLiteral("--:--:--");
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString when(const LogExchange &ex)
{
    return ex.demo ? time(ex.time) + QStringLiteral(" DEMO") : time(ex.time);
}

QString answer(LogExchange::Answer answer)
{
    switch (answer) {
    case LogExchange::Answer::None: return QStringLiteral("no answer");
    case LogExchange::Answer::Data: return QStringLiteral("data");
    case LogExchange::Answer::Echo: return QStringLiteral("echo");
    case LogExchange::Answer::Acknowledged: return QStringLiteral("acknowledged");
    case LogExchange::Answer::Refused: return QStringLiteral("refused");
    case LogExchange::Answer::Busy: return QStringLiteral("busy");
    case LogExchange::Answer::Block: return QStringLiteral("block");
    }
    // Reached only with a value outside the enumerators, which yields an empty string.
    return {};
}

QString problemKind(PK kind)
{
    switch (kind) {
    case PK::NoAnswer: return QStringLiteral("no answer");
    case PK::Checksum: return QStringLiteral("checksum");
    case PK::Broken: return QStringLiteral("broken answer");
    case PK::Refused: return QStringLiteral("refused");
    case PK::Format: return QStringLiteral("format");
    case PK::Response: return QStringLiteral("response");
    case PK::Unexpected: return QStringLiteral("unexpected answer");
    case PK::Noise: return QStringLiteral("noise");
    case PK::LineEvent: return QStringLiteral("line event");
    case PK::NotSent: return QStringLiteral("not sent");
    case PK::Canceled: return QStringLiteral("cancelled");
    }
    return {};
}

QString fields(const QList<LogExchange::Field> &fields)
{
    QStringList parts;
    for (const LogExchange::Field &f : fields)
        parts << (f.unit.isEmpty() ? QStringLiteral("%1 = %2").arg(f.name, f.value)
                                   : QStringLiteral("%1 = %2 %3").arg(f.name, f.value, f.unit));
    return parts.join(QStringLiteral(", "));
}

QString operation(const LogExchange &ex)
{
    // A run of 0 means the exchange is not numbered, and the operation name stands alone.
    return ex.operationRun > 0 ? QStringLiteral("%1 #%2").arg(ex.operation).arg(ex.operationRun)
                               : ex.operation;
}

QString answerLine(const LogExchange &ex)
{
    QString line = answer(ex.answer);
    // The time is shown only when an answer was accepted, so an exchange with no answer never
    // shows a time.
    if (ex.answerSeconds >= 0 && ex.answer != LogExchange::Answer::None)
        line += QStringLiteral(" after %1 s").arg(ex.answerSeconds);
    // A one-frame answer does not mention frames.
    if (ex.parts > 1)
        line += QStringLiteral(" in %1 frames").arg(ex.parts);
    if (!ex.answerFields.isEmpty())
        line += QStringLiteral(": ") + fields(ex.answerFields);
    if (ex.failed)
        line += QStringLiteral(" - FAILED");
    return line;
}

QString problemsLine(const LogExchange &ex)
{
    QStringList parts;
    for (const LogExchange::Problem &p : ex.problems)
        parts << (p.send > 0 ? QStringLiteral("send %1: %2").arg(p.send).arg(p.text) : p.text);
    return parts.join(QStringLiteral("; "));
}

QString entry(const LogExchange &ex)
{
    if (ex.kind == LogExchange::Kind::Unreadable)
        return QStringLiteral("%1:%2: cannot read: %3")
            .arg(ex.source)
            .arg(ex.line)
            .arg(ex.problems.isEmpty() ? QString() : ex.problems.first().text);
    // The columns are separated by two spaces. An empty operation or meaning leaves its gap in
    // place.
    QString text = QStringLiteral("%1  %2  %3  %4").arg(when(ex), operation(ex), ex.code, ex.meaning);
    if (!ex.fields.isEmpty())
        text += QStringLiteral("\n    sent: ") + fields(ex.fields);
    // For example, 3 sendings read "sent 3 times (2 repeats)".
    if (ex.sends > 1)
        text += QStringLiteral("\n    sent %1 times (%2)")
                    .arg(ex.sends)
                    .arg(count(ex.repeats(), "repeat", "repeats"));
    text += QStringLiteral("\n    answer: ") + answerLine(ex);
    // The problems take the same form as in problemsLine, but each goes on an indented line of its
    // own.
    for (const LogExchange::Problem &p : ex.problems)
        text += p.send > 0 ? QStringLiteral("\n    send %1: %2").arg(p.send).arg(p.text)
                           : QStringLiteral("\n    %1").arg(p.text);
    return text;
}

namespace {

QJsonArray fieldsJson(const QList<LogExchange::Field> &fields)
{
    QJsonArray out;
    for (const LogExchange::Field &f : fields) {
        QJsonObject o{{QStringLiteral("name"), f.name}, {QStringLiteral("value"), f.value}};
        if (!f.unit.isEmpty())
            o.insert(QStringLiteral("unit"), f.unit);
        out.append(o);
    }
    return out;
}

QJsonObject lineJson(const ExchangeSummary::Line &l, bool operation)
{
    // The counts are written as JSON numbers, and an unknown slowest time (-1) becomes null.
    QJsonObject o{{QStringLiteral("name"), l.name},
                  {QStringLiteral("exchanges"), double(l.exchanges)},
                  {QStringLiteral("repeats"), double(l.repeats)},
                  {QStringLiteral("failures"), double(l.failures)},
                  {QStringLiteral("withProblems"), double(l.problems)},
                  {QStringLiteral("slowestSeconds"), l.slowest < 0 ? QJsonValue() : QJsonValue(l.slowest)}};
    // Only operation lines carry their runs and the command of their slowest answer.
    if (operation) {
        o.insert(QStringLiteral("runs"), l.runs);
        o.insert(QStringLiteral("slowestCommand"), l.slowestCode);
    }
    return o;
}

QString lineText(const ExchangeSummary::Line &l, bool operation)
{
    // For example: "  read (2 runs)  14 exchanges, 1 repeat, 0 failed".
    QString text =
        QStringLiteral("  %1  %2, %3, %4 failed")
            .arg(operation ? QStringLiteral("%1 (%2)").arg(l.name, count(l.runs, "run", "runs")) : l.name,
                 count(l.exchanges, "exchange", "exchanges"), count(l.repeats, "repeat", "repeats"))
            .arg(l.failures);
    if (l.slowest >= 0)
        text += operation
                    ? QStringLiteral(", slowest answer %1 s (%2 at %3)")
                          .arg(l.slowest)
                          .arg(l.slowestCode, time(l.slowestTime))
                    : QStringLiteral(", slowest answer %1 s (at %2)").arg(l.slowest).arg(time(l.slowestTime));
    return text;
}

} // namespace

QJsonObject json(const LogExchange &ex)
{
    // The reason is the text of the first problem, or empty when there is none.
    if (ex.kind == LogExchange::Kind::Unreadable)
        return {{QStringLiteral("unreadable"), true},
                {QStringLiteral("file"), ex.source},
                {QStringLiteral("line"), double(ex.line)},
                {QStringLiteral("reason"), ex.problems.isEmpty() ? QString() : ex.problems.first().text}};
    QJsonArray problems;
    // The problems keep their order. Their kinds use the stable names from problemKind.
    for (const LogExchange::Problem &p : ex.problems)
        problems.append(QJsonObject{{QStringLiteral("kind"), problemKind(p.kind)},
                                    {QStringLiteral("send"), p.send},
                                    {QStringLiteral("text"), p.text}});
    // An unknown time or answer time is null rather than -1. Times are written as "hh:mm:ss".
    QJsonObject o{
        {QStringLiteral("file"), ex.source},
        {QStringLiteral("line"), double(ex.line)},
        {QStringLiteral("time"), ex.time < 0 ? QJsonValue() : QJsonValue(time(ex.time))},
        {QStringLiteral("operation"), ex.operation},
        {QStringLiteral("operationRun"), ex.operationRun},
        {QStringLiteral("code"), ex.code},
        {QStringLiteral("command"), ex.command},
        {QStringLiteral("meaning"), ex.meaning},
        {QStringLiteral("fields"), fieldsJson(ex.fields)},
        {QStringLiteral("answer"), answer(ex.answer)},
        {QStringLiteral("answerFields"), fieldsJson(ex.answerFields)},
        {QStringLiteral("answerSeconds"), ex.answerSeconds < 0 ? QJsonValue() : QJsonValue(ex.answerSeconds)},
        {QStringLiteral("sends"), ex.sends},
        {QStringLiteral("frames"), ex.parts},
        {QStringLiteral("problems"), problems},
        {QStringLiteral("failed"), ex.failed}};
    // The key appears only for a demo exchange, so its absence means a real detector.
    if (ex.demo)
        o.insert(QStringLiteral("demo"), true);
    return o;
}

QString summary(const ExchangeSummary &s)
{
    // The header line comes first, then one indented line per operation, then one per command.
    QString text = QStringLiteral("%1 exchanges, %2 unreadable lines\nBy operation:")
                       .arg(s.exchanges())
                       .arg(s.unreadable());
    for (const ExchangeSummary::Line &l : s.operations())
        text += u'\n' + lineText(l, true);
    text += QStringLiteral("\nBy command:");
    for (const ExchangeSummary::Line &l : s.commands())
        text += u'\n' + lineText(l, false);
    return text;
}

QJsonObject json(const ExchangeSummary &s)
{
    QJsonArray ops;
    for (const ExchangeSummary::Line &l : s.operations())
        ops.append(lineJson(l, true));
    QJsonArray cmds;
    for (const ExchangeSummary::Line &l : s.commands())
        cmds.append(lineJson(l, false));
    return {{QStringLiteral("exchanges"), double(s.exchanges())},
            {QStringLiteral("unreadableLines"), double(s.unreadable())},
            {QStringLiteral("operations"), ops},
            {QStringLiteral("commands"), cmds}};
}

} // namespace LogExchangeText
