// frmMain: the presence watch (what lies on the converter, on every transport) and the way to
// batch mode (Ctrl+B).
#include "ui/main/frmMain.h"

#include "app/AppGlobals.h"
#include "link/PresenceWatch.h"
#include "link/uclKdif.h"
#include "ui/dialogs/frmBatch.h"
#include "ui/main/MainWindowRules.h"

#include <QKeySequence>
#include <QShortcut>

void frmMain::startPresenceWatch()
{
    m_watch = new PresenceWatch(*m_link, this);
    connect(m_watch, &PresenceWatch::arrived, this, [this](const QString &serial) {
        AddInfo(QStringLiteral("Instrument %1 on the converter.")
                    .arg(serial.isEmpty() ? QStringLiteral("(no serial number)") : serial),
                LogColor::Connection);
        updateLinkState();
    });
    // The link went down with it (LinkLost): the window already shows nothing of it.
    connect(m_watch, &PresenceWatch::left, this, [this](const QString &serial) {
        AddInfo(QStringLiteral("Instrument %1 taken away.").arg(serial), LogColor::Connection);
        updateLinkState();
    });
    m_watch->start();

    auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
    connect(shortcut, &QShortcut::activated, this, &frmMain::openBatch);
    // Another port (or a converter on the network) at any time, without a restart.
    auto *portKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this);
    connect(portKey, &QShortcut::activated, this, &frmMain::choosePort);
}

void frmMain::openBatch()
{
    if (m_operations > 0 || !m_watch)
        return;
    if (!m_batch)
        m_batch = new frmBatch(*m_link, *m_watch, StartDirectoryFile(QStringLiteral("Batch")), this);
    m_batch->open();
}

frmBatch *frmMain::batchWindow() const
{
    return m_batch;
}
