// frmMain: settings files (export, import), "Get && Save", "Download", "FRAM DUMP" and "Power Off".
#include "ui/main/frmMain.h"

#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "config/CommandSequenceFile.h"
#include "config/ConfigFile.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/SettingsRecord.h"
#include "ui/FileDialogs.h"
#include "ui/FontPropagation.h"
#include "ui/MessageBoxes.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/frmUpload.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace {

const QColor DumpColor{128, 32, 0};

QString nowText()
{
    return GeneralDateText(QDateTime::currentDateTime());
}

FileDialogs::Request seqDialog(FileDialogs::Mode mode, const QString &title)
{
    FileDialogs::Request r;
    r.mode = mode;
    r.title = title;
    r.filter = QStringLiteral("All files (*.*);;Config Data (*.seq)");
    r.selectedFilter = QStringLiteral("Config Data (*.seq)");
    r.directory = StartDirectory;
    return r;
}

// Characters a file name cannot hold on any of the systems the program runs on.
bool suffixAllowed(const QString &suffix)
{
    for (const QChar c : suffix)
        if (QStringLiteral("\\/:|<>*?\"").contains(c))
            return false;
    return true;
}

QString importFailureText(const QString &path, const CommandSequenceFile::ReadResult &r)
{
    QString text = QStringLiteral("%1 was not imported; the settings are unchanged.")
                       .arg(QDir::toNativeSeparators(path));
    if (!r.readable)
        text += u'\n' + r.error;
    for (const CommandSequenceFile::Problem &p : r.malformed)
        text += QStringLiteral("\nLine %1: %2").arg(p.line).arg(p.reason);
    return text;
}

// A name typed without a suffix gets ".seq", so Import Setting's filter shows the file.
QString withSeqSuffix(const QString &path)
{
    if (!QFileInfo(path).suffix().isEmpty())
        return path;
    return path + (path.endsWith(u'.') ? QStringLiteral("seq") : QStringLiteral(".seq"));
}

} // namespace

void frmMain::connectFileCommands()
{
    connect(m_cmdExportSetting, &QPushButton::clicked, this, &frmMain::cmdExportSetting_Click);
    connect(m_cmdImportSetting, &QPushButton::clicked, this, &frmMain::cmdImportSetting_Click);
    connect(m_cmdFRAMDump, &QPushButton::clicked, this, &frmMain::cmdFRAMDump_Click);
}

// --- Export and import --------------------------------------------------------------------------

void frmMain::cmdExportSetting_Click()
{
    if (!readDone())
        return; // a file of blanks would import as settings nobody chose
    const QString chosen =
        FileDialogs::ask(seqDialog(FileDialogs::Mode::Save, QStringLiteral("Export Setting")), this);
    if (chosen.isEmpty())
        return;
    const QString path = withSeqSuffix(chosen);
    // The dialog asked about replacing the name typed, not the one with the suffix.
    if (path != chosen && QFileInfo::exists(path) &&
        !MessageBoxes::askYesNo(
            QStringLiteral("%1 already exists. Replace it?").arg(QDir::toNativeSeparators(path)),
            QStringLiteral("Export Setting"), this))
        return;
    QString error;
    if (!CommandSequenceFile::write(path, m_instrument, &error)) {
        MessageBoxes::critical(error, AppTitle(), this);
        return;
    }
    AddInfo(QStringLiteral("Settings exported to %1").arg(QDir::toNativeSeparators(path)),
            LogColor::Progress);
}

void frmMain::cmdImportSetting_Click()
{
    const QString path =
        FileDialogs::ask(seqDialog(FileDialogs::Mode::Open, QStringLiteral("Import Setting")), this);
    if (path.isEmpty())
        return;
    setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    clsInstrument imported = m_instrument;
    imported.ClearChangeFlags();
    CommandSequenceFile::ReadResult r = CommandSequenceFile::read(path, imported);
    if (r.ok())
        r.malformed = CommandSequenceFile::refusals(r, m_instrument, imported);
    QApplication::restoreOverrideCursor();
    if (!r.ok()) {
        setEnabled(true);
        MessageBoxes::critical(importFailureText(path, r), AppTitle(), this);
        return;
    }
    for (qsizetype i = 0; i < r.unknown.size(); ++i)
        MessageBoxes::show(
            {AppTitle(), QStringLiteral("unknown"), MessageBoxes::Icon::NoIcon, MessageBoxes::Buttons::Ok},
            this);
    // Every group is written by the next "Update"; the pump level and the pressure offset only when
    // the file changes them.
    CommandSequenceFile::clearUnchangedFlags(m_instrument, imported);
    const bool pump = imported.Change_FlowLevel();
    const bool pressure = imported.Change_pressOffset();
    m_instrument = imported;
    applyImportedSettings();
    m_instrument.setChange_FlowLevel(pump);
    m_instrument.setChange_pressOffset(pressure);
    setEnabled(true);
    AddInfo(QStringLiteral("Settings imported from %1; \"Update\" writes them to the instrument.")
                .arg(QDir::toNativeSeparators(path)),
            LogColor::Progress);
}

// Every settings group is marked for the next "Update"; the display shows the file's values.
void frmMain::applyImportedSettings()
{
    m_instrument.SetChangeFlags(true, false);
    m_instrument.setImportFlag(-1);
    m_fileImported = true;
    m_editsPending = true;
    m_link->setInstrument(&m_instrument);
    m_link->setStatus(uclKdif::XchgDone);
    for (int ch = 0; ch < 4; ++ch) {
        if (!m_instrument.GasEnabled(ch) && Config.GasLocked[std::size_t(ch)])
            m_instrument.setGasEnabled(ch, true);
    }
    m_txtSuffix->setText(Config.FactoryRecordSuffix);
    RefreshDisplay();
}

// --- Get && Save --------------------------------------------------------------------------------

// Returns false when the suffix refused the command before any exchange.
bool frmMain::commandGetAndSave()
{
    txtSuffix_Validate();
    if (!suffixAllowed(Config.FactoryRecordSuffix)) {
        MessageBoxes::critical(LoadMessage(Msg::FileNameCharacterNotAllowed), AppTitle(), this);
        m_txtSuffix->setFocus();
        return false;
    }
    beginOperation();
    showProgress(LoadMessage(Msg::Download), {}, true);
    if (ReadInstrument()) {
        applyPanelEnableRule();
        QString error;
        if (!SettingsRecord::append(StartDirectory, Config.FactoryRecordSuffix, m_instrument,
                                    SettingsRecord::Kind::Read, InstrumentModel, QDateTime::currentDateTime(),
                                    &error))
            MessageBoxes::critical(error, AppTitle(), this);
    }
    closeProgress();
    endOperation();
    return true;
}

// --- Download -----------------------------------------------------------------------------------

void frmMain::commandDownload()
{
    CommandState = RunningCommand::Transfer;
    beginOperation();
    recordDump(DownloadMemory(), m_modelDataPath);
    endOperation();
    CommandState = RunningCommand::Idle;
}

// The instrument's whole flash image into ModelDataPath, under the caption "Download": in the
// progress window already open (the memory check's), or in one of its own. The earlier image stays
// unless a new one is complete.
bool frmMain::DownloadMemory()
{
    setCursor(Qt::WaitCursor);
    if (!m_link->Connected()) {
        AddInfo(LoadMessage(Msg::NoResponseDump), LogColor::Failure);
        m_link->AddLog(LoadMessage(Msg::TrendDownloadFailedNoResponse, {nowText()}));
        unsetCursor();
        return false;
    }
    AddInfo(LoadMessage(Msg::LogDataDownload), LogColor::Progress);
    m_link->AddLog(LoadMessage(Msg::IntervalTrendDownloadStartSequenceDate, {nowText()}));
    const RunningCommand savedState = CommandState;
    CommandState = RunningCommand::Transfer;
    const bool ownWindow = !m_upload;
    const QString caption = ownWindow ? QString() : m_upload->windowTitle();
    if (ownWindow)
        showProgress(LoadMessage(Msg::Download), {}, true);
    else
        m_upload->setWindowTitle(LoadMessage(Msg::Download));
    const bool result = downloadImage();
    if (ownWindow)
        closeProgress();
    else if (m_upload)
        m_upload->setWindowTitle(caption);
    CommandState = savedState;
    unsetCursor();
    return result;
}

// The dump itself: a dump that stops on a time-out is tried once more; a cancelled one ends quietly.
bool frmMain::downloadImage()
{
    bool retried = false;
    for (;;) {
        if (!m_link->GetRomNo(&m_instrument)) {
            AddInfo(LoadMessage(Msg::DataDownloadFailed), LogColor::Failure);
            reportTakenAway(LoadMessage(Msg::Download));
            return false;
        }
        if (m_link->GetBinDump(m_modelDataPath, 0, 1023))
            return true;
        if (!m_link->BinaryRetry() && m_link->Cancel()) {
            AddInfo(QStringLiteral("Download cancelled; %1")
                        .arg(QFileInfo::exists(m_modelDataPath) ? QStringLiteral("the earlier image is kept.")
                                                                : QStringLiteral("no image was written.")),
                    LogColor::Failure);
            return false;
        }
        // Nobody answers any more: no second try.
        if (!m_link->BinaryRetry() || retried || reportTakenAway(LoadMessage(Msg::Download))) {
            AddInfo(LoadMessage(Msg::DataDownloadFailed), LogColor::Failure);
            if (!m_link->DumpError().isEmpty())
                AddInfo(m_link->DumpError(), LogColor::Failure);
            return false;
        }
        retried = true;
        if (m_upload) {
            m_upload->lblUpload()->setText(QStringLiteral("One more time !"));
            m_upload->repaint();
        }
    }
}

// --- FRAM DUMP ----------------------------------------------------------------------------------

void frmMain::cmdFRAMDump_Click()
{
    if (m_link->RunDensty() || CommandState == RunningCommand::SpanUpload ||
        CommandState == RunningCommand::Download) {
        MessageBoxes::information(LoadMessage(Msg::BusyWithOtherOperation),
                                  LoadMessage(Msg::NoCommunicationToFram), this);
        return;
    }
    if (!MessageBoxes::askYesNo(LoadMessage(Msg::FRAMDumpListDownloadReady), LoadMessage(Msg::FRAMDump),
                                this))
        return;
    setCursor(Qt::WaitCursor);
    CommandState = RunningCommand::Transfer;
    beginOperation();
    showProgress(LoadMessage(Msg::FRAMDumpList), LoadMessage(Msg::DataDownloadNow), true);

    AddInfo(LoadMessage(Msg::DumpListDownloadStart, {QString()}), DumpColor);
    QElapsedTimer clock;
    clock.start();
    m_link->AddLog(LoadMessage(Msg::DumpListDownloadStarted, {nowText()}));
    const bool ok = m_link->GetRomDump2(StartDirectoryFile(QStringLiteral("DumpEF.dat")));
    const bool canceled = !ok && m_link->Cancel();
    const bool gone = !ok && !canceled && instrumentTakenAway();
    m_link->AddLog(LoadMessage(Msg::DumpListDownloadFinishedTime, {nowText(), ElapsedText(clock.elapsed())}));
    recordDump(ok, StartDirectoryFile(QStringLiteral("DumpEF.dat")));

    closeProgress();
    endOperation();
    CommandState = RunningCommand::Idle;
    if (ok) {
        AddInfo(LoadMessage(Msg::DumpListDownloadFinished, {QString()}), DumpColor);
    } else if (canceled) {
        AddInfo(LoadMessage(Msg::DumpListCanceled), LogColor::Failure);
    } else if (gone) {
        reportTakenAway(LoadMessage(Msg::FRAMDumpList));
    } else {
        // A listing that did not end as the instrument meant it is no listing: say so.
        const QString why = m_link->DumpError();
        AddInfo(QStringLiteral("Dump List Download failed; the earlier DumpEF.dat is kept.%1")
                    .arg(why.isEmpty() ? QString() : u' ' + why),
                LogColor::Failure);
    }
    unsetCursor();
}

// --- Power Off ----------------------------------------------------------------------------------

// Returns false when the question was declined. The link's pause while the instrument goes deaf
// runs in the progress window; it cannot be cancelled, as the instrument is off by then.
bool frmMain::commandPowerOff()
{
    if (!MessageBoxes::askYesNo(LoadMessage(Msg::PowerOffReady), LoadMessage(Msg::PowerOff), this))
        return false;
    if (!m_link->Connected()) {
        AddInfo(LoadMessage(Msg::NoResponsePowerOff), LogColor::Failure);
        return true;
    }
    beginOperation();
    showProgress(LoadMessage(Msg::PowerOff), LoadMessage(Msg::SwitchingOff));
    AddInfo(LoadMessage(Msg::AutoPowerOFF), LogColor::Progress);
    // The port closes on purpose now: the state line says so instead of "port lost".
    m_switchingOff = true;
    updateLinkState();
    const bool off = m_link->BodyPowerOff();
    const bool refused =
        !off && m_link->LastActionOutcome() == uclKdif::ActionOutcome::Failed && m_link->Connected();
    closeProgress();
    endOperation();
    if (refused) {
        m_switchingOff = false;
        AddInfo(LoadMessage(Msg::AutoPowerOFFFailed), LogColor::Failure);
        AddInfo(LoadMessage(Msg::PowerOffRefused), LogColor::Failure);
        MessageBoxes::critical(LoadMessage(Msg::PowerOffRefused), LoadMessage(Msg::PowerOff), this);
        updateLinkState();
        return true;
    }
    if (off)
        AddInfo(LoadMessage(Msg::AutoPowerOFFComplete), LogColor::Progress);
    else if (!reportTakenAway(LoadMessage(Msg::PowerOff)))
        AddInfo(LoadMessage(Msg::PowerOffUnconfirmed, {m_link->ActionOutcomeText()}), LogColor::Failure);
    reinitialiseAfterPowerOff();
    updateLinkState();
    return true;
}

// Back to the state right after start: model cleared, the configuration written and read again (so
// the values written are the values in force), font and suffix, first activation, port opened. The
// message log stays: it tells what was done before.
void frmMain::reinitialiseAfterPowerOff()
{
    m_instrument.setCommFlags(0);
    m_instrument.setImportFlag(0);
    m_instrument.ClearDatas();
    m_fileImported = false;
    QString error;
    if (!ConfigFile::write(&error))
        AddInfo(QStringLiteral("The configuration file could not be written: %1").arg(error),
                LogColor::Failure);
    const QString messages = m_rtbLog->toHtml();
    initialise();
    m_rtbLog->setHtml(messages);
    m_rtbLog->moveCursor(QTextCursor::End);
    ConfigFile::read();
    PropagateAppFont(this);
    emphasiseAlarmPanel();
    m_txtSuffix->setText(Config.FactoryRecordSuffix);
    m_firstActivation = true;
    runFirstActivation();
    OpenPort();
    m_awaitPowerOn = true;
}

// After "Power Off" the instrument is switched on by hand, maybe long after the link gave up
// probing: the port is opened afresh every few seconds, which starts the probing again, until the
// instrument answers.
void frmMain::probeUntilPoweredOn()
{
    if (!m_awaitPowerOn)
        return;
    if (m_link->Connected()) {
        m_awaitPowerOn = false;
        m_switchingOff = false;
        return;
    }
    if (m_link->LinkStatus() != uclKdif::LinkDown || ++m_powerOnTicks < ReopenTicks)
        return;
    m_powerOnTicks = 0;
    if (m_link->PortOpen())
        m_link->setPortOpen(false);
    m_link->setPortOpen(true);
}
