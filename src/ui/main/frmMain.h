#pragma once

#include <QMainWindow>

class QLabel;

// The program's working window. For now it only shows its title and a line of text; the panels,
// the link and the message log come in later.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMain(QWidget *parent = nullptr);

private:
    QLabel *m_lblMessage;
};
