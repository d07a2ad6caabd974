// decode: the serial log read back as exchanges. Needs no line and no instrument.

#include "analysis/ExchangeSummary.h"
#include "analysis/LogExchangeText.h"
#include "analysis/SerialLogReader.h"
#include "analysis/SerialLogSource.h"
#include "cli/CtlCommands.h"
#include "cli/CtlSession.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cstdio>

namespace {

// Parsed decode options. A non-empty error ends parsing, and the error is what CheckDecode
// reports.
struct DecodeArgs
{
    QStringList logs;
    bool summary = false;
    // -1 means no time filter. Any other value is a time of day in seconds, e.g. 08:30 is 30600.
    int since = -1;  // seconds since midnight
    // A two-letter code matches every exchange whose code begins with it. A code with a suffix
    // must match exactly.
    QString command; // "AF" or "AF,W"
    QString error;
};

// "hh:mm" or "hh:mm:ss".
int timeArgument(const QString &text)
{
    // "08:30" becomes "08:30:00". Any text that is not 5 or 8 characters long is refused with -1.
    const QString full = text.size() == 5 ? text + QStringLiteral(":00") : text;
    return full.size() == 8 ? SerialLogReader::timeOf(full.toLatin1()) : -1;
}

bool commandArgument(const QString &text)
{
    // Upper case is applied before this match, so "af,w" is accepted as "AF,W". The expression is
    // static, so it is built only once.
    static const QRegularExpression code(QStringLiteral("^[A-Z0-9]{2}(,[RWCE])?$"));
    return code.match(text).hasMatch();
}

DecodeArgs parseArgs(const QStringList &args)
{
    DecodeArgs d;
    // Any argument that is not an option is taken as a log name, including "-" for standard input.
    for (qsizetype i = 0; i < args.size() && d.error.isEmpty(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--summary")) {
            d.summary = true;
        } else if (a == QLatin1String("--since")) {
            // An option given last with no value gets an empty string, which then fails the check
            // and yields the error.
            const QString v = args.value(++i);
            d.since = timeArgument(v);
            if (d.since < 0)
                d.error = QStringLiteral("--since takes a time of day hh:mm or hh:mm:ss, not \"%1\"").arg(v);
        } else if (a == QLatin1String("--command")) {
            d.command = args.value(++i).toUpper();
            if (!commandArgument(d.command))
                d.error = QStringLiteral("--command takes a command code such as AF or AF,W, not \"%1\"")
                              .arg(args.value(i));
        } else {
            d.logs << a;
        }
    }
    return d;
}

void write(const QByteArray &bytes)
{
    // The bytes go out unchanged through the 64 KiB full buffer that CmdDecode installs on stdout.
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
}

// One log file (or standard input) after the other, through the filters, to the output.
class DecodeRun
{
public:
    DecodeRun(const CtlOptions &options, const DecodeArgs &args) : m_options(options), m_args(args) { }

    int run(const QStringList &files)
    {
        // JSON is written as a stream. The opening is written here, take() adds one array element
        // per exchange, and finishOutput() closes the object. The three must run in this order.
        if (m_options.json) {
            QJsonArray names;
            for (const QString &f : files)
                names.append(f);
            write("{\"files\":" + QJsonDocument(names).toJson(QJsonDocument::Compact) +
                  (m_args.summary ? "" : ",\"exchanges\":["));
        }
        int status = ExitDone;
        // A file that fails does not stop the others; it only turns the final status into
        // ExitFailed.
        for (const QString &file : files)
            if (!readOne(file))
                status = ExitFailed;
        finishOutput();
        return status;
    }

private:
    bool readOne(const QString &file)
    {
        QFile in;
        const bool stdinput = file == QLatin1String("-");
        // The comma expression sets the file name first and then opens the file.
        const bool opened = stdinput ? in.open(stdin, QIODevice::ReadOnly)
                                     : (in.setFileName(file), in.open(QIODevice::ReadOnly));
        if (!opened) {
            CtlSession::fail(QStringLiteral("cannot read %1: %2").arg(file, in.errorString()));
            return false;
        }
        // The --since filter is reset for each file, so every file is filtered from its own start.
        m_passedSince = m_args.since < 0;
        const bool ok = SerialLogSource::decode(in, file, [this](const LogExchange &ex) { take(ex); });
        if (!ok)
            CtlSession::fail(QStringLiteral("reading %1 stopped: %2").arg(file, in.errorString()));
        return ok;
    }

    bool passes(const LogExchange &ex)
    {
        // The filter latches. With --since 08:30, an exchange at 08:29:59 is dropped, and the
        // first one at 08:30:00 or later opens the rest of the file. Exchanges with no time are
        // dropped until the filter opens.
        if (!m_passedSince && ex.time >= 0 && ex.time >= m_args.since)
            m_passedSince = true; // the rest of the file is later (or the next day)
        if (!m_passedSince)
            return false;
        if (m_args.command.isEmpty())
            return true;
        // With --command AF, both "AF,R" and "AF,W" pass; with --command AF,W, only "AF,W" passes.
        return m_args.command.size() == 2 ? ex.code.startsWith(m_args.command) : ex.code == m_args.command;
    }

    void take(const LogExchange &ex)
    {
        // Unreadable lines are counted whatever the filters say. Stdout is flushed first, so the
        // output written so far comes out before the failure message.
        if (ex.kind == LogExchange::Kind::Unreadable) {
            m_summary.add(ex);
            std::fflush(stdout);
            CtlSession::fail(LogExchangeText::entry(ex));
            return;
        }
        if (!passes(ex))
            return;
        // The summary counts only the exchanges that pass the filters.
        m_summary.add(ex);
        if (m_args.summary)
            return;
        if (m_options.json) {
            // m_first leaves out the comma before the first array element.
            write((m_first ? "" : ",") +
                  QJsonDocument(LogExchangeText::json(ex)).toJson(QJsonDocument::Compact));
        } else {
            write((LogExchangeText::entry(ex) + u'\n').toUtf8());
        }
        m_first = false;
    }

    void finishOutput()
    {
        // With --summary, the summary object takes the place of the exchanges array, whose opening
        // run() never wrote.
        if (m_options.json) {
            if (m_args.summary)
                write(",\"summary\":" +
                      QJsonDocument(LogExchangeText::json(m_summary)).toJson(QJsonDocument::Compact));
            else
                write("]");
            write(",\"unreadableLines\":" + QByteArray::number(m_summary.unreadable()) + "}\n");
        } else if (m_args.summary) {
            write((LogExchangeText::summary(m_summary) + u'\n').toUtf8());
        }
        std::fflush(stdout);
        // These messages do not change the exit status; only a file that failed to open or read
        // does that.
        if (m_summary.unreadable() > 0)
            CtlSession::fail(
                QStringLiteral("%1 lines could not be read as a serial log").arg(m_summary.unreadable()));
        else if (m_summary.exchanges() == 0)
            CtlSession::fail(QStringLiteral("no exchange found"));
    }

    const CtlOptions &m_options;
    const DecodeArgs &m_args;
    ExchangeSummary m_summary;
    bool m_passedSince = true;
    bool m_first = true;
};

} // namespace

QString CheckDecode(const QStringList &args)
{
    return parseArgs(args).error;
}

int CmdDecode(const CtlOptions &options)
{
    const DecodeArgs args = parseArgs(options.args);
    QStringList files;
    // A log named by the options is used only when no log is named among the arguments. Names
    // given are expanded against --dir, or the default log directory if --dir is not set.
    if (args.logs.isEmpty() && !options.logFile.isEmpty())
        files << options.logFile;
    else
        files = SerialLogSource::expand(args.logs, options.dir.isEmpty() ? CtlSession::defaultLogDirectory()
                                                                         : options.dir);
    if (files.isEmpty()) {
        CtlSession::fail(QStringLiteral("no serial log found in %1")
                             .arg(options.dir.isEmpty() ? CtlSession::defaultLogDirectory() : options.dir));
        return ExitFailed;
    }
    // The buffer is static because it must outlive every use of stdout. Full buffering keeps large
    // decodes from writing piece by piece.
    static char buffer[1 << 16];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
    return DecodeRun(options, args).run(files);
}
