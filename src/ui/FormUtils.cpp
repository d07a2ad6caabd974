#include "ui/FormUtils.h"

#include <QApplication>
#include <QOperatingSystemVersion>
#include <QPalette>
#include <QTableWidget>
#include <QWidget>

void EnableLook(QWidget *control, bool on)
{
    if (!control)
        return;
    control->setEnabled(on);
    const QPalette system = QApplication::palette();
    const QColor back = on ? system.color(QPalette::Active, QPalette::Base)
                           : system.color(QPalette::Active, QPalette::Button);
    const QColor fore = on ? system.color(QPalette::Active, QPalette::Text)
                           : system.color(QPalette::Disabled, QPalette::Text);
    // Set for every colour group: a disabled widget paints with the Disabled group.
    QPalette p = control->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Text, fore);
    control->setPalette(p);
}

QWidget *FindForm(const QString &name)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->objectName() == name)
            return w;
    }
    return nullptr;
}

QSize ClientSizeTwips(const QWidget *window)
{
    if (!window)
        return {};
    const QSize px = window->rect().size();
    const double twipsX = 1440.0 / window->logicalDpiX();
    const double twipsY = 1440.0 / window->logicalDpiY();
    return {qRound(px.width() * twipsX), qRound(px.height() * twipsY)};
}

qint16 OsVersionCode(int platformId, int major, int minor)
{
    if (platformId == 1 && major == 4) {
        switch (minor) {
        case 0: return 1;
        case 10: return 2;
        case 90: return 4;
        default: return 0;
        }
    }
    if (platformId == 2 && major == 4 && minor == 0)
        return 3;
    if (platformId == 2 && major == 5 && minor == 0)
        return 5;
    if (platformId == 2 && major == 5 && minor == 1)
        return 6;
    return 0;
}

qint16 OsVersionCode()
{
    const auto os = QOperatingSystemVersion::current();
    if (os.type() != QOperatingSystemVersion::Windows)
        return 0;
    return OsVersionCode(2, os.majorVersion(), os.minorVersion()); // every Windows Qt runs on is NT
}

void FillGridRow(QTableWidget *grid, int row, int startColumn, bool clearRest, const QStringList &values)
{
    if (!grid || row < 0 || row >= grid->rowCount() || startColumn < 0)
        return;
    auto setText = [&](int column, const QString &text) {
        if (QTableWidgetItem *item = grid->item(row, column))
            item->setText(text);
        else if (!text.isEmpty())
            grid->setItem(row, column, new QTableWidgetItem(text));
    };
    int column = startColumn;
    for (qsizetype j = 0; j < values.size() && column < grid->columnCount(); ++j, ++column)
        setText(column, values.at(j));
    if (!clearRest)
        return;
    for (; column < grid->columnCount(); ++column)
        setText(column, QString());
}
