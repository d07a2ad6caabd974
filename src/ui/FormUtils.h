#pragma once

#include <QColor>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class QTableWidget;
class QWidget;

// Small helpers the windows share.

// The look of a value edited in a window and not yet written to the instrument, grid cell or field
// alike: this background, and UnwrittenToolTip() as its tool tip.
inline const QColor UnwrittenBackground{255, 236, 160}; // light amber
QString UnwrittenToolTip();

// Enables or disables a text box or combo box and gives it the matching look from the system
// palette: on, the Base background with Text (UnwrittenBackground while marked unwritten); off, the
// Button background with the disabled Text colour (the look of a grey, read-only field).
void EnableLook(QWidget *control, bool on);
// Marks a text box or combo box as holding a value not yet written (background and tool tip), or
// takes the mark away; its enabled state and look stay as EnableLook gave them.
void SetUnwrittenLook(QWidget *control, bool unwritten);

// The first top-level window whose objectName equals `name` exactly, or nullptr.
QWidget *FindForm(const QString &name);

// Size of the window's client area in twips (1/1440 inch) at the screen's logical resolution, as
// 32-bit integers: 1440 / logical DPI twips per pixel in each direction.
QSize ClientSizeTwips(const QWidget *window);

// Code of the classic Windows versions: platform 1 (Windows 9x) 4.0 1, 4.10 2, 4.90 4; platform 2
// (NT) 4.0 3; 5.0 5; 5.1 6; anything else 0.
qint16 OsVersionCode(int platformId, int major, int minor);
// The code of the running system: 0 on Linux and on every Windows that Qt 6 supports.
qint16 OsVersionCode();

// Writes values[j] into column startColumn + j of `row` for as long as the column exists, then,
// when clearRest is set, empties the columns after the last value. Existing items keep their
// colours and flags; only their text changes. A row outside the grid is left alone.
void FillGridRow(QTableWidget *grid, int row, int startColumn, bool clearRest, const QStringList &values);

// Gives every push button under `root` without one an underlined shortcut letter ("&Update"): the
// first letter of a word not taken yet, else any free letter, else (every letter of its caption
// taken) its first letter. Letters in `taken` and those of buttons that already carry one are left
// to them.
void AssignMnemonics(QWidget *root, QString taken = {});
