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
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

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

// Group names for a message, runs of numbered ones ("XS (StationList 5)") as one range
// ("XS (StationList 1-128)"), or "none".
QString groupListText(const QStringList &groups)
{
    static const QRegularExpression numbered(QStringLiteral("^(.* )(\\d+)\\)$"));
    QStringList out;
    QString runPrefix;
    int first = 0;
    int last = -1;
    const auto flush = [&] {
        if (last < 0)
            return;
        out << (first == last ? QStringLiteral("%1%2)").arg(runPrefix).arg(first)
                              : QStringLiteral("%1%2-%3)").arg(runPrefix).arg(first).arg(last));
        last = -1;
    };
    for (const QString &group : groups) {
        const QRegularExpressionMatch m = numbered.match(group);
        const int n = m.hasMatch() ? m.captured(2).toInt() : -1;
        if (n >= 0 && last >= 0 && m.captured(1) == runPrefix && n == last + 1) {
            last = n;
            continue;
        }
        flush();
        if (n >= 0) {
            runPrefix = m.captured(1);
            first = last = n;
        } else {
            out << group;
        }
    }
    flush();
    return out.isEmpty() ? LoadMessage(Msg::NoGroups) : out.join(QStringLiteral(", "));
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

// The one progress window of the running command; it replaces any left open. A cancellable one
// offers Cancel, which ends the link's waits at once.
void frmMain::showProgress(const QString &caption, const QString &label, bool cancellable)
{
    frmUpload *upload = openProgress(caption, label);
    if (cancellable)
        upload->setCancellable(true);
    connect(upload, &frmUpload::cancelRequested, m_link, [this] { m_link->setCancel(true); });
}

// The progress window without a Cancel of its own; the caller says what Cancel does.
frmUpload *frmMain::openProgress(const QString &caption, const QString &label)
{
    delete m_upload;
    auto *upload = new frmUpload;
    upload->setAttribute(Qt::WA_DeleteOnClose, false);
    upload->setWindowTitle(caption);
    if (!label.isEmpty())
        upload->lblUpload()->setText(label);
    connect(upload, &frmUpload::addLog, m_link, &uclKdif::AddLog);
    m_upload = upload;
    upload->show();
    return upload;
}

// The command is over: its window goes, and a Cancel pressed for it does not reach the next one.
void frmMain::closeProgress()
{
    delete m_upload;
    m_link->setCancel(false);
}

// A busy answer to a completion poll: the window shows how long the instrument has been at it.
void frmMain::onActionPolled(int seconds, int limitSeconds)
{
    if (!m_upload)
        return;
    const QString what = m_upload->lblUpload()->text().section(u'\n', 0, 0);
    m_upload->showActivity(
        what, LoadMessage(Msg::WaitedOfMost, {QString::number(seconds), QString::number(limitSeconds)}));
}

QString frmMain::commandName(int index) const
{
    return m_cmdOption[std::size_t(index)]->text().remove(u'&');
}

// Before a read (or an import) the window holds only its defaults, nothing of the instrument's
// to write or export.
bool frmMain::readDone()
{
    if (m_instrument.CommFlags() != 0 || m_fileImported)
        return true;
    MessageBoxes::critical(LoadMessage(Msg::ReadInstrumentFirst), AppTitle(), this);
    return false;
}

// The log line of a clock, check data, clear or default command that did not end Done: a cancel
// says whether the instrument had started, a failure names its cause (in a box and the serial log
// as well), the instrument taken away included.
void frmMain::reportActionFailure(const QString &command)
{
    if (m_link->LastActionOutcome() == uclKdif::ActionOutcome::Canceled) {
        AddInfo(LoadMessage(m_link->ActionStarted() ? Msg::CommandCanceledStarted
                                                    : Msg::CommandCanceledNothingDone,
                            {command}),
                LogColor::Failure);
        return;
    }
    QString text = takenAwayCause(command);
    if (text.isEmpty())
        text = LoadMessage(Msg::CommandFailedBecause, {command, m_link->ActionOutcomeText()});
    AddInfo(text, LogColor::Failure);
    m_link->AddLog(text);
    MessageBoxes::critical(text, AppTitle(), this);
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
// identity group: serial numbers, identifiers and station names. Cancel stops between two groups,
// never during a write.
void frmMain::commandUpdate(bool identity)
{
    const bool quiet = calibrationDriven();
    if (!quiet) {
        if (!readDone() || !writeAllowed() ||
            !MessageBoxes::askYesNo(LoadMessage(Msg::UpdateReady), LoadMessage(Msg::Update), this))
            return;
        frmUpload *upload = openProgress(commandName(identity ? 7 : 0), LoadMessage(Msg::NowUploading));
        upload->setCancellable(true);
        connect(upload, &frmUpload::cancelRequested, m_link, [this] { m_link->StopWriting(); });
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
    const clsInstrument flagged = m_instrument;
    const bool ok = m_link->SetInstrument(&m_instrument);
    recordWrite(flagged, ok);
    AddInfo(LoadMessage(ok ? Msg::UploadCompleteLog : Msg::UploadFailedLog),
            ok ? LogColor::Progress : LogColor::Failure);
    const QString why = writeOutcomeText(ok);
    if (!why.isEmpty()) {
        AddInfo(why + u'\n', LogColor::Failure);
        m_link->AddLog(why);
    }
    setEnabled(true);
    if (ok && !identity) {
        // The instrument confirmed every changed group.
        m_editsPending = false;
        m_unwrittenCells.clear();
    }
    forgetWrittenFields(identity);
    colourOptionGrid();
    if (ok) {
        writeSettingsRecord(identity ? SettingsRecord::Kind::WriteID : SettingsRecord::Kind::Write);
    }
    endOperation();
    if (!quiet)
        finishUpload(ok, why);
}

// What a write did not do, and why: a Cancel names the groups written and those not; a failure its
// group and cause (the instrument taken away named as such); a good write the changes it dropped.
QString frmMain::writeOutcomeText(bool ok)
{
    if (ok)
        return m_link->WriteNotes().join(u'\n');
    const QString command = m_upload ? m_upload->windowTitle() : LoadMessage(Msg::Update);
    QString text = m_link->WriteFailure();
    if (m_link->WriteStopped() && text.isEmpty())
        return LoadMessage(Msg::WriteStopped, {command, groupListText(m_link->WrittenGroups()),
                                               groupListText(m_link->UnwrittenGroups())});
    if (const QString gone = takenAwayCause(command); !gone.isEmpty())
        text = text.isEmpty() ? gone : gone + u'\n' + text;
    if (!m_link->WrittenGroups().isEmpty())
        text += u'\n' + LoadMessage(Msg::WrittenBeforeFailure, {groupListText(m_link->WrittenGroups())});
    return text;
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
    if (!ok && m_link->WriteStopped() && m_link->WriteFailure().isEmpty())
        MessageBoxes::show({LoadMessage(Msg::UploadTitle), why, MessageBoxes::Icon::Warning}, this);
    else if (ok && why.isEmpty())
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
    const QString now = QLocale().toString(QDateTime::currentDateTime(), QLocale::LongFormat);
    if (!calibrationDriven() &&
        !MessageBoxes::askYesNo(LoadMessage(Msg::SetClockAsk, {now}), commandName(1), this))
        return;
    runUploadStep(commandName(1), [this] {
        const bool ok = m_link->SetDateTime(QDateTime::currentDateTime());
        if (ok)
            m_instrument.setSysDateOffset(OleDate(0.0));
        return ok;
    });
}

void frmMain::commandWriteCheckData()
{
    if (!calibrationDriven() &&
        !MessageBoxes::askYesNo(LoadMessage(Msg::WriteCheckDataAsk), commandName(6), this))
        return;
    runUploadStep(commandName(6), [this] { return m_link->SetCheckData(); });
}

// The frame of "DateTime" and "Write Check Data": progress window with Cancel, log lines, outcome.
void frmMain::runUploadStep(const QString &command, const std::function<bool()> &step)
{
    const bool quiet = calibrationDriven();
    if (!quiet)
        showProgress(command, LoadMessage(Msg::NowUploading), true);
    beginOperation();
    m_link->AddLog(LoadMessage(Msg::InstrumentUploadStartSequenceDate, {nowText()}));
    AddInfo(LoadMessage(Msg::InstrumentInformationUpload), LogColor::Progress);
    setCursor(Qt::WaitCursor);
    const bool ok = step();
    unsetCursor();
    AddInfo(LoadMessage(ok ? Msg::UploadCompleteLog : Msg::UploadFailedLog),
            ok ? LogColor::Progress : LogColor::Failure);
    endOperation();
    if (quiet)
        return;
    closeProgress();
    if (ok)
        MessageBoxes::information(LoadMessage(Msg::UploadCompleteBox), command, this);
    else
        reportActionFailure(command);
}

// "Default Set": the instrument restores its own defaults, so the settings the window holds are no
// longer the instrument's; they are read back once the instrument confirmed the reset.
void frmMain::commandDefaultSet()
{
    if (!MessageBoxes::askYesNo(LoadMessage(Msg::DEFAULTReady), LoadMessage(Msg::DEFAULT), this))
        return;
    bool reset = false;
    runMaintenance(commandName(3), QStringLiteral("Restoring the instrument's defaults"),
                   {Msg::StartDEFAULT, Msg::DEFAULTComplete, Msg::DEFAULTFail}, [this, &reset] {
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
    showProgress(LoadMessage(Msg::Download), {}, true);
    const bool read = ReadInstrument();
    closeProgress();
    if (read) {
        applyPanelEnableRule();
    } else {
        m_instrument.ClearDatas();
        m_instrument.setCommFlags(0);
        m_instrument.setImportFlag(0);
        m_fileImported = false;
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
    runMaintenance(commandName(4), QStringLiteral("Clearing the power log"),
                   {Msg::StartClearPowerArea, Msg::ClearPowerAreaComplete, Msg::ClearPowerAreaFail},
                   [this] { return m_link->PowerDataClear(); });
}

void frmMain::commandClearLogData()
{
    if (!MessageBoxes::askYesNo(LoadMessage(Msg::DataClearReady), LoadMessage(Msg::LoggerDataClear), this))
        return;
    runMaintenance(commandName(5), QStringLiteral("Clearing the data log"),
                   {Msg::StartDataRemoval, Msg::DataRemovalComplete, Msg::DataRemovalFailed},
                   [this] { return m_link->BodyDataClear(); });
}

// One maintenance operation in its progress window (with Cancel), with its start, success and
// failure texts; without a connected instrument nothing is sent and the log says so.
void frmMain::runMaintenance(const QString &command, const QString &activity, const MaintenanceTexts &texts,
                             const std::function<bool()> &operation)
{
    beginOperation();
    if (m_link->Connected()) {
        showProgress(command, activity, true);
        AddInfo(LoadMessage(texts.start), LogColor::Progress);
        const bool ok = operation();
        closeProgress();
        AddInfo(LoadMessage(ok ? texts.done : texts.failed), ok ? LogColor::Progress : LogColor::Failure);
        if (!ok)
            reportActionFailure(command);
    } else {
        AddInfo(LoadMessage(Msg::NoResponseMaintenance), LogColor::Failure);
        m_link->AddLog(LoadMessage(Msg::DataRemoveFailedNoResponse));
    }
    endOperation();
}
