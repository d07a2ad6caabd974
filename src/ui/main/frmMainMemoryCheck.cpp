// frmMain: the factory memory check ("Compare Data").
#include "ui/main/frmMain.h"

#include "app/AppGlobals.h"
#include "app/InputFile.h"
#include "app/Messages.h"
#include "link/uclKdif.h"
#include "ui/MessageBoxes.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/frmUpload.h"

#include <QDir>
#include <QFile>

namespace {

constexpr qint64 ImageBytes = qint64(512) * 1024; // 512 blocks of 1024 bytes

// The first ImageBytes of a file; empty when it cannot be read or is shorter.
QByteArray readImage(const QString &path)
{
    QFile file(path);
    // A pipe or a device given this name would block or never end.
    if (!InputFile::notRegular(path).isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(ImageBytes);
    return bytes.size() == ImageBytes ? bytes : QByteArray();
}

} // namespace

// "Compare Data": clears the logs, writes the check data, downloads the memory image and compares
// it with the reference image "TQ5500_5600_5700_Check.DAT" of the start directory. The reference
// is looked at first: without it nothing is erased.
void frmMain::commandCompareData()
{
    const QString referencePath = StartDirectoryFile(QStringLiteral("TQ5500_5600_5700_Check.DAT"));
    const QString shown = QDir::toNativeSeparators(referencePath);
    if (readImage(referencePath).isEmpty()) {
        MessageBoxes::critical(LoadMessage(Msg::ReferenceFileMissing, {shown}), commandName(8), this);
        return;
    }
    if (!MessageBoxes::askYesNo(LoadMessage(Msg::CompareDataAsk, {shown}), LoadMessage(Msg::FlashCheckTitle),
                                this))
        return;
    beginOperation();
    const RunningCommand savedState = CommandState;
    CommandState = RunningCommand::MemoryCheck;
    showProgress(commandName(8), QString(), true);
    if (prepareMemoryImage())
        compareMemoryImage(referencePath);
    closeProgress();
    CommandState = savedState;
    endOperation();
}

// Shows step `n` of the check in its progress window.
void frmMain::showCheckStep(int n, const QString &what)
{
    if (m_upload)
        m_upload->showActivity(QStringLiteral("Step %1 of %2: %3").arg(n).arg(CheckSteps).arg(what));
}

// Steps up to the downloaded image: each failure or cancel stops with its message.
bool frmMain::prepareMemoryImage()
{
    if (!clearLogsForCheck(1))
        return false;
    showCheckStep(3, QStringLiteral("writing the check data"));
    if (!m_link->SetCheckData()) {
        reportActionFailure(commandName(6));
        return false;
    }
    AddInfo(LoadMessage(Msg::WriteDummyDataComplete), LogColor::Progress);
    showCheckStep(4, QStringLiteral("reading the memory"));
    if (!DownloadMemory()) {
        if (m_link->Cancel())
            AddInfo(LoadMessage(Msg::CommandCanceledStarted, {commandName(8)}), LogColor::Failure);
        else
            MessageBoxes::critical(LoadMessage(Msg::DataDownloadFailed), AppTitle(), this);
        return false;
    }
    return clearLogsForCheck(5);
}

// Both logs, as step `step` (and the one after it) of the check.
bool frmMain::clearLogsForCheck(int step)
{
    showCheckStep(step, QStringLiteral("clearing the data log"));
    if (!m_link->BodyDataClear()) {
        reportActionFailure(commandName(5));
        return false;
    }
    AddInfo(LoadMessage(Msg::DataRemovalComplete), LogColor::Progress);
    showCheckStep(step + 1, QStringLiteral("clearing the power log"));
    if (!m_link->PowerDataClear()) {
        reportActionFailure(commandName(4));
        return false;
    }
    AddInfo(LoadMessage(Msg::ClearPowerAreaComplete), LogColor::Progress);
    return true;
}

void frmMain::compareMemoryImage(const QString &referencePath)
{
    const QByteArray reference = readImage(referencePath);
    const QByteArray image = readImage(m_modelDataPath);
    for (const auto &[bytes, path] :
         {std::pair{reference, referencePath}, std::pair{image, m_modelDataPath}}) {
        if (bytes.isEmpty())
            AddInfo(LoadMessage(Msg::FlashCheckNotReadable, {path}), LogColor::Failure);
    }
    const bool same = !reference.isEmpty() && reference == image;
    AddInfo(LoadMessage(Msg::FlashCheckResult, {same ? QStringLiteral("OK") : QStringLiteral("NG")}),
            same ? LogColor::Progress : LogColor::Failure);
}
