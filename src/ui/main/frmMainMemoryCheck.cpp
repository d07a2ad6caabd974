// frmMain: the factory memory check ("Compare Data") and the memory download it uses.
#include "ui/main/frmMain.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "link/uclKdif.h"
#include "ui/MessageBoxes.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/frmUpload.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>

namespace {

constexpr qint64 ImageBytes = qint64(512) * 1024; // 512 blocks of 1024 bytes

QString nowText()
{
    return GeneralDateText(QDateTime::currentDateTime());
}

// The first ImageBytes of a file; empty when it cannot be read or is shorter.
QByteArray readImage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(ImageBytes);
    return bytes.size() == ImageBytes ? bytes : QByteArray();
}

} // namespace

// "Compare Data": clears the logs, writes the check data, downloads the memory image and compares
// it with the reference image "TQ5500_5600_5700_Check.DAT" of the start directory.
void frmMain::commandCompareData()
{
    if (!MessageBoxes::askYesNo(LoadMessage(5386), LoadMessage(5387), this))
        return;
    beginOperation();
    const qint32 savedState = CommandState;
    CommandState = 6;
    showProgress(LoadMessage(6057), QString());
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
    AddInfo(LoadMessage(5473), LogColor::Progress);
    if (m_upload)
        m_upload->setWindowTitle(LoadMessage(6056));
    const bool downloaded = memoryDownload();
    if (m_upload)
        m_upload->setWindowTitle(LoadMessage(6057));
    if (!downloaded) {
        MessageBoxes::critical(LoadMessage(5469), AppTitle(), this);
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
    AddInfo(LoadMessage(5434), LogColor::Progress);
    if (!m_link->PowerDataClear()) {
        MessageBoxes::critical(QStringLiteral("Clear power log failed"), AppTitle(), this);
        return false;
    }
    AddInfo(LoadMessage(5471), LogColor::Progress);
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
            AddInfo(LoadMessage(20104, {path}), LogColor::Failure);
    }
    const bool same = !reference.isEmpty() && reference == image;
    AddInfo(LoadMessage(5388, {same ? QStringLiteral("OK") : QStringLiteral("NG")}),
            same ? LogColor::Progress : LogColor::Failure);
}

// Copies the instrument's memory image into ModelDataPath; a block time-out earns one more try.
bool frmMain::memoryDownload()
{
    setCursor(Qt::WaitCursor);
    if (!m_link->Connected()) {
        AddInfo(LoadMessage(5422), LogColor::Failure);
        m_link->AddLog(LoadMessage(5528, {nowText()}));
        unsetCursor();
        return false;
    }
    AddInfo(LoadMessage(5465), LogColor::Progress);
    m_link->AddLog(LoadMessage(5523, {nowText()}));
    const qint32 savedState = CommandState;
    CommandState = 1;
    bool result = false;
    bool retried = false;
    for (;;) {
        if (!m_link->GetRomNo(&m_instrument)) {
            AddInfo(LoadMessage(5469), LogColor::Failure);
            break;
        }
        result = m_link->GetBinDump(m_modelDataPath, 0, 1023);
        if (result || (!m_link->BinaryRetry() && m_link->Cancel()))
            break;
        if (!m_link->BinaryRetry() || retried) {
            AddInfo(LoadMessage(5469), LogColor::Failure);
            break;
        }
        retried = true;
        if (m_upload)
            m_upload->lblUpload()->setText(QStringLiteral("One more time !"));
    }
    CommandState = savedState;
    unsetCursor();
    return result;
}
