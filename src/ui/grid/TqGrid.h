#pragma once

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QTableWidget>

class QLabel;
class TqGridDelegate;

// The table used by every grid of the program: a QTableWidget with the cell operations and edit
// events the forms rely on.
//
// Addressing: (row, col) counts every row and column, fixed ones included, exactly as the forms
// number them. The first fixedRows() rows and fixedCols() columns are header cells: painted in
// backColorFixed(), never edited, skipped by the keyboard and by mouse presses. The grid has no
// Qt header views; its headers are these fixed cells. A cell outside the grid reads as empty and
// writing to it does nothing, so a stale index never crashes a form.
//
// Use the methods of this class for shape changes (setRows, setCols, setFixedRows, setFixedCols,
// clearCells): they give every cell an item (item(row, col) is never null), keep the fixed look and
// put the current cell on a data cell. Writing texts through
// QTableWidgetItem (as FillGridRow does) is fine; merges follow every text change.
//
// Edit cycle of a text cell, in this order:
//   beforeEdit(row, col, cancel)  before an editor opens; cancel keeps it shut. The handler may
//                                 call setComboList() to get a drop-down instead of a text box.
//   keyPressEdit(row, col, key)   for each typed character (and Backspace, code 8) in the editor;
//                                 set key to 0 to drop it, or to another code to type that instead.
//                                 Enter, Escape, Tab and navigation keys are not reported.
//   changeEdit()                  after the editor's text changed.
//   validateEdit(row, col, cancel) when the edit is being committed (Enter, Tab, another cell,
//                                 focus leaving the grid, finishEditing()); the handler may read
//                                 and rewrite editText(). Cancel: the editor's text is not stored
//                                 and the editor stays open for a correction (Enter, Tab, a click
//                                 elsewhere alike); the handler says why with showEditProblem().
//                                 Escape, or a change of the grid's shape, drops the text.
//   afterEdit(row, col)           once the new text is stored and the editor is closed.
// Escape closes the editor without validateEdit or afterEdit.
//
// Check box cells (setCellChecked with Checked or Unchecked) open no editor: Space on the current
// cell or a click on the box toggles it, announced by beforeEdit (cancel leaves the box alone)
// and followed by afterEdit.
//
// Tab and Backtab move from cell to cell and leave the grid after the last (before the first) cell,
// so the keyboard never stays trapped in it.
//
// Other events: click() on every left-button release over the cells (mouseRow()/mouseCol() name
// the cell), rowColChange() when the current cell moves, gotFocus()/lostFocus() when the focus
// enters or leaves the grid together with its editor.
class TqGrid : public QTableWidget
{
    Q_OBJECT

public:
    // Three-state check box of a cell.
    enum class CheckState { None, Checked, Unchecked };

    explicit TqGrid(QWidget *parent = nullptr);
    ~TqGrid() override;

    // --- Shape ---
    int rows() const { return rowCount(); }
    void setRows(int count);
    int cols() const { return columnCount(); }
    void setCols(int count);
    int fixedRows() const { return m_fixedRows; }
    void setFixedRows(int count);
    int fixedCols() const { return m_fixedCols; }
    void setFixedCols(int count);
    bool isFixedCell(int row, int col) const { return row < m_fixedRows || col < m_fixedCols; }
    bool isValidCell(int row, int col) const;
    // Empties every cell (text, check box, data, colours, font, alignment); shape, widths and merge
    // settings stay. An open editor is closed without validation.
    void clearCells();
    // Repaints the visible cells now.
    void refresh();

    // --- Cells ---
    QString cellText(int row, int col) const;
    void setCellText(int row, int col, const QString &text);
    // A value kept with the cell and not shown (for example a list index).
    QVariant cellData(int row, int col) const;
    void setCellData(int row, int col, const QVariant &value);
    // The cell's own colours; an invalid QColor when the cell has none (it then shows the grid's
    // colours). Passing an invalid QColor removes the cell's own colour.
    QColor cellForeColor(int row, int col) const;
    void setCellForeColor(int row, int col, const QColor &color);
    QColor cellBackColor(int row, int col) const;
    void setCellBackColor(int row, int col, const QColor &color);
    // The grid's colours: normal cells, text, and fixed cells. Fixed cells without a colour of
    // their own carry backColorFixed() (cellBackColor() of a fixed cell returns it).
    QColor backColor() const;
    void setBackColor(const QColor &color);
    QColor foreColor() const;
    void setForeColor(const QColor &color);
    QColor backColorFixed() const { return m_backColorFixed; }
    void setBackColorFixed(const QColor &color);
    // The cell's font; the grid's font when the cell has none.
    QFont cellFont(int row, int col) const;
    void setCellFont(int row, int col, const QFont &font);
    // The cell's alignment; defaultAlignment() when the cell has none.
    Qt::Alignment cellAlignment(int row, int col) const;
    void setCellAlignment(int row, int col, Qt::Alignment alignment);
    Qt::Alignment defaultAlignment() const { return m_defaultAlignment; }
    void setDefaultAlignment(Qt::Alignment alignment);
    CheckState cellChecked(int row, int col) const;
    void setCellChecked(int row, int col, CheckState state);
    // The text shown when the mouse rests on the cell; empty for none.
    QString cellToolTip(int row, int col) const;
    void setCellToolTip(int row, int col, const QString &text);

    // Merging: in a merge row, neighbouring cells with equal non-empty texts show as one cell;
    // likewise down a merge column. Row merges are laid first; a column merge never crosses a cell
    // that a row merge already took.
    bool mergeRow(int row) const { return m_mergeRows.contains(row); }
    void setMergeRow(int row, bool merge);
    bool mergeCol(int col) const { return m_mergeCols.contains(col); }
    void setMergeCol(int col, bool merge);

    // --- Columns ---
    // Width in pixels; 0 hides the column.
    int colWidth(int col) const;
    void setColWidth(int col, int width);
    // Sizes columns firstCol..lastCol (lastCol -1: to the last) to their contents.
    void autoSize(int firstCol, int lastCol = -1);

    // --- Current cell and editing ---
    // Makes (row, col) the current cell. An open edit is ended first as finishEditing() does;
    // a cell outside the grid only ends the edit.
    void selectCell(int row, int col);
    // The cell under the mouse at the last press or release over the grid; -1 when none.
    int mouseRow() const { return m_mouseRow; }
    int mouseCol() const { return m_mouseCol; }
    bool editable() const { return m_editable; }
    void setEditable(bool on);
    // Opens the editor on the current cell (beforeEdit runs as for a user's edit).
    void editCurrentCell();
    bool isEditing() const { return !m_editor.isNull(); }
    // Commits an open edit (validateEdit, afterEdit) and closes the editor. A refused text stays
    // in the open editor; false then (true when nothing was open).
    bool finishEditing();
    // Why the open editor's text was refused, shown under the editor (and as its tool tip) until
    // the text changes or the editor closes. Called from a validateEdit handler.
    void showEditProblem(const QString &text);
    QString editProblem() const;
    // "|"-separated choices for the editor that is about to open; call it from beforeEdit. Every
    // entry counts, an empty one too ("a|b||c" offers a, b, an empty choice and c). Each edit
    // starts without a list (a text box) unless its beforeEdit handler sets one.
    void setComboList(const QString &list) { m_comboList = list; }
    QString comboList() const { return m_comboList; }
    // Text and selection of the open editor; empty / 0 when none is open. A drop-down's text is its
    // chosen entry; setting it picks the entry with that text.
    QString editText() const;
    void setEditText(const QString &text);
    int editSelStart() const;
    void setEditSelStart(int start);
    int editSelLength() const;
    void setEditSelLength(int length);

Q_SIGNALS:
    void beforeEdit(int row, int col, bool &cancel);
    void keyPressEdit(int row, int col, int &key);
    void changeEdit();
    void validateEdit(int row, int col, bool &cancel);
    void afterEdit(int row, int col);
    void click();
    void rowColChange();
    void gotFocus();
    void lostFocus();

protected:
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class TqGridDelegate;

    QTableWidgetItem *cellItem(int row, int col) const;
    QTableWidgetItem *ensureItem(int row, int col);
    void prepareCells();
    void ensureCurrentInData();
    void updateMerges();
    void onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight);
    void onFocusChanged(QWidget *old, QWidget *now);
    bool ownsWidget(const QWidget *widget) const;
    void rememberMouse(const QPoint &pos);
    bool atTabEnd(bool next) const;
    void placeEditNote();
    void hideEditNote();

    // Called by the delegate.
    QWidget *openEditor(int row, int col, QWidget *parent);
    void loadEditor(QWidget *editor, const QString &text);
    bool validateOpenEdit();
    void storeEdit(QWidget *editor, int row, int col);
    bool filterEditorKey(QWidget *editor, QKeyEvent *event);
    void toggleCheck(int row, int col);
    static QString textOf(const QWidget *editor);

    TqGridDelegate *m_delegate;
    int m_fixedRows = 0;
    int m_fixedCols = 0;
    QColor m_backColorFixed;
    Qt::Alignment m_defaultAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QSet<int> m_mergeRows;
    QSet<int> m_mergeCols;
    bool m_updatingMerges = false;
    bool m_editable = true;
    QString m_comboList;
    int m_mouseRow = -1;
    int m_mouseCol = -1;
    bool m_pressInFixed = false;

    // The open editor and the cell it edits.
    QPointer<QWidget> m_editor;
    int m_editRow = -1;
    int m_editCol = -1;
    bool m_loadingEditor = false; // setEditorData running: no changeEdit
    bool m_validated = false;     // Enter already ran validateEdit for this commit
    bool m_validating = false;    // validateEdit handler running: no nested commit
    bool m_forwardingKey = false; // a replacement key is on its way to the editor
    bool m_afterEditPending = false;
    bool m_refused = false; // the last commit was refused: the editor stays open
    QLabel *m_editNote = nullptr;
    bool m_hasFocus = false;
};
