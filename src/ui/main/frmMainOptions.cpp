// frmMain: the write panel's commands (cmdOption): Update, DateTime, Default Set, the log clears,
// Write Check Data and Update2. "Compare Data" lives in frmMainMemoryCheck.cpp.
#include "ui/main/frmMain.h"

#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/SettingsRecord.h"
#include "ui/MessageBoxes.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/OptionGridEdit.h"
#include "ui/main/frmUpload.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>

namespace {

QString nowText()
{
    return GeneralDateText(QDateTime::currentDateTime());
}

// While the calibration dialog drives a write, the commands run without questions or progress window.
bool calibrationDriven()
{
    return CommandState == RunningCommand::SpanUpload || CommandState == RunningCommand::Download;
}

} // namespace

void frmMain::connectOptionCommands()
{
    // "Calibration" (index 2) belongs to the calibration dialog.
    for (int i : {0, 1, 3, 4, 5, 6, 7, 8})
        connect(m_cmdOption[std::size_t(i)], &QPushButton::clicked, this, [this, i] { cmdOption_Click(i); });
}

void frmMain::cmdOption_Click(int index)
{
    switch (index) {
    case 0: commandUpdate(false); break;
    case 1: commandSetClock(); break;
    case 3: commandDefaultSet(); break;
    case 4: commandClearPowerLog(); break;
    case 5: commandClearLogData(); break;
    case 6: commandWriteCheckData(); break;
    case 7: commandUpdate(true); break;
    case 8: commandCompareData(); break;
    default: break;
    }
}

// The one progress window of the running command; it replaces any left open.
void frmMain::showProgress(const QString &caption, const QString &label)
{
    delete m_upload;
    auto *upload = new frmUpload;
    upload->setAttribute(Qt::WA_DeleteOnClose, false);
    upload->setWindowTitle(caption);
    if (!label.isEmpty())
        upload->lblUpload()->setText(label);
    connect(upload, &frmUpload::cancelRequested, m_link, [this] { m_link->setCancel(true); });
    connect(upload, &frmUpload::addLog, m_link, &uclKdif::AddLog);
    m_upload = upload;
    upload->show();
}

void frmMain::closeProgress()
{
    delete m_upload;
}

// Warning and alarm points in range and in order, and at least one sensor fitted; says why not.
bool frmMain::writeAllowed()
{
    for (int ch = 0; ch < 4; ++ch) {
        if (!LevelsWritable(m_instrument, ch)) {
            MessageBoxes::critical(LoadMessage(Msg::CheckWarningAndAlarmCells),
                                   LoadMessage(Msg::WarningAndAlarmRange), this);
            return false;
        }
    }
    for (int ch = 0; ch < 5; ++ch) {
        if (m_instrument.GasEnabled(ch))
            return true;
    }
    MessageBoxes::critical(LoadMessage(Msg::NoAvailableSensor), LoadMessage(Msg::NoSensor), this);
    return false;
}

// "Update" writes every settings group (the gas library only when it was changed); "Update2" the
// identity group: serial numbers, identifiers and station names.
void frmMain::commandUpdate(bool identity)
{
    const bool quiet = calibrationDriven();
    if (!quiet) {
        if (!writeAllowed() ||
            !MessageBoxes::askYesNo(LoadMessage(Msg::UpdateReady), LoadMessage(Msg::Update), this))
            return;
        showProgress(LoadMessage(Msg::UploadCaption), LoadMessage(Msg::NowUploading));
    }
    beginOperation();
    if (identity) {
        m_instrument.SetChangeFlags(false, true);
    } else {
        // The gas library, the pump level and the pressure offset go out only when something set them
        // (the gas selection, an imported settings file).
        const bool library[2] = {m_instrument.Change_LSData(0), m_instrument.Change_LSData(1)};
        const bool pump = m_instrument.Change_FlowLevel();
        const bool pressure = m_instrument.Change_pressOffset();
        m_instrument.SetChangeFlags(true, false);
        m_instrument.setChange_LSData(0, library[0]);
        m_instrument.setChange_LSData(1, library[1]);
        m_instrument.setChange_FlowLevel(pump);
        m_instrument.setChange_pressOffset(pressure);
    }
    setEnabled(false);
    m_link->AddLog(LoadMessage(Msg::InstrumentUploadStartSequenceDate, {nowText()}));
    AddInfo(LoadMessage(Msg::InstrumentInformationUpload), LogColor::Progress);
    const bool ok = m_link->SetInstrument(&m_instrument);
    AddInfo(LoadMessage(ok ? Msg::UploadCompleteLog : Msg::UploadFailedLog),
            ok ? LogColor::Progress : LogColor::Failure);
    // What was not written, and why: the failed group, or the changes dropped beside a good write.
    const QString why = ok ? m_link->WriteNotes().join(u'\n') : m_link->WriteFailure();
    if (!why.isEmpty())
        AddInfo(why + u'\n', LogColor::Failure);
    setEnabled(true);
    if (ok)
        writeSettingsRecord(identity ? SettingsRecord::Kind::WriteID : SettingsRecord::Kind::Write);
    endOperation();
    if (!quiet)
        finishUpload(ok, why);
}

// Appends the settings record row of a confirmed write; a file that cannot be written is reported
// (the write itself stands).
void frmMain::writeSettingsRecord(SettingsRecord::Kind kind)
{
    QString error;
    if (SettingsRecord::append(StartDirectory, Config.FactoryRecordSuffix, m_instrument, kind,
                               InstrumentModel, QDateTime::currentDateTime(), &error))
        return;
    const QString file = SettingsRecord::fileName(StartDirectory, Config.FactoryRecordSuffix);
    AddInfo(LoadMessage(Msg::SettingsRecordNotWritten, {file, error}), LogColor::Failure);
    MessageBoxes::critical(LoadMessage(Msg::SettingsRecordNotWritten, {file, error}), AppTitle(), this);
}

// Closes the progress window and tells the outcome of a write.
void frmMain::finishUpload(bool ok, const QString &why)
{
    closeProgress();
    const QString more = why.isEmpty() ? QString() : u'\n' + why;
    if (ok && why.isEmpty())
        MessageBoxes::information(LoadMessage(Msg::UploadCompleteBox), LoadMessage(Msg::UploadTitle), this);
    else if (ok)
        MessageBoxes::show({LoadMessage(Msg::UploadTitle), LoadMessage(Msg::UploadCompleteBox) + more,
                            MessageBoxes::Icon::Warning},
                           this);
    else
        MessageBoxes::critical(LoadMessage(Msg::UploadFailedBox) + more, LoadMessage(Msg::UploadTitle), this);
}

// "DateTime": the instrument's clock to the PC's. The clock offset is cleared only when the
// instrument confirmed the new time.
void frmMain::commandSetClock()
{
    runUploadStep([this] {
        const bool ok = m_link->SetDateTime(QDateTime::currentDateTime());
        if (ok)
            m_instrument.setSysDateOffset(OleDate(0.0));
        return ok;
    });
}

void frmMain::commandWriteCheckData()
{
    runUploadStep([this] { return m_link->SetCheckData(); });
}

// The frame of "DateTime" and "Write Check Data": question, progress window, log lines, outcome.
void frmMain::runUploadStep(const std::function<bool()> &step)
{
    const bool quiet = calibrationDriven();
    if (!quiet) {
        if (!MessageBoxes::askYesNo(LoadMessage(Msg::UpdateReady), LoadMessage(Msg::Update), this))
            return;
        showProgress(LoadMessage(Msg::UploadCaption), LoadMessage(Msg::NowUploading));
    }
    beginOperation();
    m_link->AddLog(LoadMessage(Msg::InstrumentUploadStartSequenceDate, {nowText()}));
    AddInfo(LoadMessage(Msg::InstrumentInformationUpload), LogColor::Progress);
    setEnabled(false);
    setCursor(Qt::WaitCursor);
    const bool ok = step();
    setEnabled(true);
    unsetCursor();
    AddInfo(LoadMessage(ok ? Msg::UploadCompleteLog : Msg::UploadFailedLog),
            ok ? LogColor::Progress : LogColor::Failure);
    endOperation();
    if (!quiet)
        finishUpload(ok);
}

// "Default Set": the instrument restores its own defaults, so the settings the window holds are no
// longer the instrument's; they are read back once the instrument confirmed the reset.
void frmMain::commandDefaultSet()
{
    if (!MessageBoxes::askYesNo(LoadMessage(Msg::DEFAULTReady), LoadMessage(Msg::DEFAULT), this))
        return;
    bool reset = false;
    runMaintenance(Msg::StartDEFAULT, Msg::DEFAULTComplete, Msg::DEFAULTFail, [this, &reset] {
        reset = m_link->DefaultInstrument();
        return reset;
    });
    if (reset)
        readBackDefaults();
}

// A read-back that fails leaves the window without settings rather than with values the
// instrument no longer holds ("Update" would write them back).
void frmMain::readBackDefaults()
{
    beginOperation();
    showProgress(LoadMessage(Msg::Download));
    const bool read = ReadInstrument();
    closeProgress();
    if (read) {
        applyPanelEnableRule();
    } else {
        m_instrument.ClearDatas();
        m_instrument.setCommFlags(0);
        m_instrument.setImportFlag(0);
        RefreshDisplay();
        AddInfo(QStringLiteral("The instrument's defaults could not be read back; read the instrument "
                               "again before writing to it."),
                LogColor::Failure);
    }
    endOperation();
}

void frmMain::commandClearPowerLog()
{
    if (!MessageBoxes::askYesNo(QStringLiteral("Clear Power Log ?"), QStringLiteral("Clear Power"), this))
        return;
    runMaintenance(Msg::StartClearPowerArea, Msg::ClearPowerAreaComplete, Msg::ClearPowerAreaFail,
                   [this] { return m_link->PowerDataClear(); });
}

void frmMain::commandClearLogData()
{
    if (!MessageBoxes::askYesNo(LoadMessage(Msg::DataClearReady), LoadMessage(Msg::LoggerDataClear), this))
        return;
    runMaintenance(Msg::StartDataRemoval, Msg::DataRemovalComplete, Msg::DataRemovalFailed,
                   [this] { return m_link->BodyDataClear(); });
}

// One maintenance operation with its start, success and failure texts; without a connected
// instrument nothing is sent and the log says so.
void frmMain::runMaintenance(Msg startText, Msg doneText, Msg failText,
                             const std::function<bool()> &operation)
{
    beginOperation();
    setCursor(Qt::WaitCursor);
    if (m_link->Connected()) {
        AddInfo(LoadMessage(startText), LogColor::Progress);
        const bool ok = operation();
        AddInfo(LoadMessage(ok ? doneText : failText), ok ? LogColor::Progress : LogColor::Failure);
    } else {
        AddInfo(LoadMessage(Msg::NoResponseMaintenance), LogColor::Failure);
        m_link->AddLog(LoadMessage(Msg::DataRemoveFailedNoResponse));
    }
    unsetCursor();
    endOperation();
}
