// frmMain: "Factory Setting" opens the full settings dialog on the shared settings model.

#include "ui/main/frmMain.h"

#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "ui/dialogs/frmFsDialog.h"

#include <QPushButton>

void frmMain::connectFactorySetting()
{
    connect(m_cmdFactorySetting, &QPushButton::clicked, this, &frmMain::cmdFactorySetting_Click);
}

// The dialog's OK puts the changed groups into the model with their flags raised, so the next
// "Update" writes them; its compensation cells talk to the instrument through this window's link.
void frmMain::cmdFactorySetting_Click()
{
    frmFsDialog::Link link;
    link.connected = [this] { return m_link->Connected(); };
    link.sendCompensation = [this](const QString &command) {
        beginOperation();
        const bool ok = m_link->sendCompensation(command);
        endOperation();
        return ok;
    };
    link.failureText = [this] { return m_link->CompensationFailureText(); };
    link.cancel = [this] { m_link->setCancel(true); };
    link.modelName = [] { return InstrumentModel; };
    link.log = [this](const QString &line) { AddInfo(line, QColor(255, 0, 0)); };
    {
        frmFsDialog dialog(link, this);
        dialog.setInstrument(&m_instrument);
        if (dialog.exec() == QDialog::Accepted)
            m_editsPending = true;
    }
    RefreshDisplay();
}
