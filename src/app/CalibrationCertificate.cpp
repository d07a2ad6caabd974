#include "app/CalibrationCertificate.h"

#include "app/OutputFile.h"

#include <QDir>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

namespace {

constexpr int Channels = 5;

QString cell(const QString &text)
{
    return QStringLiteral("<td>%1</td>")
        .arg(text.isEmpty() ? QStringLiteral("&mdash;") : text.toHtmlEscaped());
}

QString result(const CalibrationRecord::Row *r)
{
    if (!r)
        return QStringLiteral("&mdash;");
    return r->passed ? QStringLiteral("Pass") : QStringLiteral("<b>Fail</b>");
}

} // namespace

QList<CalibrationRecord::Row> CalibrationCertificate::rowsOf(const QList<CalibrationRecord::Row> &history,
                                                             const QString &serialNo)
{
    QList<CalibrationRecord::Row> rows;
    for (const CalibrationRecord::Row &r : history)
        if (r.serialNo.trimmed() == serialNo.trimmed())
            rows.append(r);
    return rows;
}

const CalibrationRecord::Row *CalibrationCertificate::latest(const QList<CalibrationRecord::Row> &rows,
                                                             int channel, const QString &calibration)
{
    const CalibrationRecord::Row *found = nullptr;
    for (const CalibrationRecord::Row &r : rows)
        if (r.channel == channel && r.calibration == calibration && (!found || r.time >= found->time))
            found = &r;
    return found;
}

QString CalibrationCertificate::html(const Instrument &instrument,
                                     const QList<CalibrationRecord::Row> &history)
{
    if (history.isEmpty())
        return {};
    const CalibrationRecord::Row *last = &history.first();
    for (const CalibrationRecord::Row &r : history)
        if (r.time >= last->time)
            last = &r;

    QString rows;
    bool allPassed = true;
    for (int ch = 1; ch <= Channels; ++ch) {
        const CalibrationRecord::Row *zero = latest(history, ch, QStringLiteral("Zero"));
        const CalibrationRecord::Row *span = latest(history, ch, QStringLiteral("Span"));
        if (!zero && !span)
            continue;
        allPassed = allPassed && (!zero || zero->passed) && (!span || span->passed);
        const QString gas = span ? span->gas : zero->gas;
        rows += QStringLiteral("<tr><td>%1</td>").arg(ch) + cell(gas) +
                QStringLiteral("<td>%1</td>").arg(result(zero)) +
                cell(span ? span->concentration : QString()) + cell(span ? span->readingBefore : QString()) +
                cell(span ? span->readingAfter : QString()) +
                QStringLiteral("<td>%1</td></tr>").arg(result(span));
    }

    const QString due =
        instrument.calLimitDays > 0
            ? last->time.date().addDays(instrument.calLimitDays).toString(QStringLiteral("yyyy-MM-dd"))
            : QStringLiteral("not set");
    QString h = QStringLiteral("<html><body style=\"font-family: sans-serif;\">"
                               "<h2>Calibration Certificate</h2><table cellpadding=\"3\">");
    const auto line = [&h](const QString &label, const QString &value) {
        h += QStringLiteral("<tr><td><b>%1</b></td><td>%2</td></tr>").arg(label, value.toHtmlEscaped());
    };
    line(QStringLiteral("Instrument"),
         instrument.model.isEmpty() ? QStringLiteral("TQ-5000") : instrument.model);
    line(QStringLiteral("Serial number"), instrument.serialNo.trimmed());
    line(QStringLiteral("Date"), last->time.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    line(QStringLiteral("Technician"), last->user);
    line(QStringLiteral("Next calibration due"), due);
    h += QStringLiteral(
        "</table><p></p><table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\">"
        "<tr><th>Channel</th><th>Gas</th><th>Zero</th><th>Span gas</th><th>Before</th>"
        "<th>After</th><th>Span</th></tr>");
    h += rows;
    h += QStringLiteral("</table><p>Overall result: <b>%1</b></p>")
             .arg(allPassed ? QStringLiteral("Pass") : QStringLiteral("Fail"));
    h += QStringLiteral("<p>&nbsp;</p><p>Signature: ______________________________</p></body></html>");
    return h;
}

bool CalibrationCertificate::writePdf(const QString &path, const Instrument &instrument,
                                      const QList<CalibrationRecord::Row> &history, QString *error)
{
    const QString text = html(instrument, history);
    if (text.isEmpty()) {
        if (error)
            *error = QStringLiteral("no calibration recorded for serial number %1")
                         .arg(instrument.serialNo.trimmed());
        return false;
    }
    if (const QString why = OutputFile::problem(path); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error =
                QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setTitle(QStringLiteral("Calibration Certificate %1").arg(instrument.serialNo.trimmed()));
        writer.setResolution(300);
        QTextDocument doc;
        doc.setHtml(text);
        doc.print(&writer);
    }
    if (!file.commit()) {
        if (error)
            *error =
                QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}
