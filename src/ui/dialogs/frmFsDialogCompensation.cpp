// frmFsDialog: the thermal compensation grid vfgCompensation. Each block of rows is one command
// group: a header row (captions, an execute command for some), a read row and, for writable
// groups, a write row whose value cells can be edited. A click on a command cell sends it at once.

#include "ui/dialogs/frmFsDialog.h"

#include "app/Messages.h"
#include "ui/MessageBoxes.h"
#include "ui/grid/TqGrid.h"

#include <QLabel>

#include <vector>

namespace {

constexpr int FirstValueCol = 2;

struct Block
{
    int firstRow;
    int caption;        // text number of the block caption
    QString code;       // two-letter command code
    QString execute;    // command of the header row, empty when none
    QStringList labels; // sub-captions of the value columns
    bool writable;
    int rows() const { return writable ? 3 : 2; }
};

QStringList texts(std::initializer_list<int> numbers)
{
    QStringList out;
    for (int n : numbers)
        out << LoadMessage(n);
    return out;
}

QStringList latin(std::initializer_list<const char *> words)
{
    QStringList out;
    for (const char *w : words)
        out << QString::fromLatin1(w);
    return out;
}

const std::vector<Block> &blocks()
{
    static const std::vector<Block> table = [] {
        const QStringList flags = latin({"LEL ZERO FLG", "LEL ZERO", "LEL SPAN FLG", "LEL SPAN",
                                         "vol ZERO FLG", "vol ZERO", "vol SPAN FLG", "vol SPAN"});
        const QStringList value = texts({9326});
        const QStringList hot = texts({9322, 9323, 9324, 9325});
        const QStringList cold = texts({9327, 9328, 9329, 9330});
        const QString none;
        return std::vector<Block>{
            {0, 9300, QStringLiteral("CN"), none, texts({9301, 9302}), false},
            {2, 9303, QStringLiteral("OG"), none, latin({"lo", "hi"}), false},
            {4, 9304, QStringLiteral("VG"), none, latin({"lo", "hi"}), false},
            {6, 9305, QStringLiteral("V2"), none, texts({9306, 9307, 9308, 9309, 9310, 9311}), false},
            {8, 9340, QStringLiteral("C2"), QStringLiteral("C2,E,"), flags, true},
            {11, 9341, QStringLiteral("C1"), QStringLiteral("C1,E,"), flags, true},
            {14, 9313, QStringLiteral("CC"), none, hot, true},
            {17, 9314, QStringLiteral("CF"), none, value, true},
            {20, 9315, QStringLiteral("CM"), none, value, true},
            {23, 9316, QStringLiteral("CA"), none, cold, true},
            {26, 9317, QStringLiteral("CD"), none, value, true},
            {29, 9318, QStringLiteral("CL"), none, value, true},
            {32, 9331, QStringLiteral("CB"), none, texts({9334, 9335, 9336, 9337}), true},
            {35, 9338, QStringLiteral("CE"), none, value, true},
            {38, 9339, QStringLiteral("CK"), none, value, true},
            {41, 9319, QStringLiteral("C3"), none, hot, true},
            {44, 9320, QStringLiteral("C4"), none, cold, true},
            {47, 9321, QStringLiteral("C5"), QStringLiteral("C5,E,"),
             latin({"LEL ZERO FLG", "LEL ZERO", "vol ZERO FLG", "vol ZERO"}), true},
            {50, 9342, QStringLiteral("C8"), QStringLiteral("C8,E,"),
             latin({"ZERO FLG", "ZERO", "SPAN FLG", "SPAN"}), true},
            {53, 9343, QStringLiteral("CW"), none, texts({9347, 9348}), true},
            {56, 9344, QStringLiteral("CY"), none, value, true},
            {59, 9345, QStringLiteral("CV"), none, texts({9349, 9350}), true},
            {62, 9346, QStringLiteral("CX"), none, value, true},
        };
    }();
    return table;
}

const Block *blockOf(int row)
{
    for (const Block &b : blocks())
        if (row >= b.firstRow && row < b.firstRow + b.rows())
            return &b;
    return nullptr;
}

// Rows whose command cells are grey and whose write rows are locked unless the instrument is a
// TQ-5500: the blocks the other models lack.
bool lackedByModel(int row)
{
    return (row >= 11 && row <= 13) || (row >= 33 && row <= 40) || (row >= 50 && row <= 64);
}

} // namespace

void frmFsDialog::setupCompensationGrid()
{
    connect(m_vfgCompensation, &TqGrid::beforeEdit, this, &frmFsDialog::vfgCompensation_BeforeEdit);
    connect(m_vfgCompensation, &TqGrid::click, this, &frmFsDialog::vfgCompensation_Click);
}

void frmFsDialog::FillCompensationGrid()
{
    TqGrid *g = m_vfgCompensation;
    g->setUpdatesEnabled(false);
    g->clearCells();
    g->setCols(CompensationResultCol + 1);
    g->setRows(CompensationRows);
    g->setFixedCols(1);
    g->setMergeCol(0, true);
    const QColor lockedColor = g->backColorFixed();
    for (const Block &b : blocks()) {
        const QString caption = LoadMessage(b.caption);
        for (int r = b.firstRow; r < b.firstRow + b.rows(); ++r) {
            g->setCellText(r, 0, caption);
            const bool writeRow = r == b.firstRow + 2;
            for (int c = 1; c <= CompensationResultCol; ++c) {
                // Only the value cells a write command carries can be edited.
                const bool editable = writeRow && c >= FirstValueCol && c < FirstValueCol + b.labels.size();
                if (!editable)
                    g->setCellBackColor(r, c, lockedColor);
            }
        }
        g->setCellText(b.firstRow, 1, b.execute);
        for (int i = 0; i < b.labels.size(); ++i)
            g->setCellText(b.firstRow, FirstValueCol + i, b.labels.at(i));
        g->setCellText(b.firstRow + 1, 1, b.code + QStringLiteral(",R,"));
        if (b.writable)
            g->setCellText(b.firstRow + 2, 1, b.code + QStringLiteral(",W,"));
    }
    for (int r = 1; r < g->rows(); ++r)
        RefreshCompensationRow(r);
    g->autoSize(0);
    g->setUpdatesEnabled(true);
    const QString model = m_link.modelName ? m_link.modelName() : QString();
    if (model != QLatin1String("TQ-5500"))
        greyMissingBlocks();
}

void frmFsDialog::greyMissingBlocks()
{
    TqGrid *g = m_vfgCompensation;
    for (int r = 0; r < g->rows(); ++r) {
        if (!lackedByModel(r))
            continue;
        g->setCellForeColor(r, 1, Grey);
        const Block *b = blockOf(r);
        if (b && b->writable && r == b->firstRow + 2)
            for (int c = FirstValueCol; c < CompensationResultCol; ++c)
                g->setCellBackColor(r, c, g->backColorFixed());
    }
}

// Shows the model's values of the row's command group in its read or write row.
void frmFsDialog::RefreshCompensationRow(int row)
{
    const Block *b = blockOf(row);
    if (!b || row == b->firstRow || !m_instrument)
        return;
    const QStringList fields = m_instrument->CalibFields(b->code);
    for (int i = 0; i < CompensationValueCols - FirstValueCol; ++i) {
        const bool shown = i < b->labels.size() && i < fields.size();
        m_vfgCompensation->setCellText(row, FirstValueCol + i, shown ? fields.at(i) : QString());
    }
}

void frmFsDialog::vfgCompensation_BeforeEdit(int row, int col, bool &cancel)
{
    if (col < FirstValueCol || locked(m_vfgCompensation, row, col))
        cancel = true;
}

void frmFsDialog::vfgCompensation_Click()
{
    if (m_vfgCompensation->mouseCol() == 1)
        clickCompensation(m_vfgCompensation->mouseRow());
}

QString frmFsDialog::compensationCommand(int row) const
{
    QString command = m_vfgCompensation->cellText(row, 1);
    if (!command.contains(QLatin1String(",W,")))
        return command;
    for (int c = FirstValueCol; c < CompensationValueCols; ++c) {
        const QString value = m_vfgCompensation->cellText(row, c);
        if (!value.isEmpty())
            command += value + QLatin1Char(',');
    }
    command.chop(1);
    return command;
}

void frmFsDialog::clickCompensation(int row)
{
    TqGrid *g = m_vfgCompensation;
    if (m_sending || !m_link.connected || !m_link.sendCompensation || !m_link.connected())
        return;
    if (g->cellText(row, 1).isEmpty() || g->cellForeColor(row, 1) == Grey)
        return;
    g->finishEditing();
    m_sending = true;
    g->setCellBackColor(row, 1, Green);
    g->refresh();
    const bool ok = m_link.sendCompensation(compensationCommand(row));
    g->setCellBackColor(row, 1, g->backColorFixed());
    m_sending = false;
    showCompensationResult(row, ok);
    if (ok)
        RefreshCompensationRow(row);
    else
        MessageBoxes::show({LoadMessage(5001), QStringLiteral("Fail"), MessageBoxes::Icon::NoIcon,
                            MessageBoxes::Buttons::Ok},
                           this);
}

// The row's last outcome stays beside it: "OK" only when the instrument confirmed the command.
void frmFsDialog::showCompensationResult(int row, bool ok)
{
    TqGrid *g = m_vfgCompensation;
    g->setCellText(row, CompensationResultCol, ok ? QStringLiteral("OK") : QStringLiteral("Fail"));
    g->setCellForeColor(row, CompensationResultCol, ok ? QColor(0, 128, 0) : Red);
    g->autoSize(CompensationResultCol, CompensationResultCol);
    m_lblCompensationResult->setText(QStringLiteral("%1  %2").arg(
        compensationCommand(row), ok ? QStringLiteral("OK") : QStringLiteral("Fail")));
    m_lblCompensationResult->setStyleSheet(ok ? QString() : QStringLiteral("color: rgb(255, 0, 0);"));
}
