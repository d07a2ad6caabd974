#pragma once

#include "analysis/ExchangeSummary.h"
#include "analysis/LogExchange.h"

#include <QJsonObject>
#include <QString>

// The words of the link analyser: an exchange, a summary, as text for people and as JSON, the
// same for the command line and the window.
namespace LogExchangeText {

// "hh:mm:ss", or "--:--:--" when the time is not known.
QString time(int seconds);
// When the exchange happened: its time, followed by "DEMO" for one with the demo's simulated
// instrument.
QString when(const LogExchange &ex);
// "echo", "acknowledged", "refused", "data", "busy", "block", "no answer".
QString answer(LogExchange::Answer answer);
// "no answer", "checksum", "broken answer" ... (the JSON names, stable).
QString problemKind(LogExchange::Problem::Kind kind);
// "Warning 1 = 10 %LEL, Warning 2 = not used"
QString fields(const QList<LogExchange::Field> &fields);
// "read #2"
QString operation(const LogExchange &ex);
// The answer in one line: "echo after 0 s", "no answer: FAILED" ...
QString answerLine(const LogExchange &ex);
// Problems in one line: "send 1: checksum error ...; send 2: no answer".
QString problemsLine(const LogExchange &ex);

// One entry: a first line with the time, operation, command and meaning, then indented lines for
// the fields, the answer and each problem. An unreadable line is one line naming file and line.
QString entry(const LogExchange &ex);
QJsonObject json(const LogExchange &ex);

QString summary(const ExchangeSummary &summary);
QJsonObject json(const ExchangeSummary &summary);

} // namespace LogExchangeText
