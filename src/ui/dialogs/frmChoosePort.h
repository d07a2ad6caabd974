#pragma once

#include "app/UsbSerialFinder.h"

#include <QDialog>
#include <QList>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;

// "Choose port": where the instrument is to be looked for. The detected USB IrDA converters come
// first, then every other serial device; HOST:PORT typed in the field is a converter on the network.
// OK takes only a well-formed choice; what the field holds is said under it.
//
// Controls: lstPorts, txtPort, lblProblem, and the dialog's OK and Cancel buttons.
class frmChoosePort : public QDialog
{
    Q_OBJECT

public:
    enum class Kind { None, Serial, Socket };

    // `ports` as UsbSerialFinder::availablePorts() gives them; `current` is shown in the field.
    frmChoosePort(const QList<UsbSerialFinder::Port> &ports, const QString &current,
                  QWidget *parent = nullptr);

    // The port the field holds, without the converter mark.
    QString chosen() const;
    Kind kind() const { return kindOf(chosen()); }

    // The one rule for what a port text is: HOST:PORT (a port number 1..65535, no path separator)
    // is a socket, anything else not empty a serial device. None for empty or a bad port number.
    static Kind kindOf(const QString &text);
    // A USB IrDA converter by its ids.
    static bool isConverter(const UsbSerialFinder::Port &port);

private:
    void onTextChanged();

    QListWidget *m_lstPorts;
    QLineEdit *m_txtPort;
    QLabel *m_lblProblem;
    QDialogButtonBox *m_buttons;
};
