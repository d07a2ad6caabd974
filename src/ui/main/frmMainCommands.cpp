// frmMain: the alarm panel and the quick commands (pump, station, interval, identifiers, suffix).
#include "ui/main/frmMain.h"

#include "app/AppConfig.h"
#include "app/NumberText.h"
#include "app/TqError.h"
#include "link/uclKdif.h"
#include "ui/main/MainWindowRules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

void frmMain::cmdON_Click()
{
    switchAlarm(QStringLiteral("1"));
}

void frmMain::cmdOFF_Click()
{
    switchAlarm(QStringLiteral("0"));
}

// The state shows through the link's events (InterMessage "ON"/"OFF"); a switch the instrument did
// not confirm is reported, and the state box then shows what the instrument holds.
void frmMain::switchAlarm(const QString &value)
{
    beginOperation();
    const QString before = m_txtONOFF->text().trimmed();
    const bool done = runAlarmSwitch(value);
    recordAlarmSwitch(before, value == QLatin1String("1") ? QStringLiteral("ON") : QStringLiteral("OFF"),
                      done);
    endOperation();
    updateLinkState();
}

void frmMain::Check1_Click()
{
    // The box shows what the instrument was told: a code that did not go through puts it back.
    if (!sendPump())
        m_Check1->setChecked(!m_Check1->isChecked());
}

void frmMain::Option1_Click()
{
    // Choosing a level with the pump off sends nothing; checking the box later sends it.
    if (m_Check1->isChecked() && !sendPump())
        m_Option1[m_Option1[0]->isChecked() ? 1 : 0]->setChecked(true);
}

bool frmMain::sendPump()
{
    beginOperation();
    const bool done = m_link->SetPump(PumpCode(m_Check1->isChecked(), m_Option1[1]->isChecked()));
    if (!done)
        AddInfo(QStringLiteral("Pump not set: %1.").arg(m_link->LastFailureText()), LogColor::Failure);
    endOperation();
    return done;
}

void frmMain::cmbStation_Click(int index)
{
    if (index < 0)
        return;
    fieldEdited(QStringLiteral("StationID"), m_instrument.StationList(index) != m_instrument.StationID());
    m_instrument.setStationID(m_instrument.StationList(index));
    // The field shows the station chosen, so leaving it later stores the same name again.
    m_txtOption[1]->setText(m_instrument.StationID());
}

void frmMain::cmbInterval_Click(int index)
{
    if (index < 0)
        return;
    try {
        const qint16 interval = ToInt16(ToNumber(m_cmbInterval->itemText(index)));
        fieldEdited(QStringLiteral("Intervals"), interval != m_instrument.Intervals());
        m_instrument.setIntervals(interval);
    } catch (const TqError &) {
        // The list holds fixed numbers; nothing else can be chosen.
    }
}

// A key typed into an identifier field: refused (with a beep) when the field's text would break
// the length limit or hold a character outside letters, digits, blank, "*" and "-"; lower-case
// letters arrive in upper case. Returns true when the key was handled here.
bool frmMain::txtOption_KeyPress(int index, QKeyEvent *key)
{
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false; // shortcuts; a pasted text is checked when the field is left
    const QString typed = key->text();
    if (typed.size() != 1)
        return false;
    const char16_t c = typed.at(0).unicode();
    if (c < u' ' || c == 127)
        return false; // Backspace, Enter, Tab, Delete keep their meaning

    QLineEdit *field = m_txtOption[std::size_t(index)];
    const QString text = field->text();
    const int selStart = field->hasSelectedText() ? field->selectionStart() : field->cursorPosition();
    const int selLength = int(field->selectedText().size());
    const QString result = text.left(selStart) + QChar(c) + text.mid(selStart + selLength);
    if (!IdentifierTextAllowed(result, index)) {
        QApplication::beep();
        return true;
    }
    if (c >= u'a' && c <= u'z') {
        field->insert(QString(QChar(c - u'a' + u'A')));
        return true;
    }
    return false;
}

// Leaving an identifier field: a valid text goes into the model as it stands; an invalid one (a
// paste) is replaced by the model's value.
void frmMain::txtOption_Validate(int index)
{
    QLineEdit *field = m_txtOption[std::size_t(index)];
    const QString text = field->text();
    if (!IdentifierTextAllowed(text, index)) {
        switch (index) {
        case 0: field->setText(m_instrument.SerialNo()); break;
        case 1: field->setText(m_instrument.StationID()); break;
        default: field->setText(m_instrument.UserID()); break;
        }
        return;
    }
    switch (index) {
    case 0:
        fieldEdited(QStringLiteral("SerialNo"), text != m_instrument.SerialNo());
        m_instrument.setSerialNo(text);
        break;
    case 1:
        fieldEdited(QStringLiteral("StationID"), text != m_instrument.StationID());
        m_instrument.setStationID(text);
        break;
    default:
        fieldEdited(QStringLiteral("UserID"), text != m_instrument.UserID());
        m_instrument.setUserID(text);
        break;
    }
}

// Checked only when a record file is named with it ("Get & Save").
void frmMain::txtSuffix_Validate()
{
    Config.FactoryRecordSuffix = m_txtSuffix->text();
}

bool frmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_canvas && event->type() == QEvent::Resize)
        fitBody();
    for (int i = 0; i < 3; ++i) {
        if (watched != m_txtOption[std::size_t(i)])
            continue;
        if (event->type() == QEvent::KeyPress)
            return txtOption_KeyPress(i, static_cast<QKeyEvent *>(event));
        if (event->type() == QEvent::FocusOut)
            txtOption_Validate(i);
        return false;
    }
    if (watched == m_txtSuffix && event->type() == QEvent::FocusOut)
        txtSuffix_Validate();
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::cmdExit_Click()
{
    close();
}

// An exchange of this window runs: nothing else may start one, and the window may not close under
// it. Nested calls count.
void frmMain::beginOperation()
{
    if (m_operations++ == 0) {
        setCommandPanelsEnabled(false);
        m_cmdExit->setEnabled(false);
    }
    updateAlarmButtons();
}

void frmMain::endOperation()
{
    if (--m_operations == 0) {
        setCommandPanelsEnabled(true);
        m_cmdExit->setEnabled(true);
    }
    updateAlarmButtons();
}

void frmMain::setCommandPanelsEnabled(bool on)
{
    for (QGroupBox *panel : m_fraInCommand)
        panel->setEnabled(on);
}
