/*
 * Lets the user pick or type the port that reaches the instrument. The constructor lists detected
 * USB IrDA converters first, each with a text mark, then the other ports. Picking a list entry
 * copies its text, with the mark stripped, into the field. Every change of the field runs
 * onTextChanged, which classifies the text with kindOf, enables OK only for a Serial or Socket
 * kind, and says under the field what the text is. Activating an entry accepts at once when its
 * text is valid.
 */
#include "ui/dialogs/frmChoosePort.h"

#include "app/Messages.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The mark is appended to a converter's entry in the list, and withoutMark strips it again
// wherever the text is read back.
const QString ConverterMark = QStringLiteral("  (USB IrDA converter)");

// The trimmed mark is compared, so leading spaces don't matter. "COM3  (USB IrDA converter)" ends
// with "(USB IrDA converter)", which is chopped, and trimming the rest gives "COM3".
QString withoutMark(QString text)
{
    text = text.trimmed();
    if (text.endsWith(ConverterMark.trimmed()))
        text.chop(ConverterMark.trimmed().size());
    return text.trimmed();
}

} // namespace

frmChoosePort::frmChoosePort(const QList<UsbSerialFinder::Port> &ports, const QString &current,
                             QWidget *parent)
    : QDialog(parent)
    , m_lstPorts(new QListWidget(this))
    , m_txtPort(new QLineEdit(this))
    , m_lblProblem(new QLabel(this))
    , m_buttons(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setWindowTitle(QStringLiteral("Choose port \u2013 %1").arg(AppTitle()));
    m_lstPorts->setObjectName(QStringLiteral("lstPorts"));
    m_txtPort->setObjectName(QStringLiteral("txtPort"));
    m_lblProblem->setObjectName(QStringLiteral("lblProblem"));

    QStringList converters, others;
    // isConverter is asked twice: once to choose the list and once to decide on the mark.
    for (const UsbSerialFinder::Port &port : ports)
        (isConverter(port) ? converters : others)
            << port.systemLocation + (isConverter(port) ? ConverterMark : QString());
    m_lstPorts->addItems(converters + others);

    auto *label = new QLabel(QStringLiteral("&Port of the instrument: a serial device, or HOST:PORT for a "
                                            "converter on the network:"),
                             this);
    label->setWordWrap(true);
    label->setBuddy(m_txtPort);
    m_txtPort->setText(current);
    m_lblProblem->setWordWrap(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_lstPorts);
    layout->addWidget(label);
    layout->addWidget(m_txtPort);
    layout->addWidget(m_lblProblem);
    layout->addWidget(m_buttons);

    connect(m_lstPorts, &QListWidget::currentTextChanged, this,
            [this](const QString &text) { m_txtPort->setText(withoutMark(text)); });
    connect(m_lstPorts, &QListWidget::itemActivated, this, [this] {
        if (kind() != Kind::None)
            accept();
    });
    connect(m_txtPort, &QLineEdit::textChanged, this, &frmChoosePort::onTextChanged);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // With no current port, the first entry is made current. Its currentTextChanged then fills the
    // field, with a converter when one was found.
    if (current.isEmpty() && m_lstPorts->count() > 0)
        m_lstPorts->setCurrentRow(0);
    // The field's text was set before the connections, so no signal ran for it; this brings the OK
    // button and the message up to date.
    onTextChanged();
    m_txtPort->setFocus();
}

QString frmChoosePort::chosen() const
{
    return withoutMark(m_txtPort->text());
}

frmChoosePort::Kind frmChoosePort::kindOf(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Kind::None;
    // Traced examples: "COM7" has no colon and is Serial; "/dev/ttyUSB0" has a slash and is
    // Serial; "box:4001" is a Socket; "box:0", "box:70000" and "box:abc" give None.
    const qsizetype colon = t.lastIndexOf(u':');
    // "COM7:" and paths are devices; a colon after a host name is a socket.
    if (colon <= 0 || t.contains(u'/') || t.contains(u'\\'))
        return Kind::Serial;
    bool number = false;
    const uint port = t.mid(colon + 1).toUInt(&number);
    return number && port >= 1 && port <= 65535 ? Kind::Socket : Kind::None;
}

bool frmChoosePort::isConverter(const UsbSerialFinder::Port &port)
{
    // A port reported without USB ids (hasIds false) is never a converter.
    return port.hasIds && port.vendorId == UsbSerialFinder::VendorId &&
           port.productId == UsbSerialFinder::ProductId;
}

void frmChoosePort::onTextChanged()
{
    const QString text = chosen();
    const Kind k = kindOf(text);
    // OK is enabled only for Serial or Socket.
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(k != Kind::None);
    if (text.isEmpty())
        m_lblProblem->setText(QStringLiteral("Choose a port from the list or type one."));
    else if (k == Kind::None)
        m_lblProblem->setText(
            QStringLiteral("\"%1\" is not HOST:PORT: the port is a number from 1 to 65535.").arg(text));
    else if (k == Kind::Socket)
        m_lblProblem->setText(QStringLiteral("A converter on the network at %1.").arg(text));
    else
        m_lblProblem->setText(QStringLiteral("The serial device %1.").arg(text));
}
