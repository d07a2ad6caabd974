/*
 * A table widget with a fixed (header) area at the top left, cells merged by equal text, and one
 * editor at a time driven by signals. TqGridDelegate sends editor creation to openEditor, which
 * emits beforeEdit and builds a line edit or, when the handler left a combo list, a combo box;
 * loading goes to loadEditor, commits to storeEdit, which emits validateEdit, and closing to
 * closeEditor, which emits afterEdit. The editor's state is shared across these steps in m_editor,
 * m_validated, m_refused and m_afterEditPending, so a refused text keeps its editor open until it
 * is corrected or Escape drops it. prepareCells keeps an item in every cell and the fixed colour
 * on the fixed cells; updateMerges lays the spans again whenever the shape or a merged row or
 * column changes.
 */
#include "ui/grid/TqGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <utility>

namespace {

// Marks a fixed cell's background as the grid's fixed colour rather than a colour of its own, so a
// change of the fixed colour or of the fixed area can repaint it.
constexpr int FixedLookRole = Qt::UserRole + 100;
// cellData and setCellData keep a caller's value in this role, apart from the text shown.
constexpr int CellDataRole = Qt::UserRole;
constexpr int BackspaceCode = 8;

// The character code a key press types into the editor: Backspace 8, a printable character its
// code; 0 for everything else (Enter, Escape, Tab, arrows, shortcuts with Ctrl or Alt).
int typedKeyCode(const QKeyEvent *event)
{
    // Backspace is checked before the modifier test, so it is reported even with Ctrl held.
    if (event->key() == Qt::Key_Backspace)
        return BackspaceCode;
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    // A key that types several characters or a control character yields 0, like a non-typing key.
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isPrint())
        return 0;
    return text.at(0).unicode();
}

} // namespace

// Paints the cells (default alignment, check boxes centred in empty centred cells, a frame around
// the current cell) and routes editor creation, editor keys, commits and check toggles to the grid.
class TqGridDelegate : public QStyledItemDelegate
{
public:
    explicit TqGridDelegate(TqGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) { }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        // A null return from the grid means no editor opens; Qt then leaves the cell as it is.
        return m_grid->openEditor(index.row(), index.column(), parent);
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The editor is loaded with the cell's shown text, not with its cellData.
        m_grid->loadEditor(editor, index.data(Qt::DisplayRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // The model argument is not used; the grid writes the text itself through storeEdit, after
        // validation.
        m_grid->storeEdit(editor, index.row(), index.column());
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        opt.state &= ~QStyle::State_HasFocus; // the current cell gets the frame below instead
        const QWidget *widget = option.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        // A centred check box in an empty cell is drawn on its own, after the cell without its
        // indicator, so the box sits in the middle of the cell.
        if (centredCheck(opt)) {
            QStyleOptionViewItem box(opt);
            box.rect = checkRect(opt);
            // The box's state flags follow the item's check state.
            box.state |= opt.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
            opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
            style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, widget);
        } else {
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        }
        // The frame follows the current index, so it shows even with selection switched off.
        if (index == m_grid->currentIndex()) {
            painter->save();
            painter->setPen(QPen(opt.palette.color(QPalette::Highlight), 2));
            painter->setBrush(Qt::NoBrush);
            // The rectangle is pulled in by one pixel so the 2-pixel pen stays inside the cell.
            painter->drawRect(QRectF(option.rect).adjusted(1, 1, -1, -1));
            painter->restore();
        }
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        // Only cells with a check state, and only in an editable grid, are handled here;
        // everything else goes the usual way.
        if (!index.data(Qt::CheckStateRole).isValid() || !m_grid->editable())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            QStyleOptionViewItem opt(option);
            initStyleOption(&opt, index);
            // Clicks outside the box, or with another button, are left to the view, which may move
            // the current cell there.
            if (mouse->button() != Qt::LeftButton || !checkRect(opt).contains(mouse->position().toPoint()))
                return false;
            // Only the release toggles, so press, release and double click toggle the box once.
            if (event->type() == QEvent::MouseButtonRelease)
                m_grid->toggleCheck(index.row(), index.column());
            return true; // a double click on the box opens no editor
        }
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Space and the select key toggle; other keys are left to the view.
            if (key != Qt::Key_Space && key != Qt::Key_Select)
                return false;
            m_grid->toggleCheck(index.row(), index.column());
            return true;
        }
        default: return false;
        }
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // A cell without an alignment of its own is drawn with the grid's default, which
        // setDefaultAlignment can change.
        if (!index.data(Qt::TextAlignmentRole).isValid())
            option->displayAlignment = m_grid->defaultAlignment();
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        // Each key press in an editor reaches the grid first; when filterEditorKey handles it,
        // neither the base filter nor the editor sees it.
        if (event->type() == QEvent::KeyPress) {
            auto *editor = qobject_cast<QWidget *>(object);
            if (editor && m_grid->filterEditorKey(editor, static_cast<QKeyEvent *>(event)))
                return true;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    static bool centredCheck(const QStyleOptionViewItem &opt)
    {
        // Centred only when the cell has a check box, no text, and a horizontally centred
        // alignment.
        return (opt.features & QStyleOptionViewItem::HasCheckIndicator) && opt.text.isEmpty() &&
               (opt.displayAlignment & Qt::AlignHCenter);
    }

    // Where the box is drawn; `opt` comes from initStyleOption.
    static QRect checkRect(const QStyleOptionViewItem &opt)
    {
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, widget);
        // Only the horizontal position moves; the style's vertical place for the box is kept.
        if (centredCheck(opt))
            box.moveCenter(QPoint(opt.rect.center().x(), box.center().y()));
        return box;
    }

    TqGrid *m_grid;
};

TqGrid::TqGrid(QWidget *parent) : QTableWidget(parent), m_delegate(new TqGridDelegate(this))
{
    // The delegate is owned by the grid, its parent, and routes all editing through it.
    setItemDelegate(m_delegate);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // No selection highlight: the cells' own colours carry meaning (faults in red, locked cells in
    // the fixed colour); the current cell is framed instead.
    setSelectionMode(QAbstractItemView::NoSelection);
    // setEditable sets the edit triggers; the grid starts editable.
    setEditable(true);
    // The fixed colour starts as the palette's button colour until setBackColorFixed changes it.
    m_backColorFixed = palette().color(QPalette::Button);

    // Text changes made anywhere, including through setCellText, reach onDataChanged, which
    // re-lays the merges when needed.
    connect(model(), &QAbstractItemModel::dataChanged, this, &TqGrid::onDataChanged);
    // rowColChange is emitted only when the current cell really moves, not when the same cell is
    // set again.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int oldRow, int oldCol) {
        if (row != oldRow || col != oldCol)
            emit rowColChange();
    });
    // Focus is watched application-wide, so a move into a drop-down's popup counts as inside the
    // grid.
    connect(qApp, &QApplication::focusChanged, this, &TqGrid::onFocusChanged);
}

TqGrid::~TqGrid()
{
    // The editor and the model go before this object's signals do; nothing may reach the handlers.
    disconnect(qApp, nullptr, this, nullptr);
    // Blocked signals keep rowColChange and the edit signals from reaching handlers during
    // destruction.
    blockSignals(true);
}

// --- Shape ---

bool TqGrid::isValidCell(int row, int col) const
{
    // Negative indexes and indexes at or past the counts are invalid; the cell methods return
    // empty values for them.
    return row >= 0 && col >= 0 && row < rowCount() && col < columnCount();
}

// A negative count is treated as 0.
void TqGrid::setRows(int count)
{
    // An open editor is dropped with RevertModelCache, the one hint under which closeEditor also
    // discards refused text, since its cell may be removed.
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    setRowCount(std::max(count, 0));
    // New cells get items, with the fixed colour when fixed, before the spans are laid again from
    // the texts.
    prepareCells();
    updateMerges();
    ensureCurrentInData();
}

void TqGrid::setCols(int count)
{
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    setColumnCount(std::max(count, 0));
    prepareCells();
    updateMerges();
    ensureCurrentInData();
}

void TqGrid::setFixedRows(int count)
{
    // Changing the fixed area changes no texts, so the spans stay; only the colours and the
    // current cell follow.
    m_fixedRows = std::max(count, 0);
    prepareCells();
    ensureCurrentInData();
}

void TqGrid::setFixedCols(int count)
{
    m_fixedCols = std::max(count, 0);
    prepareCells();
    ensureCurrentInData();
}

// Keeps the shape, the merge rows and columns, and the fixed area, and empties every cell.
void TqGrid::clearCells()
{
    if (m_editor)
        closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    // clearContents deletes all items; updateMerges then finds only empty texts and lays no spans,
    // and prepareCells makes new items.
    clearContents();
    updateMerges();
    prepareCells();
}

void TqGrid::refresh()
{
    // repaint draws at once, unlike update, which waits for the event loop.
    viewport()->repaint();
}

// --- Cells ---

QTableWidgetItem *TqGrid::cellItem(int row, int col) const
{
    // Invalid cells return null instead of reaching the base view with a bad index.
    return isValidCell(row, col) ? item(row, col) : nullptr;
}

// Creates the item only when the cell is valid and has none; every setter goes through here, so
// writing to a new cell just works.
QTableWidgetItem *TqGrid::ensureItem(int row, int col)
{
    if (!isValidCell(row, col))
        return nullptr;
    if (QTableWidgetItem *existing = item(row, col))
        return existing;
    auto *created = new QTableWidgetItem;
    // The mark tells later code that this background is the grid's fixed colour, not one set for
    // the cell.
    if (isFixedCell(row, col)) {
        created->setBackground(m_backColorFixed);
        created->setData(FixedLookRole, true);
    }
    setItem(row, col, created);
    return created;
}

QString TqGrid::cellText(int row, int col) const
{
    const QTableWidgetItem *it = cellItem(row, col);
    return it ? it->text() : QString();
}

void TqGrid::setCellText(int row, int col, const QString &text)
{
    if (QTableWidgetItem *it = ensureItem(row, col))
        it->setText(text);
}

QVariant TqGrid::cellData(int row, int col) const
{
    const QTableWidgetItem *it = cellItem(row, col);
    return it ? it->data(CellDataRole) : QVariant();
}

void TqGrid::setCellData(int row, int col, const QVariant &value)
{
    if (QTableWidgetItem *it = ensureItem(row, col))
        it->setData(CellDataRole, value);
}

QColor TqGrid::cellForeColor(int row, int col) const
{
    const QTableWidgetItem *it = cellItem(row, col);
    const QVariant v = it ? it->data(Qt::ForegroundRole) : QVariant();
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void TqGrid::setCellForeColor(int row, int col, const QColor &color)
{
    if (QTableWidgetItem *it = ensureItem(row, col))
        it->setData(Qt::ForegroundRole, color.isValid() ? QVariant(QBrush(color)) : QVariant());
}

QColor TqGrid::cellBackColor(int row, int col) const
{
    const QTableWidgetItem *it = cellItem(row, col);
    const QVariant v = it ? it->data(Qt::BackgroundRole) : QVariant();
    return v.isValid() ? v.value<QBrush>().color() : QColor();
}

void TqGrid::setCellBackColor(int row, int col, const QColor &color)
{
    QTableWidgetItem *it = ensureItem(row, col);
    if (!it)
        return;
    // A valid colour becomes the cell's own and loses the fixed mark, so later changes of the
    // fixed colour leave it alone.
    if (color.isValid()) {
        it->setData(FixedLookRole, QVariant());
        it->setBackground(color);
    } else if (isFixedCell(row, col)) {
        it->setBackground(m_backColorFixed);
        it->setData(FixedLookRole, true);
    } else {
        // Clearing a data cell's colour removes its background, so the grid's base colour shows.
        it->setData(Qt::BackgroundRole, QVariant());
    }
}

QColor TqGrid::backColor() const
{
    return palette().color(QPalette::Base);
}

// Grid-wide colours go through the palette, so cells with colours of their own keep them.
void TqGrid::setBackColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, color);
    setPalette(p);
}

QColor TqGrid::foreColor() const
{
    return palette().color(QPalette::Text);
}

void TqGrid::setForeColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TqGrid::setBackColorFixed(const QColor &color)
{
    m_backColorFixed = color;
    // The new colour is spread to every marked fixed cell, and to fixed cells without any colour.
    prepareCells();
}

// Gives every cell an item (so item(row, col) is never null for the forms and tests), every fixed
// cell without a colour of its own the fixed colour, and takes that colour off cells that left the
// fixed area.
void TqGrid::prepareCells()
{
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            QTableWidgetItem *it = item(r, c);
            if (!it) {
                ensureItem(r, c);
            } else if (isFixedCell(r, c)) {
                if (it->data(FixedLookRole).toBool() || !it->data(Qt::BackgroundRole).isValid()) {
                    it->setBackground(m_backColorFixed);
                    it->setData(FixedLookRole, true);
                }
            } else if (it && it->data(FixedLookRole).toBool()) {
                it->setData(Qt::BackgroundRole, QVariant());
                it->setData(FixedLookRole, QVariant());
            }
        }
    }
}

QFont TqGrid::cellFont(int row, int col) const
{
    const QTableWidgetItem *it = cellItem(row, col);
    const QVariant v = it ? it->data(Qt::FontRole) : QVariant();
    // A cell without a font of its own reports the grid's font.
    return v.isValid() ? v.value<QFont>() : font();
}

void TqGrid::setCellFont(int row, int col, const QFont &cellFont)
{
    if (QTableWidgetItem *it = ensureItem(row, col))
        it->setFont(cellFont);
}

Qt::Alignment TqGrid::cellAlignment(int row, int col) const
{
    const QTableWidgetItem *it = cellItem(row, col);
    const QVariant v = it ? it->data(Qt::TextAlignmentRole) : QVariant();
    // A cell without an alignment of its own reports the default alignment, as it is drawn.
    return v.isValid() ? Qt::Alignment(v.toInt()) : m_defaultAlignment;
}

void TqGrid::setCellAlignment(int row, int col, Qt::Alignment alignment)
{
    if (QTableWidgetItem *it = ensureItem(row, col))
        it->setTextAlignment(alignment);
}

void TqGrid::setDefaultAlignment(Qt::Alignment alignment)
{
    m_defaultAlignment = alignment;
    // The delegate reads the default when it paints, so a repaint is enough to show the change.
    viewport()->update();
}

TqGrid::CheckState TqGrid::cellChecked(int row, int col) const
{
    const QTableWidgetItem *it = cellItem(row, col);
    const QVariant v = it ? it->data(Qt::CheckStateRole) : QVariant();
    // A cell with no check state data has no check box at all.
    if (!v.isValid())
        return CheckState::None;
    return v.toInt() == Qt::Checked ? CheckState::Checked : CheckState::Unchecked;
}

void TqGrid::setCellChecked(int row, int col, CheckState state)
{
    // Removing a check box never creates an item; setting one does, through ensureItem.
    QTableWidgetItem *it = state == CheckState::None ? cellItem(row, col) : ensureItem(row, col);
    if (!it)
        return;
    switch (state) {
    // Clearing the role removes the box, so the cell can be edited as text again.
    case CheckState::None: it->setData(Qt::CheckStateRole, QVariant()); break;
    case CheckState::Checked: it->setCheckState(Qt::Checked); break;
    case CheckState::Unchecked: it->setCheckState(Qt::Unchecked); break;
    }
}

QString TqGrid::cellToolTip(int row, int col) const
{
    const QTableWidgetItem *it = cellItem(row, col);
    return it ? it->toolTip() : QString();
}

void TqGrid::setCellToolTip(int row, int col, const QString &text)
{
    // An empty tooltip does not create an item for a cell that has none.
    if (QTableWidgetItem *it = text.isEmpty() ? cellItem(row, col) : ensureItem(row, col))
        it->setToolTip(text);
}

// --- Merging ---

void TqGrid::setMergeRow(int row, bool merge)
{
    // Duplicates collapse in the set; any number is accepted, and indexes outside the grid are
    // skipped when merging.
    if (merge)
        m_mergeRows.insert(row);
    else
        m_mergeRows.remove(row);
    updateMerges();
}

void TqGrid::setMergeCol(int col, bool merge)
{
    if (merge)
        m_mergeCols.insert(col);
    else
        m_mergeCols.remove(col);
    updateMerges();
}

// Lays the spans again from the texts: runs of equal non-empty texts in merge rows first, then
// down merge columns over the cells no row span took.
void TqGrid::updateMerges()
{
    // The flag stops a nested call while spans are being laid.
    if (m_updatingMerges)
        return;
    m_updatingMerges = true;
    // Spans are always built from nothing, so a cell whose text changed loses its old span.
    clearSpans();
    const int nRows = rowCount();
    const int nCols = columnCount();
    // taken marks cells covered by a row span, so column merging never crosses them.
    QList<bool> taken(qsizetype(nRows) * nCols, false);
    auto isTaken = [&](int r, int c) { return taken[qsizetype(r) * nCols + c]; };

    QList<int> mergeRows(m_mergeRows.begin(), m_mergeRows.end());
    // Sorted so the merges are laid in the same order every time.
    std::sort(mergeRows.begin(), mergeRows.end());
    for (int r : mergeRows) {
        if (r < 0 || r >= nRows)
            continue;
        for (int c = 0; c < nCols;) {
            const QString text = cellText(r, c);
            int end = c + 1;
            // Example: a row with "A","A","B","B","" gets spans over columns 0–1 and 2–3; empty
            // texts never merge, not even with each other.
            while (!text.isEmpty() && end < nCols && cellText(r, end) == text)
                ++end;
            // A single cell gets no span; c then steps past the run.
            if (end - c > 1) {
                setSpan(r, c, 1, end - c);
                for (int k = c; k < end; ++k)
                    taken[qsizetype(r) * nCols + k] = true;
            }
            c = end;
        }
    }

    QList<int> mergeCols(m_mergeCols.begin(), m_mergeCols.end());
    std::sort(mergeCols.begin(), mergeCols.end());
    for (int c : mergeCols) {
        if (c < 0 || c >= nCols)
            continue;
        for (int r = 0; r < nRows;) {
            const QString text = cellText(r, c);
            int end = r + 1;
            // A cell already in a row span starts no column run; end stays r + 1 and the loop
            // steps past it.
            if (!isTaken(r, c)) {
                // A run also stops at a taken cell. Example: column 0 holds "A" in rows 0–2 and
                // row 0 is a merged row spanning it, so only rows 1–2 join.
                while (!text.isEmpty() && end < nRows && !isTaken(end, c) && cellText(end, c) == text)
                    ++end;
            }
            if (end - r > 1)
                setSpan(r, c, end - r, 1);
            r = end;
        }
    }
    m_updatingMerges = false;
}

void TqGrid::onDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    // Without merge rows or columns no change can affect the spans.
    if (m_mergeRows.isEmpty() && m_mergeCols.isEmpty())
        return;
    // Re-merges only when the changed range includes a merge row or a merge column; changes
    // elsewhere leave the spans as they are.
    const bool touchesRow = std::any_of(m_mergeRows.begin(), m_mergeRows.end(),
                                        [&](int r) { return r >= topLeft.row() && r <= bottomRight.row(); });
    const bool touchesCol = std::any_of(m_mergeCols.begin(), m_mergeCols.end(), [&](int c) {
        return c >= topLeft.column() && c <= bottomRight.column();
    });
    if (touchesRow || touchesCol)
        updateMerges();
}

// --- Columns ---

int TqGrid::colWidth(int col) const
{
    // A hidden column reports width 0, the value setColWidth uses to hide it.
    if (col < 0 || col >= columnCount() || isColumnHidden(col))
        return 0;
    return columnWidth(col);
}

void TqGrid::setColWidth(int col, int width)
{
    if (col < 0 || col >= columnCount())
        return;
    // A width of 0 or less hides the column and keeps its last width; a later positive width shows
    // it again at that width.
    setColumnHidden(col, width <= 0);
    if (width > 0)
        setColumnWidth(col, width);
}

void TqGrid::autoSize(int firstCol, int lastCol)
{
    // A negative or too large last index means the last column; for example autoSize(1, -1) on
    // five columns sizes columns 1 to 4.
    if (lastCol < 0 || lastCol >= columnCount())
        lastCol = columnCount() - 1;
    for (int c = std::max(firstCol, 0); c <= lastCol; ++c) {
        if (!isColumnHidden(c))
            resizeColumnToContents(c);
    }
}

// --- Current cell and mouse ---

void TqGrid::selectCell(int row, int col)
{
    // A pending edit is committed first; if its text is refused the current cell does not move.
    if (!finishEditing())
        return; // the refused text waits in its editor
    if (isValidCell(row, col))
        setCurrentCell(row, col);
}

// Puts the current cell on the first data cell when it is missing or sits in the fixed area, as a
// grid without a current cell would leave the forms' handlers nothing to read.
void TqGrid::ensureCurrentInData()
{
    // A grid with no data cells keeps whatever current cell it has.
    if (rowCount() <= m_fixedRows || columnCount() <= m_fixedCols)
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid() || isFixedCell(current.row(), current.column()))
        setCurrentCell(m_fixedRows, m_fixedCols);
}

QModelIndex TqGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // The base view computes the move; the result is then pushed out of the fixed area.
    const QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    if (!next.isValid())
        return next;
    // Example: with one fixed row, Up from row 1 gives row 0 and is clamped back to row 1, so the
    // cursor stays in the data.
    const int row = std::max(next.row(), m_fixedRows);
    const int col = std::max(next.column(), m_fixedCols);
    // When clamping leaves the grid, the current cell stays where it is.
    if (!isValidCell(row, col))
        return currentIndex();
    return model()->index(row, col);
}

// The last (first) visible data cell in Tab order.
bool TqGrid::atTabEnd(bool next) const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
        return true;
    auto visibleCol = [this](int col) { return !isColumnHidden(col) && columnWidth(col) > 0; };
    // The last and first rows and columns that can be reached, skipping hidden rows and hidden or
    // zero-width columns.
    int lastRow = rowCount() - 1;
    while (lastRow >= m_fixedRows && isRowHidden(lastRow))
        --lastRow;
    int firstRow = m_fixedRows;
    while (firstRow < rowCount() && isRowHidden(firstRow))
        ++firstRow;
    int lastCol = columnCount() - 1;
    while (lastCol >= m_fixedCols && !visibleCol(lastCol))
        --lastCol;
    int firstCol = m_fixedCols;
    while (firstCol < columnCount() && !visibleCol(firstCol))
        ++firstCol;
    // Forward, the end is reached on the last row at or past the last column; backward, on the
    // first row at or before the first column.
    if (next)
        return current.row() >= lastRow && current.column() >= lastCol;
    return current.row() <= firstRow && current.column() <= firstCol;
}

bool TqGrid::focusNextPrevChild(bool next)
{
    // Past the last cell Tab leaves the grid: the widget's own focus chain, not the view's, which
    // would move to the first cell again.
    if (!m_editor && atTabEnd(next))
        return QWidget::focusNextPrevChild(next); // NOLINT(bugprone-parent-virtual-call)
    // Otherwise the view moves the current cell, or, with an editor open, closes it with a Tab
    // hint that closeEditor handles.
    return QTableWidget::focusNextPrevChild(next);
}

// Keeps the cell under the mouse for handlers of click, -1 when the pointer is outside the cells.
void TqGrid::rememberMouse(const QPoint &pos)
{
    const QModelIndex index = indexAt(pos);
    m_mouseRow = index.isValid() ? index.row() : -1;
    m_mouseCol = index.isValid() ? index.column() : -1;
}

void TqGrid::mousePressEvent(QMouseEvent *event)
{
    rememberMouse(event->position().toPoint());
    // A press on a header cell neither moves the current cell nor starts anything.
    m_pressInFixed = m_mouseRow >= 0 && isFixedCell(m_mouseRow, m_mouseCol);
    // The base view gets no press, so the current cell and the edit triggers are untouched.
    if (m_pressInFixed) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

void TqGrid::mouseReleaseEvent(QMouseEvent *event)
{
    rememberMouse(event->position().toPoint());
    // The press flag is read and cleared at once, so it applies to this release only.
    const bool inFixed = std::exchange(m_pressInFixed, false);
    if (!inFixed)
        QTableWidget::mouseReleaseEvent(event);
    // click is emitted for every left release, on fixed cells too, after the mouse cell is
    // recorded.
    if (event->button() == Qt::LeftButton)
        emit click();
}

void TqGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    rememberMouse(event->position().toPoint());
    // A double click on a header cell opens no editor.
    if (m_mouseRow >= 0 && isFixedCell(m_mouseRow, m_mouseCol)) {
        event->accept();
        return;
    }
    QTableWidget::mouseDoubleClickEvent(event);
}

bool TqGrid::ownsWidget(const QWidget *widget) const
{
    // Walks past window boundaries too: a drop-down's popup list belongs to its editor.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (w == this)
            return true;
    }
    return false;
}

void TqGrid::onFocusChanged(QWidget *old, QWidget *now)
{
    // Both sides are judged with ownsWidget, so moving focus between the grid and its editor emits
    // nothing.
    const bool wasIn = ownsWidget(old);
    const bool isIn = ownsWidget(now);
    if (!wasIn && isIn)
        emit gotFocus();
    else if (wasIn && !isIn)
        emit lostFocus();
}

// --- Editing ---

void TqGrid::setEditable(bool on)
{
    // The flag is also checked in openEditor and toggleCheck, so turning it off blocks check
    // toggles as well as typing.
    m_editable = on;
    setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked
                       : QAbstractItemView::NoEditTriggers);
}

void TqGrid::editCurrentCell()
{
    // edit goes through openEditor, which may refuse.
    if (currentIndex().isValid())
        edit(currentIndex());
}

// Returns true when no editor is open afterwards; false means the text was refused and its editor
// stays.
bool TqGrid::finishEditing()
{
    if (!m_editor)
        return true;
    QWidget *editor = m_editor;
    // commitData runs storeEdit, which validates and either writes the text or marks it refused.
    commitData(editor);
    // A handler may already have closed the editor during the commit; only the same editor still
    // open is closed here.
    if (m_editor == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    // Example: a refused text leaves m_refused set; closeEditor then returns early and keeps
    // m_editor, so this gives false.
    return m_editor != editor;
}

void TqGrid::showEditProblem(const QString &text)
{
    // A problem shown with no editor open would belong to no cell, so it is ignored.
    if (!m_editor)
        return;
    // The note label is created once, as a child of the grid, and reused for later problems.
    if (!m_editNote) {
        m_editNote = new QLabel(this);
        m_editNote->setObjectName(QStringLiteral("editNote"));
        m_editNote->setWordWrap(true);
        m_editNote->setForegroundRole(QPalette::ToolTipText);
        m_editNote->setBackgroundRole(QPalette::ToolTipBase);
        m_editNote->setAutoFillBackground(true);
        m_editNote->setFrameShape(QFrame::Box);
        m_editNote->setMargin(2);
    }
    m_editNote->setText(text);
    // The editor's tooltip repeats the text; hideEditNote clears both.
    m_editor->setToolTip(text);
    placeEditNote();
    m_editNote->show();
    m_editNote->raise();
}

QString TqGrid::editProblem() const
{
    // Empty once the note is hidden, which happens on any change of the editor's text, or when no
    // editor is open.
    return m_editNote && m_editor && !m_editNote->isHidden() ? m_editNote->text() : QString();
}

// Under the editor, or above it when the grid has no room below.
void TqGrid::placeEditNote()
{
    if (!m_editNote || !m_editor)
        return;
    const QRect cell(m_editor->mapTo(this, QPoint(0, 0)), m_editor->size());
    // At least 240 pixels or the cell's width, but never wider than the grid: a cell 80 wide in a
    // grid 600 wide gives 240, in a grid 200 wide gives 200.
    const int noteWidth = std::min(std::max(cell.width(), 240), width());
    m_editNote->setFixedWidth(noteWidth);
    m_editNote->adjustSize();
    // The left edge is clamped so the note stays inside the grid.
    const int x = std::clamp(cell.left(), 0, std::max(width() - noteWidth, 0));
    int y = cell.bottom() + 1;
    // When the note would pass the grid's bottom it moves above the cell, but never above the
    // grid's top.
    if (y + m_editNote->height() > height())
        y = std::max(cell.top() - m_editNote->height(), 0);
    m_editNote->move(x, y);
}

void TqGrid::hideEditNote()
{
    if (m_editNote)
        m_editNote->hide();
    if (m_editor)
        m_editor->setToolTip(QString());
}

QWidget *TqGrid::openEditor(int row, int col, QWidget *parent)
{
    // Cells with a check box are toggled instead, never edited as text; a second editor is never
    // opened while one is open.
    if (!m_editable || m_editor || !isValidCell(row, col) || isFixedCell(row, col) ||
        cellChecked(row, col) != CheckState::None)
        return nullptr;
    // The list is cleared before beforeEdit, so only a list set by this handler call makes a
    // combo.
    m_comboList.clear();
    bool cancel = false;
    // cancel starts false; a handler refuses the edit by setting it true.
    emit beforeEdit(row, col, cancel);
    // The handler may have refused, or reshaped the grid under the cell.
    if (cancel || !m_editable || !isValidCell(row, col))
        return nullptr;

    QWidget *editor;
    // A non-empty list makes a combo box, else a line edit.
    if (!m_comboList.isEmpty()) {
        auto *combo = new QComboBox(parent);
        // The list is split on "|": "Air|N2" gives two entries.
        combo->addItems(m_comboList.split(QLatin1Char('|')));
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            hideEditNote();
            // Loading the cell's own text sets m_loadingEditor, so only the user's changes emit
            // changeEdit.
            if (!m_loadingEditor)
                emit changeEdit();
        });
        editor = combo;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        connect(line, &QLineEdit::textChanged, this, [this] {
            hideEditNote();
            if (!m_loadingEditor)
                emit changeEdit();
        });
        editor = line;
    }
    // The editor shows the cell's own font, or the grid's when the cell has none.
    editor->setFont(cellFont(row, col));
    m_editor = editor;
    m_editRow = row;
    m_editCol = col;
    // The per-edit flags start clear for each new editor, so nothing left from a previous edit
    // carries over.
    m_validated = false;
    m_afterEditPending = false;
    m_refused = false;
    return editor;
}

void TqGrid::loadEditor(QWidget *editor, const QString &text)
{
    // The flag stays set for the whole load, so the editor's change signals emit no changeEdit.
    m_loadingEditor = true;
    // A text missing from the combo's list gives -1, which leaves no entry selected.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(combo->findText(text));
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
    m_loadingEditor = false;
}

QString TqGrid::textOf(const QWidget *editor)
{
    if (const auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    if (const auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    return QString();
}

bool TqGrid::validateOpenEdit()
{
    // Returns false with no editor open; the guard also stops a second validation while a
    // handler's own one runs.
    if (!m_editor || m_validating)
        return false;
    bool cancel = false;
    // The flag stays set while the handler runs, so storeEdit can see a commit it triggers.
    m_validating = true;
    emit validateEdit(m_editRow, m_editCol, cancel);
    m_validating = false;
    return !cancel;
}

void TqGrid::storeEdit(QWidget *editor, int row, int col)
{
    // A commit while the validate handler runs (it opened a box and the editor lost the focus)
    // belongs to the commit already under way.
    if (editor != m_editor || m_validating)
        return;
    // An Enter already validated by filterEditorKey sets this flag, so the handler is not asked
    // twice; it is cleared in every case.
    const bool validated = std::exchange(m_validated, false);
    if (!validated && !validateOpenEdit()) {
        m_refused = true;
        return;
    }
    // The validation handler may have closed the editor; then nothing is written.
    if (editor != m_editor)
        return;
    // The text goes in through setCellText, so dataChanged and the merges follow.
    setCellText(row, col, textOf(editor));
    m_afterEditPending = true; // afterEdit follows once the editor is closed
}

void TqGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Editors this grid did not open, and null, go straight to the base view.
    if (editor != m_editor || !editor) {
        QTableWidget::closeEditor(editor, hint);
        return;
    }
    // A refused text stays for a correction; only Escape (or a reshaped grid) drops it.
    if (std::exchange(m_refused, false) && hint != QAbstractItemDelegate::RevertModelCache)
        return;
    // From here the edit is really over: the note, the editor and the flags are cleared before any
    // signal, so handlers see no open edit.
    hideEditNote();
    const int row = m_editRow;
    const int col = m_editCol;
    // Taken before the editor is cleared, since afterEdit must not fire for an edit that wrote
    // nothing.
    const bool after = std::exchange(m_afterEditPending, false);
    m_editor.clear();
    m_editRow = m_editCol = -1;
    m_validated = false;

    // Tab and Backtab move to the neighbouring cell without opening an editor there.
    QModelIndex next;
    bool leave = false; // Tab past the last cell (Backtab before the first) leaves the grid
    // The Tab target is computed before closing, while the current cell is still the edited one.
    const bool forward = hint == QAbstractItemDelegate::EditNextItem;
    if (forward || hint == QAbstractItemDelegate::EditPreviousItem) {
        leave = atTabEnd(forward);
        if (!leave)
            next = moveCursor(forward ? MoveNext : MovePrevious, Qt::NoModifier);
        hint = QAbstractItemDelegate::NoHint;
    }
    // The Tab hints were turned into NoHint, so the base view opens no editor in the next cell.
    QTableWidget::closeEditor(editor, hint);
    // afterEdit follows the close, so its handler may open another editor or move the current
    // cell.
    if (after)
        emit afterEdit(row, col);
    // The move to the next cell comes after afterEdit, so the handler sees the edited cell as
    // current.
    if (next.isValid())
        setCurrentIndex(next);
    else if (leave)
        QWidget::focusNextPrevChild(forward); // NOLINT(bugprone-parent-virtual-call): leaves the grid
}

bool TqGrid::filterEditorKey(QWidget *editor, QKeyEvent *event)
{
    // The replacement key sent below passes through unfiltered, and keys of other editors are
    // ignored.
    if (m_forwardingKey || editor != m_editor)
        return false;
    // Enter is validated here, before the delegate commits, so a refusal keeps the editor open
    // without writing anything.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (!validateOpenEdit())
            return true; // refused: the editor stays open for a correction
        // Marks this edit as validated so storeEdit does not ask the handler again.
        m_validated = true;
        return false; // the delegate commits and closes
    }
    // Keys that type nothing (arrows, Tab, Escape, shortcuts) go to the editor unchanged and are
    // not offered to the handler.
    const int typed = typedKeyCode(event);
    if (typed == 0)
        return false;
    int key = typed;
    // The handler may keep the key, change it, or set it to 0 to drop it.
    emit keyPressEdit(m_editRow, m_editCol, key);
    // Example: a handler that finishes or cancels the edit during the signal leaves no editor; the
    // key is then swallowed.
    if (editor != m_editor)
        return true; // the handler ended the edit
    // An unchanged key goes on to the editor as typed.
    if (key == typed)
        return false;
    // A changed key outside 1..0xFFFF is dropped, not typed.
    if (key <= 0 || key > 0xFFFF)
        return true; // dropped
    // Type the handler's key instead: Backspace, or the character with its matching Qt key code
    // (Qt's codes for printable ASCII are the upper-case characters).
    const QChar ch(key);
    // Example: a handler turning 'a' (97) into 'A' (65) gives Qt key 65 with text "A"; a code from
    // 0x80 up is sent as an unknown key with its character as text.
    const int qtKey = key == BackspaceCode ? int(Qt::Key_Backspace)
                      : key < 0x80         ? int(ch.toUpper().unicode())
                                           : int(Qt::Key_unknown);
    QKeyEvent replacement(QEvent::KeyPress, qtKey, Qt::NoModifier,
                          key == BackspaceCode ? QString() : QString(ch));
    // The flag makes this same filter pass the replacement on to the editor.
    m_forwardingKey = true;
    QCoreApplication::sendEvent(editor, &replacement);
    m_forwardingKey = false;
    return true;
}

void TqGrid::toggleCheck(int row, int col)
{
    // The same gate as openEditor, except that only cells with a check box qualify.
    if (!m_editable || m_editor || !isValidCell(row, col) || isFixedCell(row, col) ||
        cellChecked(row, col) == CheckState::None)
        return;
    // The list is cleared as before any edit, though a toggle opens no editor.
    m_comboList.clear();
    bool cancel = false;
    emit beforeEdit(row, col, cancel);
    if (cancel || !isValidCell(row, col))
        return;
    // The state is read again, since the beforeEdit handler may have changed or removed the box.
    const CheckState state = cellChecked(row, col);
    if (state == CheckState::None)
        return;
    // afterEdit follows at once, as there is no editor to close.
    setCellChecked(row, col, state == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked);
    emit afterEdit(row, col);
}

QString TqGrid::editText() const
{
    return m_editor ? textOf(m_editor) : QString();
}

void TqGrid::setEditText(const QString &text)
{
    // A text not in the combo's list leaves the selection unchanged; with no editor open nothing
    // happens.
    if (auto *combo = qobject_cast<QComboBox *>(m_editor.data())) {
        const int index = combo->findText(text);
        if (index >= 0)
            combo->setCurrentIndex(index);
    } else if (auto *line = qobject_cast<QLineEdit *>(m_editor.data())) {
        line->setText(text);
    }
}

int TqGrid::editSelStart() const
{
    const auto *line = qobject_cast<const QLineEdit *>(m_editor.data());
    if (!line)
        return 0;
    // Without a selection the cursor position is reported, so the start always has a meaning.
    return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
}

void TqGrid::setEditSelStart(int start)
{
    // The start is clamped into the text, from 0 to its length.
    if (auto *line = qobject_cast<QLineEdit *>(m_editor.data()))
        line->setCursorPosition(std::clamp(start, 0, int(line->text().size())));
}

int TqGrid::editSelLength() const
{
    const auto *line = qobject_cast<const QLineEdit *>(m_editor.data());
    return line ? int(line->selectedText().size()) : 0;
}

void TqGrid::setEditSelLength(int length)
{
    auto *line = qobject_cast<QLineEdit *>(m_editor.data());
    if (!line)
        return;
    const int start = editSelStart();
    // The selection runs from the current start and is clamped to the text left: "12345" with
    // start 2 and length 10 selects 3 characters.
    line->setSelection(start, std::clamp(length, 0, std::max(int(line->text().size()) - start, 0)));
}
