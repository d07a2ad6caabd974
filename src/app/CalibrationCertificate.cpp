/*
 * Builds the calibration certificate as HTML and prints it to a PDF. overall() decides the verdict
 * from the fitted channels, and nextDue() derives the due date only from a passing verdict. html()
 * lays out the header table, one row per channel, then the verdict and due-date lines. writePdf()
 * renders html() through QTextDocument into a QPdfWriter on a QSaveFile, so the target file is
 * replaced only after the whole PDF is written.
 */
#include "app/CalibrationCertificate.h"

#include "app/OutputFile.h"

#include <QDir>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm");

// Empty text shows as an em dash so a missing value still fills its column; other text is
// HTML-escaped.
QString cell(const QString &text)
{
    return QStringLiteral("<td>%1</td>")
        .arg(text.isEmpty() ? QStringLiteral("&mdash;") : text.toHtmlEscaped());
}

QString number(const std::optional<double> &v)
{
    // QString::number uses up to six significant digits: 0.1234567 shows as 0.123457 and 50.0 as
    // 50; a missing value gives empty text, which cell() turns into a dash.
    return v ? QString::number(*v) : QString();
}

QString resultCell(const CalibrationCertificate::Check &c)
{
    if (c.result == CalibrationOutcome::NotRun)
        return QStringLiteral("<td>not calibrated</td>");
    const QString caption = CalibrationOutcomes::caption(c.result);
    // Only Pass stays plain; Fail and every outcome without a verdict are set in bold so they
    // stand out.
    return c.result == CalibrationOutcome::Pass
               ? cell(caption)
               : QStringLiteral("<td><b>%1</b></td>").arg(caption.toHtmlEscaped());
}

QString checkCells(const CalibrationCertificate::Check &c, bool span)
{
    if (c.result == CalibrationOutcome::NotRun)
        return QStringLiteral("<td colspan=\"%1\">not calibrated in this session</td>").arg(span ? 5 : 4);
    QString h = cell(c.time.toLocalTime().toString(TimeFormat));
    if (span)
        h += cell(number(c.spanConcentration));
    return h + cell(number(c.asFound)) + cell(number(c.asLeft)) + resultCell(c);
}

bool passed(const CalibrationCertificate::Check &c)
{
    return c.result == CalibrationOutcome::Pass;
}

bool failed(const CalibrationCertificate::Check &c)
{
    return c.result == CalibrationOutcome::Fail;
}

} // namespace

CalibrationCertificate::Overall CalibrationCertificate::overall(const Data &data)
{
    bool anyFitted = false;
    bool allPassed = true;
    for (const Channel &ch : data.channels) {
        if (!ch.fitted)
            continue;
        anyFitted = true;
        // Any fitted Fail decides at once, even after an incomplete channel: Pass/Unknown on
        // channel 1 and Fail on channel 2 gives Fail.
        if (failed(ch.zero) || failed(ch.span))
            return Overall::Fail;
        allPassed = allPassed && passed(ch.zero) && passed(ch.span);
    }
    // No fitted channel at all gives Incomplete, not Pass.
    return anyFitted && allPassed ? Overall::Pass : Overall::Incomplete;
}

std::optional<QDate> CalibrationCertificate::nextDue(const Data &data)
{
    if (overall(data) != Overall::Pass || data.intervalDays <= 0 || !data.issued.isValid())
        return std::nullopt;
    // The issue time is turned into a local date first, so the day counted from is the one printed
    // on the certificate.
    return data.issued.toLocalTime().date().addDays(data.intervalDays);
}

QString CalibrationCertificate::html(const Data &data)
{
    QString h = QStringLiteral("<html><body style=\"font-family: sans-serif;\">"
                               "<h2>Calibration Certificate</h2><table cellpadding=\"3\">");
    const auto line = [&h](const QString &label, const QString &value) {
        h += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>")
                 .arg(label, value.isEmpty() ? QStringLiteral("&mdash;") : value.toHtmlEscaped());
    };
    line(QStringLiteral("Certificate number"), data.number);
    line(QStringLiteral("Instrument"), data.model.isEmpty() ? QStringLiteral("TQ-5000") : data.model);
    line(QStringLiteral("Serial number"), data.serialNo.trimmed());
    line(QStringLiteral("Manufacture number"), data.manufactureNo);
    line(QStringLiteral("Date"), data.issued.toLocalTime().toString(TimeFormat));
    line(QStringLiteral("Technician"), data.technician);
    line(QStringLiteral("Bench"), data.bench);
    line(QStringLiteral("Span gas cylinder lot"), data.cylinderLot);
    h += QStringLiteral(
        "</table><p></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"
        "<tr><th rowspan=\"2\">Ch.</th><th rowspan=\"2\">Gas</th><th rowspan=\"2\">Unit</th>"
        "<th colspan=\"4\">Zero</th><th colspan=\"5\">Span</th></tr>"
        "<tr><th>Time</th><th>As found</th><th>As left</th><th>Result</th>"
        "<th>Time</th><th>Span gas</th><th>As found</th><th>As left</th><th>Result</th></tr>");
    for (int i = 0; i < Channels; ++i) {
        const Channel &ch = data.channels[std::size_t(i)];
        h += QStringLiteral("<tr><td>%1</td>").arg(i + 1);
        if (!ch.fitted) {
            // Eleven columns: gas and unit, plus four zero and five span columns.
            h += QStringLiteral("<td colspan=\"11\">no sensor calibrated in this session</td></tr>");
            continue;
        }
        h += cell(ch.gas) + cell(ch.unit) + checkCells(ch.zero, false) + checkCells(ch.span, true) +
             QStringLiteral("</tr>");
    }
    h += QStringLiteral("</table>");
    switch (overall(data)) {
    case Overall::Pass: h += QStringLiteral("<p>Overall result: <b>Pass</b></p>"); break;
    case Overall::Fail:
        h += QStringLiteral("<p>Overall result: <b>Fail</b></p><p><b>The instrument is not fit for use.</b> "
                            "A channel failed its calibration.</p>");
        break;
    case Overall::Incomplete:
        h += QStringLiteral(
            "<p>Overall result: <b>Not complete</b></p><p>Not every fitted channel passed a "
            "zero and a span calibration in this session; the instrument is not certified.</p>");
        break;
    }
    const std::optional<QDate> due = nextDue(data);
    // A passing certificate without a due date is told apart from one that was never certified.
    h += QStringLiteral("<p>Next calibration due: <b>%1</b></p>")
             .arg(due                              ? due->toString(DateFormat)
                  : overall(data) == Overall::Pass ? QStringLiteral("calibration interval not known")
                                                   : QStringLiteral("none (not certified)"));
    h += QStringLiteral("<p>&nbsp;</p><p>Signature: ______________________________</p></body></html>");
    return h;
}

bool CalibrationCertificate::writePdf(const QString &path, const Data &data, QString *error)
{
    if (const QString why = OutputFile::problem(path); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces path only on commit, so a failed print
    // leaves any earlier certificate in place.
    QSaveFile file(path);
    const auto failWith = [&] {
        if (error)
            *error =
                QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failWith();
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setTitle(QStringLiteral("Calibration Certificate %1").arg(data.number));
        // 300 dots per inch; A4 landscape gives the twelve-column table its width.
        writer.setResolution(300);
        QTextDocument doc;
        doc.setHtml(html(data));
        doc.print(&writer);
    }
    if (!file.commit())
        return failWith();
    return true;
}
