// frmMain: reading the instrument, the "Instruments" command and the display refresh.
#include "ui/main/frmMain.h"

#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Conversions.h"
#include "app/Messages.h"
#include "app/TextFilters.h"
#include "config/DefaultSettings.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/frmUpload.h"

#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

// Current local time in the program's general date format, stamped into the serial-log lines that
// mark a read's start, end, failure or cancel.
QString nowText()
{
    return GeneralDateText(QDateTime::currentDateTime());
}

} // namespace

// Only indexes 1, 2, 4 and 5 run a command. Any other index, or a command that is declined or
// refused, returns before the clock check, so the clock offset is judged only after a command that
// ran.
void frmMain::cmdDown_Click(int index)
{
    switch (index) {
    case 1:
        if (!discardUnwritten(Msg::DiscardRereads))
            return; // the edits stay
        commandInstruments();
        break;
    case 2: commandDownload(); break;
    case 4:
        if (!commandPowerOff())
            return; // declined: nothing ran
        break;
    case 5:
        if (!commandGetAndSave())
            return; // refused suffix: nothing ran
        break;
    default: return;
    }
    // Also runs after a read (index 1) that failed, so it judges whatever offset m_instrument
    // holds at that point.
    checkClockOffset();
}

// "Instruments": read every setting with the progress window up and the command panels locked.
void frmMain::commandInstruments()
{
    // beginOperation comes first and endOperation last, so the panels stay locked for the whole
    // read, including the time the progress window is up.
    beginOperation();
    showProgress(LoadMessage(Msg::Download), {}, true);
    // applyPanelEnableRule runs here only when ReadInstrument reports success; closeProgress and
    // endOperation run either way.
    if (ReadInstrument())
        applyPanelEnableRule();
    closeProgress();
    endOperation();
}

// More than a day between the instrument's clock and the PC's is worth a word.
void frmMain::checkClockOffset()
{
    // Example: an offset of -1.5 has a magnitude of 1.5 and is reported; exactly 1.0 is not,
    // because the test is strictly greater.
    if (std::abs(m_instrument.SysDateOffset().value()) > 1.0)
        AddInfo(LoadMessage(Msg::DateDoesNotMatchHost), LogColor::Failure);
}

// Returns true only when GetInstrument succeeded, and the wait cursor is undone on every path.
// With no connection it only logs and returns false, without trying a read.
bool frmMain::ReadInstrument()
{
    setCursor(Qt::WaitCursor);
    bool result = false;
    if (!m_link->Connected()) {
        AddInfo(LoadMessage(Msg::NoResponseRead), LogColor::Failure);
        m_link->AddLog(LoadMessage(Msg::DownloadFailedNoResponse, {nowText()}));
    } else {
        AddInfo(LoadMessage(Msg::InstrumentInformationDownload), LogColor::Progress);
        m_link->AddLog(LoadMessage(Msg::InstrumentDownloadStartSequenceDate, {nowText()}));
        QElapsedTimer clock;
        clock.start();
        // The timer starts just before this call, so the elapsed time in the finish and fail log
        // lines covers GetInstrument and everything after it.
        const bool read = m_link->GetInstrument(&m_instrument);
        if (read) {
            // Pending edits and the lists of unwritten cells and fields are dropped before
            // RefreshDisplay, so the display shows only the values just read.
            m_editsPending = false; // what the instrument holds replaces them
            m_unwrittenCells.clear();
            m_unwrittenFields.clear();
            // A nonzero CommFlags makes RefreshDisplay fill the ROM number and SUM labels; -1
            // ensures that branch is taken after a full read.
            m_instrument.setCommFlags(-1);
            m_instrument.setImportFlag(0);
            // A locked sensor is always fitted, whatever the instrument says.
            for (int ch = 0; ch < 4; ++ch) {
                // Done before RefreshDisplay, so the forced channels already show as enabled. The
                // loop covers channels 0 to 3, the indexes used for Config.GasLocked.
                if (!m_instrument.GasEnabled(ch) && Config.GasLocked[std::size_t(ch)])
                    m_instrument.setGasEnabled(ch, true);
            }
            m_txtSuffix->setText(Config.FactoryRecordSuffix);
            RefreshDisplay();
            // The latest history is fetched after the display refresh. Its result is not checked,
            // so the read counts as a success either way.
            m_link->GetLatestHistory(&m_instrument);
            writeAdList();
            AddInfo(LoadMessage(Msg::InstrumentInformationDownloadComplete), LogColor::Progress);
            recordFullRead();
            m_link->AddLog(
                LoadMessage(Msg::InstrumentDownloadFinished, {nowText(), ElapsedText(clock.elapsed())}));
            result = true;
        } else if (m_link->Cancel()) {
            AddInfo(LoadMessage(Msg::CommunicationCanceled), LogColor::Failure);
            m_link->AddLog(LoadMessage(Msg::ProcessCanceled, {nowText()}));
        } else {
            // A read that stopped part-way is a failed read, answer or not.
            AddInfo(LoadMessage(Msg::InstrumentInformationDownloadFailed), LogColor::Failure);
            reportTakenAway(QStringLiteral("Reading the instrument"));
            m_link->AddLog(LoadMessage(Msg::InstrumentDownloadFailLine));
            // The improper-date message is added only when the fail line is exactly the text
            // "HC,R".
            if (m_instrument.FailLine() == QLatin1String("HC,R"))
                AddInfo(LoadMessage(Msg::ImproperDate), LogColor::Failure);
            m_link->AddLog(
                LoadMessage(Msg::InstrumentDownloadFailed, {nowText(), ElapsedText(clock.elapsed())}));
        }
    }
    unsetCursor();
    return result;
}

// Writes a heading and then one line for each channel from 0 to AdChannels-1. A value that
// AdInRange rejects for its channel is shown in the failure colour instead of the list colour.
void frmMain::writeAdList()
{
    AddInfo(QStringLiteral("TQ-5000 Analog to Digital Converter Values List"), LogColor::AdList);
    for (int ch = 0; ch < AdChannels; ++ch) {
        const qint16 mv = m_instrument.AnalogValue(ch);
        AddInfo(AdLine(ch, mv), AdInRange(ch, mv) ? LogColor::AdList : LogColor::Failure);
    }
}

// Fills the station list first, then either blanks the option fields or fills them from
// m_instrument. It then copies each channel's auto-calibration value into Config before rebuilding
// the option grid.
void frmMain::RefreshDisplay()
{
    applyPanelEnableRule();
    fillStationList();

    // When the link is in XchgReset or no data is loaded, the fields are cleared and the interval
    // combo is set to index 5.
    if (m_link->Status() == uclKdif::XchgReset || !hasData()) {
        for (QLineEdit *t : m_txtOption)
            t->clear();
        m_cmbInterval->setCurrentIndex(5);
        m_lblInst[7]->clear();
        m_lblInst[9]->clear();
    } else {
        m_txtOption[0]->setText(m_instrument.SerialNo());
        m_txtOption[1]->setText(m_instrument.StationID());
        m_txtOption[2]->setText(m_instrument.UserID());
        m_cmbInterval->setCurrentIndex(IntervalCode(m_instrument.Intervals()));
        // The ROM number and SUM labels are filled only when CommFlags is nonzero, which
        // ReadInstrument ensures after a successful read.
        if (m_instrument.CommFlags() != 0) {
            m_lblInst[7]->setText(
                QStringLiteral("%1").arg(m_instrument.RomNumber(), 5, 10, QLatin1Char('0')));
            m_lblInst[9]->setText(m_instrument.SUM());
        } else {
            m_lblInst[7]->clear();
            m_lblInst[9]->clear();
        }
    }

    for (int ch = 0; ch < 4; ++ch) {
        const float own = m_instrument.AutoCalib(ch);
        // Runs in both branches above. An instrument value of exactly -101 is replaced by the
        // channel's default, and any other value, 0.0 for example, is copied as it is.
        Config.FactAutoCal[std::size_t(ch)] = own == -101.0f ? DefaultSettings.AutoCalib(ch) : own;
    }
    buildOptionGrid();
}

// The 128 station names; the one matching the station identifier (blanks aside) is selected.
void frmMain::fillStationList()
{
    m_cmbStation->clear();
    const QString station = TrimBlanks(m_instrument.StationID());
    // Index 0 stays selected when no name matches. When several names match, the last one wins,
    // because each later match overwrites selected.
    int selected = 0;
    for (int i = 0; i < 128; ++i) {
        const QString name = m_instrument.StationList(i);
        m_cmbStation->addItem(name);
        if (TrimBlanks(name) == station)
            selected = i;
    }
    m_cmbStation->setCurrentIndex(selected);
}
