/*
 * Drives TqGrid the way forms use it, inside a window holding the grid and a second line edit that
 * gives focus somewhere to go. Each test starts from a 4 × 3 grid whose row 0 is fixed and whose
 * cell (1,1) holds "old". Tests connect to the grid's edit signals (beforeEdit, keyPressEdit,
 * changeEdit, validateEdit, afterEdit), some of which pass a cancel flag or a key code by
 * reference for the handler to change. The editor is found as the focused widget once editing
 * starts. Other tests cover check boxes, colours held in the items, fonts and alignment, merging
 * of equal texts, header cells that cannot be entered, click and focus signals, and column widths.
 */
#include "ui/FormUtils.h"
#include "ui/grid/TqGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QtTest>

using Check = TqGrid::CheckState;

// The grid as the forms drive it: edit events and their order, refusals, key filtering, drop-down
// lists, check boxes, colours, merged headers and the header area.
class tst_tqgrid : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> window;
    // Rebuilt by init for every test and owned by window, so it is only valid between init and
    // cleanup.
    TqGrid *grid = nullptr;
    QLineEdit *other = nullptr; // somewhere else for the focus to go
    // Filled by the handlers recordEdits connects; cleared at the end of init.
    QStringList events;

    // Records the edit events as "name row,col[ extra]".
    void recordEdits()
    {
        // The cancel flag is left untouched here, so recording never changes the edit's outcome.
        connect(grid, &TqGrid::beforeEdit, this,
                [this](int r, int c, bool &) { events << QStringLiteral("before %1,%2").arg(r).arg(c); });
        connect(grid, &TqGrid::keyPressEdit, this, [this](int r, int c, int &key) {
            events << QStringLiteral("key %1,%2 %3").arg(r).arg(c).arg(key);
        });
        connect(grid, &TqGrid::changeEdit, this,
                [this] { events << QStringLiteral("change ") + grid->editText(); });
        connect(grid, &TqGrid::validateEdit, this, [this](int r, int c, bool &) {
            events << QStringLiteral("validate %1,%2 %3").arg(r).arg(c).arg(grid->editText());
        });
        connect(grid, &TqGrid::afterEdit, this,
                [this](int r, int c) { events << QStringLiteral("after %1,%2").arg(r).arg(c); });
    }

    // While a cell is edited the focus sits in its editor, so this returns the line edit or combo
    // box of the open edit.
    QWidget *editor() const { return QApplication::focusWidget(); }
    // Null when the editor is not a line edit, e.g. a combo box from a pipe list.
    QLineEdit *lineEditor() const { return qobject_cast<QLineEdit *>(editor()); }

    // Centre of the cell in viewport coordinates, as the mouse helpers expect when clicking on
    // grid->viewport().
    QPoint cellCentre(int row, int col) const { return grid->visualItemRect(grid->item(row, col)).center(); }

private Q_SLOTS:
    // Row 0 is the header; waiting for the window to be active makes the key clicks below reach
    // the focused widget.
    void init()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        grid = new TqGrid(window.get());
        other = new QLineEdit(window.get());
        layout->addWidget(grid);
        layout->addWidget(other);
        grid->setRows(4);
        grid->setCols(3);
        grid->setFixedRows(1);
        grid->setCellText(1, 1, QStringLiteral("old"));
        window->resize(400, 300);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
        events.clear();
    }

    // Destroying the window deletes the grid, its editor and the other line edit together.
    void cleanup()
    {
        window.reset();
        grid = nullptr;
    }

    void editEventsComeInOrder()
    {
        recordEdits();
        grid->setCurrentCell(1, 1);
        // The letter goes to the new editor as lowercase 'x', key code 120, and replaces the old
        // text.
        QTest::keyClick(grid, Qt::Key_X); // typing starts the edit and replaces the text
        QVERIFY(grid->isEditing());
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_VERIFY(!grid->isEditing());
        // The expected signal order is before, key, change, validate, after.
        QCOMPARE(events,
                 QStringList({"before 1,1", "key 1,1 120", "change x", "validate 1,1 x", "after 1,1"}));
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("x"));
    }

    void cancelInBeforeEditKeepsEditorShut()
    {
        // Cancelling in beforeEdit blocks both ways of opening an editor, typing and double-click.
        connect(grid, &TqGrid::beforeEdit, this, [](int, int, bool &cancel) { cancel = true; });
        grid->setCurrentCell(1, 1);
        QTest::keyClick(grid, Qt::Key_X);
        QVERIFY(!grid->isEditing());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
        QVERIFY(!grid->isEditing());
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("old"));
    }

    void refusedValidationKeepsOldText_data()
    {
        QTest::addColumn<QString>("commit");
        QTest::addColumn<bool>("editorStaysOpen");
        // However it is committed, a refused text waits in its editor until corrected or dropped.
        QTest::newRow("Enter") << "enter" << true;
        QTest::newRow("Tab") << "tab" << true;
        QTest::newRow("other widget") << "focus" << true;
        QTest::newRow("finishEditing") << "finish" << true;
    }

    void refusedValidationKeepsOldText()
    {
        QFETCH(QString, commit);
        QFETCH(bool, editorStaysOpen);
        int afterEdits = 0;
        QObject scope; // ends the connections that capture locals
        // The handler captures no locals, so this connection may outlive the test; the counting
        // one uses scope.
        connect(grid, &TqGrid::validateEdit, this, [](int, int, bool &cancel) { cancel = true; });
        connect(grid, &TqGrid::afterEdit, &scope, [&] { ++afterEdits; });
        grid->setCurrentCell(1, 1);
        grid->editCurrentCell();
        QTest::keyClicks(editor(), QStringLiteral("new"));
        if (commit == "enter")
            QTest::keyClick(editor(), Qt::Key_Return);
        else if (commit == "tab")
            QTest::keyClick(editor(), Qt::Key_Tab);
        else if (commit == "focus")
            other->setFocus();
        else
            QVERIFY(!grid->finishEditing());
        // QTRY_ because the commit attempt may only be processed once events run.
        QTRY_COMPARE(grid->isEditing(), editorStaysOpen);
        QCOMPARE(grid->cellText(1, 1), QStringLiteral("old"));
        QCOMPARE(afterEdits, 0);
        if (editorStaysOpen) {
            QCOMPARE(grid->editText(), QStringLiteral("new")); // left for a correction
            // The focus may have left, as in the "focus" row, so the editor is located among the
            // grid's children and focused again.
            auto *open = grid->findChild<QLineEdit *>();
            QVERIFY(open);
            open->setFocus();
            // Esc drops the edit: the cell keeps "old" and afterEdit still never fires.
            QTest::keyClick(open, Qt::Key_Escape);
            QTRY_VERIFY(!grid->isEditing());
            QCOMPARE(grid->cellText(1, 1), QStringLiteral("old"));
            QCOMPARE(afterEdits, 0);
        }
    }

    // The handler's reason stands under the editor and as its tool tip until the text changes.
    void refusalIsShownUnderTheEditor()
    {
        connect(grid, &TqGrid::validateEdit, this, [this](int, int, bool &cancel) {
            cancel = true;
            // The reason is set from within validateEdit, the point where a form refuses the text.
            grid->showEditProblem(QStringLiteral("new is outside 1..5"));
        });
        grid->setCurrentCell(1, 1);
        grid->editCurrentCell();
        QTest::keyClicks(editor(), QStringLiteral("new"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QCOMPARE(grid->editProblem(), QStringLiteral("new is outside 1..5"));
        auto *note = grid->findChild<QLabel *>(QStringLiteral("editNote"));
        QVERIFY(note && note->isVisible());
        // The note is placed so it does not cover the editor; the editor's rectangle is mapped
        // into grid coordinates for the comparison.
        QVERIFY(!note->geometry().intersects(
            QRect(lineEditor()->mapTo(grid, QPoint(0, 0)), lineEditor()->size())));
        QCOMPARE(lineEditor()->toolTip(), QStringLiteral("new is outside 1..5"));
        // Any change to the text clears the problem and hides the note.
        QTest::keyClick(editor(), Qt::Key_Backspace);
        QVERIFY(grid->editProblem().isEmpty());
        QVERIFY(!note->isVisible());
    }

    // Tab walks the cells and leaves the grid after the last one (Backtab before the first), with
    // or without an open editor: the keyboard is never trapped inside.
    void tabLeavesTheGridAtItsEnds_data()
    {
        QTest::addColumn<bool>("forward");
        QTest::addColumn<bool>("editing");
        QTest::newRow("Tab") << true << false;
        QTest::newRow("Tab from an editor") << true << true;
        QTest::newRow("Backtab") << false << false;
        QTest::newRow("Backtab from an editor") << false << true;
    }

    void tabLeavesTheGridAtItsEnds()
    {
        QFETCH(bool, forward);
        QFETCH(bool, editing);
        auto *before = new QLineEdit(window.get());
        window->layout()->addWidget(before);
        // Tab order forms a loop other → before → grid → other, so leaving the grid either way
        // lands on one of the two line edits.
        QWidget::setTabOrder(other, before);
        QWidget::setTabOrder(before, grid);
        QWidget::setTabOrder(grid, other);
        grid->setFocus();
        // (3,2) is the last cell of the 4 × 3 grid; (1,0) is the first data cell because row 0 is
        // fixed.
        grid->setCurrentCell(forward ? 3 : 1, forward ? 2 : 0);
        if (editing) {
            grid->editCurrentCell();
            QVERIFY(grid->isEditing());
        }
        QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
        QTRY_VERIFY(QApplication::focusWidget() == other || QApplication::focusWidget() == before);
        // Leaving the grid also closes any open editor.
        QVERIFY(!grid->isEditing());

        // Inside, Tab moves on from cell to cell.
        grid->setFocus();
        grid->setCurrentCell(1, 0);
        QTest::keyClick(grid, Qt::Key_Tab);
        // Away from the ends, Tab keeps the focus in the grid and moves from column 0 to column 1.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(grid));
        QCOMPARE(grid->currentColumn(), 1);
    }

    // The forms format the accepted value in the editor during validation; that text is stored.
    void validateMayRewriteTheText()
    {
        connect(grid, &TqGrid::validateEdit, this, [this](int, int, bool &) {
            // "12" is parsed as 12 and written back with one decimal, "12.0", which is the text
            // stored in the cell.
            grid->setEditText(QString::number(grid->editText().toDouble(), 'f', 1));
        });
        grid->setCurrentCell(2, 1);
        grid->editCurrentCell();
        QTest::keyClicks(editor(), QStringLiteral("12"));
        QTest::keyClick(editor(), Qt::Key_Return);
        QTRY_VERIFY(!grid->isEditing());
        QCOMPARE(grid->cellText(2, 1), QStringLiteral("12.0"));
    }

    void keyHandlerChangesOrDropsKeys_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("result");
        // Each row pairs what is typed with a rule the key handler applies; "\b" in the text
        // stands for a Backspace press.
        QTest::newRow("abc upper-cased") << "abc"
                                         << "upper"
                                         << "ABC";
        QTest::newRow("a1b2 digits only") << "a1b2"
                                          << "digits"
                                          << "12";
        // 'x' becomes key 8, which deletes the 'b', leaving "a".
        QTest::newRow("abx, x types Backspace") << "abx"
                                                << "x-is-backspace"
                                                << "a";
        // 'a' is dropped by the digits rule and Backspace then acts on empty text, giving "".
        QTest::newRow("a<BS> Backspace passes") << "a\b"
                                                << "digits"
                                                << "";
    }

    void keyHandlerChangesOrDropsKeys()
    {
        QFETCH(QString, typed);
        QFETCH(QString, rule);
        QFETCH(QString, result);
        QList<int> seen;
        QObject scope;
        connect(grid, &TqGrid::keyPressEdit, &scope, [&](int, int, int &key) {
            seen << key;
            // Key 8 is passed through unchanged under every rule, so Backspace still edits.
            if (key == 8)
                return;
            // Subtracting 'a' - 'A' (32) turns a lowercase letter into its capital.
            if (rule == "upper" && key >= 'a' && key <= 'z')
                key -= 'a' - 'A';
            else if (rule == "digits" && (key < '0' || key > '9'))
                key = 0;
            else if (rule == "x-is-backspace" && key == 'x')
                key = 8;
        });
        grid->setCurrentCell(2, 1);
        grid->editCurrentCell();
        for (QChar ch : typed) {
            if (ch == u'\b')
                QTest::keyClick(editor(), Qt::Key_Backspace);
            else
                QTest::keyClicks(editor(), QString(ch));
        }
        QCOMPARE(grid->editText(), result);
        // A key the handler replaces is not offered again, so there is one entry per typed
        // character; "abx" gives three entries.
        QCOMPARE(seen.size(), typed.size()); // every typed key was offered once, replacements not again
        // The last key seen is the character's code as typed, or 8 for Backspace, before any
        // rewrite.
        QCOMPARE(seen.last(), typed.back() == u'\b' ? 8 : int(typed.back().unicode()));
    }

    void editSelectionIsReadableAndSettable()
    {
        grid->setCellText(2, 1, QStringLiteral("hello"));
        grid->setCurrentCell(2, 1);
        grid->editCurrentCell();
        QCOMPARE(grid->editSelStart(), 0);
        // Opening the editor selects all five characters of "hello".
        QCOMPARE(grid->editSelLength(), 5); // a new editor holds the whole text selected
        grid->setEditSelStart(1);
        grid->setEditSelLength(3);
        QCOMPARE(lineEditor()->selectedText(), QStringLiteral("ell"));
        QCOMPARE(grid->editSelStart(), 1);
        QCOMPARE(grid->editSelLength(), 3);
        grid->setEditSelLength(99);
        // The length is capped at the text remaining after the start: 5 − 1 = 4.
        QCOMPARE(grid->editSelLength(), 4);
        QTest::keyClicks(editor(), QStringLiteral("a"));
        // Typing replaces the selection "ello", leaving "ha".
        QCOMPARE(grid->editText(), QStringLiteral("ha"));
    }

    void dropDownListFromPipeText()
    {
        grid->setCellText(2, 1, QStringLiteral("b"));
        // Setting the list inside beforeEdit is what makes this edit use a combo box; only row 2
        // gets one.
        connect(grid, &TqGrid::beforeEdit, this, [this](int r, int, bool &) {
            if (r == 2)
                grid->setComboList(QStringLiteral("a|b||c"));
        });
        grid->setCurrentCell(2, 1);
        grid->editCurrentCell();
        auto *combo = qobject_cast<QComboBox *>(editor());
        QVERIFY(combo);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        // The text is split on '|', keeping the empty entry between the two pipes as its own item.
        QCOMPARE(items, QStringList({"a", "b", "", "c"}));
        // The combo starts on the item matching the cell's text.
        QCOMPARE(grid->editText(), QStringLiteral("b"));
        // Down moves from "b" to the empty item, so the edit text becomes empty.
        QTest::keyClick(combo, Qt::Key_Down); // onto the empty choice
        QCOMPARE(grid->editText(), QString());
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_VERIFY(!grid->isEditing());
        QCOMPARE(grid->cellText(2, 1), QStringLiteral("c"));

        // The list belongs to that one edit: the next cell gets a text box.
        grid->setCurrentCell(3, 1);
        grid->editCurrentCell();
        QVERIFY(lineEditor());
    }

    void checkBoxTogglesWithSpaceAndClick()
    {
        recordEdits();
        // A checked state turns the cell into a check box that toggles without an editor.
        grid->setCellChecked(2, 1, Check::Checked);
        grid->setCellAlignment(2, 1, Qt::AlignCenter);
        grid->setCurrentCell(2, 1);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(grid->cellChecked(2, 1), Check::Unchecked);
        QCOMPARE(grid->item(2, 1)->checkState(), Qt::Unchecked);
        // A toggle fires only beforeEdit and afterEdit: no key, change or validate signals.
        QCOMPARE(events, QStringList({"before 2,1", "after 2,1"})); // no editor, no validation
        QVERIFY(!grid->isEditing());

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(2, 1)); // the centred box
        QCOMPARE(grid->cellChecked(2, 1), Check::Checked);

        bool refuse = true;
        QObject scope;
        // Refusing in beforeEdit stops the toggle, as setEditable(false) does below.
        connect(grid, &TqGrid::beforeEdit, &scope, [&](int, int, bool &cancel) { cancel = refuse; });
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(grid->cellChecked(2, 1), Check::Checked);

        refuse = false;
        grid->setEditable(false);
        QTest::keyClick(grid, Qt::Key_Space);
        QCOMPARE(grid->cellChecked(2, 1), Check::Checked);

        grid->setCellChecked(2, 1, Check::None);
        QCOMPARE(grid->cellChecked(2, 1), Check::None);
        // None removes the check-state data from the item rather than storing unchecked.
        QVERIFY(!grid->item(2, 1)->data(Qt::CheckStateRole).isValid());
    }

    void coloursLiveInTheItems()
    {
        const QColor red(255, 0, 0);
        const QColor fixed(200, 200, 100);
        grid->setCellForeColor(2, 1, red);
        QCOMPARE(grid->item(2, 1)->foreground().color(), red);
        QCOMPARE(grid->cellForeColor(2, 1), red);
        // An invalid colour means the cell has no colour of its own.
        QVERIFY(!grid->cellBackColor(2, 1).isValid()); // no colour of its own

        grid->setBackColorFixed(fixed);
        for (int c = 0; c < grid->cols(); ++c)
            QCOMPARE(grid->item(0, c)->background().color(), fixed);
        QVERIFY(!grid->cellBackColor(1, 0).isValid());

        // A data cell marked unavailable with the fixed colour compares equal to it.
        grid->setCellBackColor(3, 2, grid->backColorFixed());
        QCOMPARE(grid->cellBackColor(3, 2), grid->backColorFixed());

        // A header cell with its own colour keeps it; the fixed area follows the fixed row count.
        grid->setCellBackColor(0, 2, red);
        grid->setBackColorFixed(Qt::gray);
        QCOMPARE(grid->item(0, 2)->background().color(), red);
        // A new fixed colour repaints only header cells without a colour of their own.
        QCOMPARE(grid->item(0, 1)->background().color(), QColor(Qt::gray));
        grid->setFixedRows(2);
        // Making row 1 fixed gives it the fixed colour; making it a data row again removes it.
        QCOMPARE(grid->cellBackColor(1, 1), QColor(Qt::gray));
        grid->setFixedRows(1);
        QVERIFY(!grid->cellBackColor(1, 1).isValid());

        grid->setCellForeColor(2, 1, QColor());
        QVERIFY(!grid->cellForeColor(2, 1).isValid());
        grid->clearCells();
        // clearCells drops data-cell colours, while the header keeps the fixed colour.
        QVERIFY(!grid->cellBackColor(3, 2).isValid());
        QCOMPARE(grid->cellBackColor(0, 0), QColor(Qt::gray));
    }

    void fontAlignmentAndData()
    {
        QFont bold = grid->font();
        bold.setBold(true);
        grid->setCellFont(2, 2, bold);
        QVERIFY(grid->cellFont(2, 2).bold());
        QVERIFY(!grid->cellFont(2, 1).bold());
        grid->setDefaultAlignment(Qt::AlignCenter);
        // Cells with no alignment of their own report the grid's default.
        QCOMPARE(grid->cellAlignment(2, 1), Qt::AlignCenter);
        grid->setCellAlignment(2, 1, Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(grid->cellAlignment(2, 1), Qt::AlignRight | Qt::AlignVCenter);
        grid->setCellData(2, 1, 7);
        QCOMPARE(grid->cellData(2, 1).toInt(), 7);

        // Addresses outside the grid read empty and write nothing.
        grid->setCellText(9, 9, QStringLiteral("x"));
        grid->setCellBackColor(-1, 0, Qt::red);
        QCOMPARE(grid->cellText(9, 9), QString());
        QCOMPARE(grid->cellChecked(9, 9), Check::None);
        QCOMPARE(grid->rows(), 4);
    }

    void equalHeaderTextsMerge()
    {
        grid->setCols(7);
        grid->setMergeRow(0, true);
        const QString w = QStringLiteral("Warning and Alarm point");
        FillGridRow(grid, 0, 0, true, {"", "", w, w, w, w, ""});
        // The four equal texts in columns 2–5 become one span of 4; after column 5 changes, the
        // span is 3.
        QCOMPARE(grid->columnSpan(0, 2), 4);
        // Columns 0 and 1 are both empty but are not merged.
        QCOMPARE(grid->columnSpan(0, 0), 1); // empty cells stay apart
        QCOMPARE(grid->columnSpan(0, 6), 1);
        grid->setCellText(0, 5, QStringLiteral("TWA"));
        QCOMPARE(grid->columnSpan(0, 2), 3);
        QCOMPARE(grid->columnSpan(1, 2), 1); // other rows do not merge

        grid->setMergeCol(0, true);
        grid->setCellText(1, 0, QStringLiteral("Block"));
        grid->setCellText(2, 0, QStringLiteral("Block"));
        grid->setCellText(3, 0, QStringLiteral("Other"));
        QCOMPARE(grid->rowSpan(1, 0), 2);
        QCOMPARE(grid->rowSpan(3, 0), 1);
        // Turning off the row-0 merge splits that row only; the column-0 merge stays.
        grid->setMergeRow(0, false);
        QCOMPARE(grid->columnSpan(0, 2), 1);
        QCOMPARE(grid->rowSpan(1, 0), 2);
    }

    void headerCellsAreNotEditedOrEntered()
    {
        // With row 0 fixed, the grid starts on row 1.
        QCOMPARE(grid->currentRow(), 1); // the first data cell
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(grid->currentRow(), 1);
        // Clicking the header leaves the current cell but still records the clicked row in
        // mouseRow.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
        QCOMPARE(grid->currentRow(), 1);
        QCOMPARE(grid->mouseRow(), 0);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0, 1));
        QVERIFY(!grid->isEditing());
        grid->setCurrentCell(0, 1);
        // Even set from code, a header cell does not open an editor.
        grid->editCurrentCell();
        QVERIFY(!grid->isEditing());
    }

    void clickCurrentCellAndFocusEvents()
    {
        QStringList seen;
        QObject scope;
        connect(grid, &TqGrid::click, &scope,
                [&] { seen << QStringLiteral("click %1,%2").arg(grid->mouseRow()).arg(grid->mouseCol()); });
        connect(grid, &TqGrid::rowColChange, &scope, [&] {
            seen << QStringLiteral("current %1,%2").arg(grid->currentRow()).arg(grid->currentColumn());
        });
        connect(grid, &TqGrid::gotFocus, &scope, [&] { seen << QStringLiteral("got"); });
        connect(grid, &TqGrid::lostFocus, &scope, [&] { seen << QStringLiteral("lost"); });

        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
        // The current-cell change is signalled before the click.
        QCOMPARE(seen, QStringList({"current 3,2", "click 3,2"}));

        seen.clear();
        grid->editCurrentCell(); // the editor is part of the grid: no focus events
        QVERIFY(grid->isEditing());
        QCOMPARE(seen, QStringList());
        other->setFocus();
        // QTRY_ because lostFocus may arrive after focus events are processed.
        QTRY_COMPARE(seen, QStringList({"lost"}));
        grid->setFocus();
        QCOMPARE(seen, QStringList({"lost", "got"}));

        // Moving the cursor from code ends the edit first.
        grid->editCurrentCell();
        QTest::keyClicks(editor(), QStringLiteral("z"));
        // The current cell is still (3,2) from the click, so the edit there is committed with "z"
        // before the cursor moves.
        grid->selectCell(1, 1);
        QVERIFY(!grid->isEditing());
        QCOMPARE(grid->cellText(3, 2), QStringLiteral("z"));
        QCOMPARE(grid->currentRow(), 1);
        // Column 4 is beyond the three columns, so only the edit is ended and the current column
        // stays 1.
        grid->selectCell(1, 4); // outside: the edit is ended, the cursor stays
        QCOMPARE(grid->currentColumn(), 1);
    }

    void widthsAndAutoSize()
    {
        // A width of 0 hides the column; a later width shows it again.
        grid->setColWidth(2, 0);
        QCOMPARE(grid->colWidth(2), 0);
        QVERIFY(grid->isColumnHidden(2));
        grid->setColWidth(2, 50);
        QCOMPARE(grid->colWidth(2), 50);
        grid->setColWidth(1, 10);
        grid->setCellText(2, 1, QStringLiteral("a rather long cell text"));
        // Autosize widens column 1 beyond the pixel width of its longest text in the grid's font.
        grid->autoSize(1);
        QVERIFY(grid->colWidth(1) >
                grid->fontMetrics().horizontalAdvance(QStringLiteral("a rather long cell text")));
    }
};

QTEST_MAIN(tst_tqgrid)
#include "tst_tqgrid.moc"
