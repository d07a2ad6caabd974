#include "ui/main/frmMain.h"

#include "app/Messages.h"
#include "ui/FontPropagation.h"

#include <QLabel>

frmMain::frmMain(QWidget *parent) : QMainWindow(parent), m_lblMessage(new QLabel(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(AppTitle());
    m_lblMessage->setObjectName(QStringLiteral("lblMessage"));
    m_lblMessage->setText(AppTitle());
    m_lblMessage->setAlignment(Qt::AlignCenter);
    setCentralWidget(m_lblMessage);
    PropagateAppFont(this);
    resize(400, 240);
}
