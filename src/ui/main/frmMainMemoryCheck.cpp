// frmMain: the factory memory check ("Compare Data").
#include "ui/main/frmMain.h"

#include "app/AppGlobals.h"
#include "app/InputFile.h"
#include "app/Messages.h"
#include "link/uclKdif.h"
#include "ui/MessageBoxes.h"
#include "ui/main/MainWindowRules.h"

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
// it with the reference image "TQ5500_5600_5700_Check.DAT" of the start directory.
void frmMain::commandCompareData()
{
    if (!MessageBoxes::askYesNo(LoadMessage(Msg::FlashCheckAsk), LoadMessage(Msg::FlashCheckTitle), this))
        return;
    beginOperation();
    const RunningCommand savedState = CommandState;
    CommandState = RunningCommand::MemoryCheck;
    showProgress(LoadMessage(Msg::UploadCaption), QString());
    if (prepareMemoryImage())
        compareMemoryImage();
    closeProgress();
    CommandState = savedState;
    endOperation();
}

// Steps up to the downloaded image: each failure stops with its message.
bool frmMain::prepareMemoryImage()
{
    if (!clearLogsForCheck())
        return false;
    if (!m_link->SetCheckData()) {
        MessageBoxes::critical(QStringLiteral("Write check data failed"), AppTitle(), this);
        return false;
    }
    AddInfo(LoadMessage(Msg::WriteDummyDataComplete), LogColor::Progress);
    if (!DownloadMemory()) {
        MessageBoxes::critical(LoadMessage(Msg::DataDownloadFailed), AppTitle(), this);
        return false;
    }
    return clearLogsForCheck();
}

bool frmMain::clearLogsForCheck()
{
    if (!m_link->BodyDataClear()) {
        MessageBoxes::critical(QStringLiteral("Clear log data failed"), AppTitle(), this);
        return false;
    }
    AddInfo(LoadMessage(Msg::DataRemovalComplete), LogColor::Progress);
    if (!m_link->PowerDataClear()) {
        MessageBoxes::critical(QStringLiteral("Clear power log failed"), AppTitle(), this);
        return false;
    }
    AddInfo(LoadMessage(Msg::ClearPowerAreaComplete), LogColor::Progress);
    return true;
}

void frmMain::compareMemoryImage()
{
    const QString referencePath = StartDirectoryFile(QStringLiteral("TQ5500_5600_5700_Check.DAT"));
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
    recordMemoryCheck(same, same ? QStringLiteral("the image matches the check data")
                                 : QStringLiteral("the image differs from the check data, or was not read"));
}
