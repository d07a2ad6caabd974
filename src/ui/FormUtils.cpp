/*
 * Helpers shared by the forms. EnableLook and SetUnwrittenLook colour a control through its
 * palette, keyed on an "unwritten" dynamic property that SetUnwrittenLook sets and EnableLook
 * reads; the rest find a top-level window by object name, measure a client area in twips, map a
 * platform and version triple to a small code, fill a table row and add keyboard mnemonics to push
 * buttons.
 */
#include "ui/FormUtils.h"

#include "app/Messages.h"

#include <QApplication>
#include <QOperatingSystemVersion>
#include <QPalette>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

namespace {

constexpr const char *UnwrittenProperty = "unwritten";

} // namespace

QString UnwrittenToolTip()
{
    return LoadMessage(Msg::NotYetWritten);
}

void EnableLook(QWidget *control, bool on)
{
    if (!control)
        return;
    control->setEnabled(on);
    const QPalette system = QApplication::palette();
    const bool unwritten = control->property(UnwrittenProperty).toBool();
    // Disabled controls take the Button colour, enabled unwritten ones UnwrittenBackground, other
    // enabled ones the Base colour.
    const QColor back = !on         ? system.color(QPalette::Active, QPalette::Button)
                        : unwritten ? UnwrittenBackground
                                    : system.color(QPalette::Active, QPalette::Base);
    const QColor fore = on ? system.color(QPalette::Active, QPalette::Text)
                           : system.color(QPalette::Disabled, QPalette::Text);
    // Set for every colour group: a disabled widget paints with the Disabled group.
    QPalette p = control->palette();
    p.setColor(QPalette::Base, back);
    p.setColor(QPalette::Text, fore);
    control->setPalette(p);
}

void SetUnwrittenLook(QWidget *control, bool unwritten)
{
    // Already in that state: tooltip and palette stay as they are.
    if (!control || control->property(UnwrittenProperty).toBool() == unwritten)
        return;
    control->setProperty(UnwrittenProperty, unwritten);
    control->setToolTip(unwritten ? UnwrittenToolTip() : QString());
    // Disabled by its window or panel only, it is still on in its own right.
    EnableLook(control, !control->testAttribute(Qt::WA_ForceDisabled));
}

QWidget *FindForm(const QString &name)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        // The first top-level widget whose object name matches is returned.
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
    // 1440 twips per inch: at 96 dpi one pixel is 15 twips, so an 800 x 600 client area gives
    // 12000 x 9000.
    const double twipsX = 1440.0 / window->logicalDpiX();
    const double twipsY = 1440.0 / window->logicalDpiY();
    return {qRound(px.width() * twipsX), qRound(px.height() * twipsY)};
}

qint16 OsVersionCode(int platformId, int major, int minor)
{
    // The code depends on the whole triple; any combination not matched here gives 0.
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
    // An existing cell is overwritten; a missing cell gets an item only for non-empty text, so
    // clearing never creates empty items.
    auto setText = [&](int column, const QString &text) {
        if (QTableWidgetItem *item = grid->item(row, column))
            item->setText(text);
        else if (!text.isEmpty())
            grid->setItem(row, column, new QTableWidgetItem(text));
    };
    int column = startColumn;
    // Values past the last column are dropped. Example: 5 columns, start 1, two values fill
    // columns 1 and 2; with clearRest columns 3 and 4 are blanked.
    for (qsizetype j = 0; j < values.size() && column < grid->columnCount(); ++j, ++column)
        setText(column, values.at(j));
    if (!clearRest)
        return;
    for (; column < grid->columnCount(); ++column)
        setText(column, QString());
}

namespace {

// The letter after a single "&", or a null character.
QChar mnemonicOf(const QString &text)
{
    // A doubled "&" is a literal ampersand and is stepped over, and a trailing "&" has no letter:
    // "Save && &Exit" gives 'E'.
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) != u'&')
            continue;
        if (text.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return text.at(i + 1).toUpper();
    }
    return {};
}

// Where in `text` the free letter stands: word starts first, then any letter; -1 when none.
qsizetype freeLetter(const QString &text, const QString &taken)
{
    // Pass 0 tries only letters that start a word, pass 1 any ASCII letter. Example: "Load file"
    // with "L" taken skips the L, finds the word start f and returns 5.
    for (int pass = 0; pass < 2; ++pass) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const bool wordStart = i == 0 || !text.at(i - 1).isLetterOrNumber();
            if (c.isLetter() && c.unicode() < 0x80 && (pass == 1 || wordStart) &&
                !taken.contains(c.toUpper()))
                return i;
        }
    }
    return -1;
}

} // namespace

void AssignMnemonics(QWidget *root, QString taken)
{
    // Every existing mnemonic is reserved first, so a letter given below never clashes with one
    // set by hand.
    const QList<QPushButton *> buttons = root->findChildren<QPushButton *>();
    for (const QPushButton *b : buttons)
        if (const QChar c = mnemonicOf(b->text()); !c.isNull())
            taken += c;
    for (QPushButton *b : buttons) {
        const QString text = b->text();
        if (text.isEmpty() || !mnemonicOf(text).isNull())
            continue;
        qsizetype at = freeLetter(text, taken);
        // Every letter taken: a shared one still works (Alt then moves between its buttons).
        if (at < 0)
            at = freeLetter(text, QString());
        if (at < 0)
            continue;
        taken += text.at(at).toUpper();
        // The ampersand goes in front of the chosen letter: "Load &file".
        b->setText(text.left(at) + u'&' + text.mid(at));
    }
}
