// frmCalibration: the buttons (zero, span, nitrogen calibration, exit) and the certificate.
#include "ui/dialogs/frmCalibration.h"

#include "app/AppGlobals.h"
#include "app/CalibrationCertificate.h"
#include "app/CalibrationRecord.h"
#include "app/Messages.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/GasValues.h"
#include "protocol/FieldCodec.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/frmUploadCalib.h"
#include "ui/grid/TqGrid.h"

#include <QFileDialog>
#include <QPushButton>

namespace {

// Red and Green colour the lines this window adds to the main window's message log: a certificate
// that could not be saved, and one that was.
const QColor Red(255, 0, 0);
const QColor Green(0, 192, 0);

} // namespace

// Runs one button's work with the whole window disabled. m_busy drops a click that arrives while
// work is still running, for example from a nested dialog's event loop, and m_closed drops one
// after the window closed. Index 0 is Zero, 1 Span, 2 the nitrogen step, and any other index Exit.
// While the range is switched, Exit only tries to end the nitrogen calibration and the window
// stays open. A later Exit closes it once the mode has been written back.
void frmCalibration::cmdCal_Click(int index)
{
    if (m_busy || m_closed)
        return;
    m_busy = true;
    setEnabled(false);
    switch (index) {
    case 0: runZero(); break;
    case 1: runSpan(); break;
    // Index 2 works in two steps on channel 5 (index 4). The first press switches the range, and
    // once m_n2RangeSet holds, each further press calibrates against the oxygen reading.
    case 2:
        if (!channelEnabled(4))
            MessageBoxes::critical(LoadMessage(Msg::TEIsDisabled), LoadMessage(Msg::TEN2Cal), this);
        else if (m_n2RangeSet)
            n2Calibration();
        else
            setRange();
        break;
    default:
        if (m_n2RangeSet) {
            endN2(true);
        } else {
            // The busy state is reset here because the early return skips the reset at the end of
            // the function.
            m_busy = false;
            setEnabled(true);
            close();
            return;
        }
        break;
    }
    setEnabled(true);
    m_busy = false;
}

void frmCalibration::runZero()
{
    // CommandState tells the upload window which exchange it runs. The braces destroy the modal
    // upload window before CommandState goes back to Idle and before the result text is shown.
    CommandState = RunningCommand::ZeroUpload;
    {
        frmUploadCalib upload(*this);
        upload.exec();
    }
    CommandState = RunningCommand::Idle;
    updateCertificateButton();
    showResult();
}

// Two checks come before any exchange: that a channel is selected, then that each selected channel
// has a concentration. If either fails, the span ends without sending anything.
void frmCalibration::runSpan()
{
    // finishEditing commits a concentration still being typed, so the check below sees it.
    // readSelection then reads the selection boxes into m_selected.
    m_vfgCal->finishEditing();
    m_vfgCal->selectCell(1, 3);
    readSelection();
    if (std::none_of(m_selected.begin(), m_selected.end(), [](bool b) { return b; })) {
        MessageBoxes::critical(LoadMessage(Msg::NoSensorsSelected), LoadMessage(Msg::SpanNotPerformed), this);
        return;
    }
    if (!spanConcentrationsSet())
        return;
    CommandState = RunningCommand::SpanUpload;
    {
        frmUploadCalib upload(*this);
        upload.exec();
    }
    CommandState = RunningCommand::Idle;
    updateCertificateButton();
    showResult();
}

// A selected channel without a span gas concentration would send asterisks as its value.
bool frmCalibration::spanConcentrationsSet()
{
    for (int ch = 0; ch < Channels; ++ch) {
        // A negative AutoCalib value stands for a concentration not entered. The first selected
        // channel with one stops the span, and the message names its gas.
        if (channelSelected(ch) && m_calModel.AutoCalib(ch) < 0) {
            MessageBoxes::critical(
                QStringLiteral("Enter the span gas concentration of %1.").arg(gasName(ch).trimmed()),
                LoadMessage(Msg::SpanNotPerformed), this);
            return false;
        }
    }
    return true;
}

// The reading shown in a "Failed" line: "-----" when it is missing too.
QString frmCalibration::failedReading(int channel) const
{
    const QString text = readingText(channel);
    return text.isEmpty() ? FormatReading(FieldCodec::NoValue, 0, false, 1.0f) : text;
}

void frmCalibration::showResult()
{
    // Only a successful run shows its text; a false result flag shows nothing here.
    if (m_resultFlag)
        MessageBoxes::information(m_resultText, LoadMessage(Msg::Adjustment), this);
}

void frmCalibration::SetCalibResult(bool result, const std::array<bool, Channels> &Status, bool AsZero)
{
    m_resultFlag = result;
    m_resultText.clear();
    // A channel gets a line when it is selected, or, for a zero, whenever it is enabled. Example:
    // a zero with channels 1 and 3 enabled and none selected gives two lines, while a span with
    // only channel 2 selected gives one. Status then picks "complete", or "Failed" with the
    // current reading.
    for (int ch = 0; ch < Channels; ++ch) {
        if (!((channelEnabled(ch) && AsZero) || channelSelected(ch)))
            continue;
        if (Status[std::size_t(ch)])
            m_resultText += gasName(ch) + QStringLiteral("  ") + LoadMessage(Msg::AdjustmentComplete) + u'\n';
        else
            m_resultText += gasName(ch) + u'(' + failedReading(ch) + QStringLiteral(") Failed") + u'\n';
    }
}

// --- Nitrogen calibration of channel 5 ------------------------------------------------------------

void frmCalibration::setRange()
{
    // The range switch is two exchanges made with the live poll paused. LpR first reads the
    // settings into the shared model, then Lp writes them back with HC mode 2. The mode read first
    // is kept in m_savedHcMode so endN2 can restore it.
    clsInstrument &s = *m_host.settings;
    uclKdif &link = *m_host.link;
    setLive(false);
    if (!link.LpR(&s)) {
        MessageBoxes::information(LoadMessage(Msg::RangeSettingFailed), LoadMessage(Msg::TEN2Cal), this);
        setLive(true);
        return;
    }
    m_savedHcMode = s.HcMode();
    s.setHcMode(2);
    if (link.Lp(&s)) {
        // On success the buttons change meaning: index 2 now runs the nitrogen calibration and
        // index 3 ends it.
        m_n2RangeSet = true;
        m_cmdCal[2]->setText(LoadMessage(Msg::N2Cal));
        m_cmdCal[3]->setText(LoadMessage(Msg::N2CalEND));
    } else {
        s.setHcMode(m_savedHcMode); // the instrument kept its mode
        MessageBoxes::information(LoadMessage(Msg::RangeSettingFailed), LoadMessage(Msg::TEN2Cal), this);
    }
    setLive(true);
}

// Sets channel 5 against the oxygen reading of channel 2; without a reading nothing is sent.
void frmCalibration::n2Calibration()
{
    setLive(false);
    // Channel 2 is index 1 of the readings array. With no readings source the value is
    // FieldCodec::NoValue.
    const float o2 = m_host.readings ? (*m_host.readings)[1] : FieldCodec::NoValue;
    bool ok = false;
    if (!SpecialReadingText(o2)) {
        // The reading is written with channel 2's decimal points and right-aligned in five
        // characters: four spaces go in front and the last five characters are kept, so "20.9" is
        // sent as " 20.9".
        const QString text = (QStringLiteral("    ") + FormatReading(o2, gasPoints(1), false, 1.0f)).right(5);
        ok = m_host.link->zCal(text);
    }
    // The line is shown whatever the outcome; a failure shows channel 5's current reading.
    const QString line = ok ? gasName(4) + QStringLiteral("  ") + LoadMessage(Msg::AdjustmentComplete) + u'\n'
                            : gasName(4) + u'(' + failedReading(4) + QStringLiteral(") Failed") + u'\n';
    setLive(true);
    MessageBoxes::information(line, LoadMessage(Msg::TEN2Cal), this);
}

// Writes the saved HC mode back; on success ends the calibration with the data write.
bool frmCalibration::endN2(bool showFailure)
{
    // Only when Lp succeeds in writing m_savedHcMode back does this send Dw, clear m_n2RangeSet
    // and restore the captions. After a failed write the window still holds the range, and a later
    // Exit tries again. A false showFailure ends without a message box.
    clsInstrument &s = *m_host.settings;
    setLive(false);
    s.setHcMode(m_savedHcMode);
    const bool ok = m_host.link->Lp(&s);
    if (ok) {
        m_host.link->Dw();
        m_n2RangeSet = false;
        m_cmdCal[2]->setText(LoadMessage(Msg::SetRange));
        m_cmdCal[3]->setText(LoadMessage(Msg::ExitCalibration));
    } else if (showFailure) {
        MessageBoxes::critical(LoadMessage(Msg::RangeSettingFailed), LoadMessage(Msg::TEN2Cal), this);
    }
    setLive(true);
    return ok;
}

// --- Certificate ------------------------------------------------------------------------------------

void frmCalibration::updateCertificateButton()
{
    // The button is enabled exactly when the host supplies a certificate lookup; it does not
    // depend on the outcome of the last run.
    m_cmdCertificate->setEnabled(static_cast<bool>(m_host.certificate));
}

std::function<QString(QWidget *, const QString &)> &frmCalibration::certificatePathHook()
{
    // One function is shared by every frmCalibration and stays empty until it is set; while it is
    // empty, the save dialog asks.
    static std::function<QString(QWidget *, const QString &)> hook;
    return hook;
}

// The certificate of the instrument's latest calibration session, from the fleet record.
void frmCalibration::cmdCertificate_Click()
{
    // The serial comes from the shared settings model. An empty serial or a missing lookup skips
    // the lookup and leaves both data and error empty, so the message below falls back to its own
    // text.
    const QString serial = FleetInstrument::fromModel(*m_host.settings, QString()).serial;
    QString error;
    std::optional<CalibrationCertificate::Data> data =
        m_host.certificate && !serial.isEmpty() ? m_host.certificate(serial, &error) : std::nullopt;
    if (!data) {
        if (error.isEmpty())
            error = serial.isEmpty() ? QStringLiteral("The instrument's serial number is not known.")
                                     : QStringLiteral("No calibration of %1 is recorded.").arg(serial);
        MessageBoxes::critical(error, QStringLiteral("Calibration certificate"), this);
        return;
    }
    const QString suggested =
        QStringLiteral("%1/Certificate_%2.pdf").arg(StartDirectory, CalibrationRecord::fileId(data->number));
    const QString path =
        certificatePathHook()
            ? certificatePathHook()(this, suggested)
            : QFileDialog::getSaveFileName(this, QStringLiteral("Save calibration certificate"), suggested,
                                           QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return;
    // A saved PDF is logged in green. A failure is logged in red and also shown in a message box.
    if (CalibrationCertificate::writePdf(path, *data, &error)) {
        if (m_host.addInfo)
            m_host.addInfo(QStringLiteral("Calibration certificate %1 saved: %2").arg(data->number, path),
                           Green);
        return;
    }
    if (m_host.addInfo)
        m_host.addInfo(QStringLiteral("Calibration certificate not saved: %1").arg(error), Red);
    MessageBoxes::critical(error, QStringLiteral("Calibration certificate"), this);
}
