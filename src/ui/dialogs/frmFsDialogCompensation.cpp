// frmFsDialog: the thermal compensation grid vfgCompensation. Each block of rows is one command
// group: a header row (captions, an execute command for some), a read row and, for writable
// groups, a write row whose value cells can be edited. A click on a command cell sends it at once.

#include "ui/dialogs/frmFsDialog.h"

#include "app/Messages.h"
#include "protocol/FieldCodec.h"
#include "ui/MessageBoxes.h"
#include "ui/grid/TqGrid.h"

#include <QLabel>
#include <QPushButton>

#include <vector>

namespace {

// Column 0 holds the caption, column 1 the command, and values start at column 2.
// CompensationValueCols of 10 leaves value columns 2..9, eight in all, as many as the largest
// label list.
constexpr int FirstValueCol = 2;

// One command group of the compensation grid: a header row, a read row and, when writable, a write
// row. Blocks lie back to back from firstRow.
struct Block
{
    int firstRow;
    Msg caption;        // the block caption
    QString code;       // two-letter command code
    QString execute;    // command of the header row, empty when none
    QStringList labels; // sub-captions of the value columns
    bool writable;
    // The header row plus the read row, plus a write row when the group can be written.
    int rows() const { return writable ? 3 : 2; }
};

QStringList texts(std::initializer_list<Msg> numbers)
{
    QStringList out;
    for (Msg n : numbers)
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
    // The table is built once, on the first call. Its translated labels are the LoadMessage texts
    // of that moment. The rows run 0, 2, 4, 6 for the four two-row blocks, then every 3 from 8 up
    // to 62. The last block ends at 65, which is CompensationRows.
    static const std::vector<Block> table = [] {
        const QStringList flags = latin({"LEL ZERO FLG", "LEL ZERO", "LEL SPAN FLG", "LEL SPAN",
                                         "vol ZERO FLG", "vol ZERO", "vol SPAN FLG", "vol SPAN"});
        const QStringList value = texts({Msg::Value});
        const QStringList hot =
            texts({Msg::HotLELSquare, Msg::HotLELTemperature, Msg::HotVolSquare, Msg::HotVolTemperature});
        const QStringList cold =
            texts({Msg::ColdLELSquare, Msg::ColdLELTemperature, Msg::ColdVolSquare, Msg::ColdVolTemperature});
        const QString none;
        return std::vector<Block>{
            {0, Msg::ConfirmConnection, QStringLiteral("CN"), none, texts({Msg::IR, Msg::Oxy}), false},
            {2, Msg::IRTemperature, QStringLiteral("OG"), none, latin({"lo", "hi"}), false},
            {4, Msg::IRSquare, QStringLiteral("VG"), none, latin({"lo", "hi"}), false},
            {6, Msg::IRSquareTemperatureConcentration, QStringLiteral("V2"), none,
             texts({Msg::LOSquare, Msg::LOTemperature, Msg::LOConcentration, Msg::HISquare,
                    Msg::HITemperature, Msg::HIConcentration}),
             false},
            {8, Msg::ColdThermalCompensationCoefficient, QStringLiteral("C2"), QStringLiteral("C2,E,"), flags,
             true},
            {11, Msg::HotThermalCompensationCoefficient, QStringLiteral("C1"), QStringLiteral("C1,E,"), flags,
             true},
            {14, Msg::HotZero, QStringLiteral("CC"), none, hot, true},
            {17, Msg::HotLELSpan, QStringLiteral("CF"), none, value, true},
            {20, Msg::HotVolSpan, QStringLiteral("CM"), none, value, true},
            {23, Msg::ColdZero, QStringLiteral("CA"), none, cold, true},
            {26, Msg::ColdLELSpan, QStringLiteral("CD"), none, value, true},
            {29, Msg::ColdVolSpan, QStringLiteral("CL"), none, value, true},
            {32, Msg::MidZero, QStringLiteral("CB"), none,
             texts({Msg::MidLELSquare, Msg::MidLELTemperature, Msg::MidVolSquare, Msg::MidVolTemperature}),
             true},
            {35, Msg::MidLELSpan2, QStringLiteral("CE"), none, value, true},
            {38, Msg::MidVolSpan2, QStringLiteral("CK"), none, value, true},
            {41, Msg::CircuitHotZero, QStringLiteral("C3"), none, hot, true},
            {44, Msg::CircuitColdZero, QStringLiteral("C4"), none, cold, true},
            {47, Msg::ThermalCompensationCoefficient, QStringLiteral("C5"), QStringLiteral("C5,E,"),
             latin({"LEL ZERO FLG", "LEL ZERO", "vol ZERO FLG", "vol ZERO"}), true},
            {50, Msg::CO2ThermalCompensationCoefficient, QStringLiteral("C8"), QStringLiteral("C8,E,"),
             latin({"ZERO FLG", "ZERO", "SPAN FLG", "SPAN"}), true},
            {53, Msg::CO2HotZero, QStringLiteral("CW"), none, texts({Msg::HotSquare, Msg::HotTemperature}),
             true},
            {56, Msg::CO2HotSpan, QStringLiteral("CY"), none, value, true},
            {59, Msg::CO2ColdZero, QStringLiteral("CV"), none, texts({Msg::ColdSquare, Msg::ColdTemperature}),
             true},
            {62, Msg::CO2ColdSpan, QStringLiteral("CX"), none, value, true},
        };
    }();
    return table;
}

const Block *blockOf(int row)
{
    // A linear search over the blocks; rows outside every block give null.
    for (const Block &b : blocks())
        if (row >= b.firstRow && row < b.firstRow + b.rows())
            return &b;
    return nullptr;
}

// Rows whose command cells are grey and whose write rows are locked unless the instrument is a
// TQ-5500: the blocks the other models lack.
bool lackedByModel(int row)
{
    // 11–13 is the whole C1 block. 33–40 is the read and write rows of the CB block plus the CE
    // and CK blocks. 50–64 covers the C8, CW, CY, CV and CX blocks.
    return (row >= 11 && row <= 13) || (row >= 33 && row <= 40) || (row >= 50 && row <= 64);
}

} // namespace

void frmFsDialog::setupCompensationGrid()
{
    connect(m_vfgCompensation, &TqGrid::beforeEdit, this, &frmFsDialog::vfgCompensation_BeforeEdit);
    connect(m_vfgCompensation, &TqGrid::click, this, &frmFsDialog::vfgCompensation_Click);
    connect(m_vfgCompensation, &TqGrid::validateEdit, this, &frmFsDialog::vfgCompensation_ValidateEdit);
}

void frmFsDialog::FillCompensationGrid()
{
    TqGrid *g = m_vfgCompensation;
    // Painting is switched off while all 65 × 11 cells are refilled.
    g->setUpdatesEnabled(false);
    g->clearCells();
    g->setCols(CompensationResultCol + 1);
    g->setRows(CompensationRows);
    g->setFixedCols(1);
    // Column 0 repeats the block caption on each of its rows; merging shows it as one cell per
    // block.
    g->setMergeCol(0, true);
    const QColor lockedColor = g->backColorFixed();
    for (const Block &b : blocks()) {
        const QString caption = LoadMessage(b.caption);
        for (int r = b.firstRow; r < b.firstRow + b.rows(); ++r) {
            g->setCellText(r, 0, caption);
            // The write row is the third row of a block; two-row blocks never reach it.
            const bool writeRow = r == b.firstRow + 2;
            for (int c = 1; c <= CompensationResultCol; ++c) {
                // Only the value cells a write command carries can be edited.
                const bool editable = writeRow && c >= FirstValueCol && c < FirstValueCol + b.labels.size();
                if (!editable)
                    g->setCellBackColor(r, c, lockedColor);
            }
        }
        // The header row's command cell holds the execute command, or nothing. An empty command
        // cell makes clickCompensation ignore the click.
        g->setCellText(b.firstRow, 1, b.execute);
        for (int i = 0; i < b.labels.size(); ++i)
            g->setCellText(b.firstRow, FirstValueCol + i, b.labels.at(i));
        g->setCellText(b.firstRow + 1, 1, b.code + QStringLiteral(",R,"));
        if (b.writable)
            g->setCellText(b.firstRow + 2, 1, b.code + QStringLiteral(",W,"));
    }
    // Row 0 is a header row, which RefreshCompensationRow skips anyway.
    for (int r = 1; r < g->rows(); ++r)
        RefreshCompensationRow(r);
    g->autoSize(0);
    g->setUpdatesEnabled(true);
    // Without a modelName function the model name is empty, so the blocks are greyed. The name
    // must match "TQ-5500" exactly.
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
        // The grey foreground is what clickCompensation tests to refuse sending this row's
        // command.
        g->setCellForeColor(r, 1, Grey);
        const Block *b = blockOf(r);
        // A lacked write row gets the fixed colour across columns 2..9, so locked() makes
        // vfgCompensation_BeforeEdit refuse every value cell.
        if (b && b->writable && r == b->firstRow + 2)
            for (int c = FirstValueCol; c < CompensationResultCol; ++c)
                g->setCellBackColor(r, c, g->backColorFixed());
    }
}

// Shows the model's values of the row's command group in its read or write row.
void frmFsDialog::RefreshCompensationRow(int row)
{
    const Block *b = blockOf(row);
    // Header rows carry captions, not values; without an instrument there are no values to show.
    if (!b || row == b->firstRow || !m_instrument)
        return;
    // The read row and the write row both show the model's current fields of the code. Cells past
    // the labels or past the fields are blanked: for CF only column 2 is filled and columns 3..9
    // are cleared.
    const QStringList fields = m_instrument->CalibFields(b->code);
    for (int i = 0; i < CompensationValueCols - FirstValueCol; ++i) {
        const bool shown = i < b->labels.size() && i < fields.size();
        m_vfgCompensation->setCellText(row, FirstValueCol + i, shown ? fields.at(i) : QString());
    }
}

void frmFsDialog::vfgCompensation_BeforeEdit(int row, int col, bool &cancel)
{
    // The caption and command columns are never edited, and neither is any cell coloured as
    // locked.
    if (col < FirstValueCol || locked(m_vfgCompensation, row, col))
        cancel = true;
}

// Why the value in column `col` of a write row may not go out; empty when it may. A comma would
// add a field to the command, so only numbers pass: decimal, or hexadecimal as the flags and
// coefficients travel ("1F00").
QString frmFsDialog::compensationProblem(int row, int col, const QString &text) const
{
    const Block *b = blockOf(row);
    // QStringList::value gives an empty label for an index outside the list. The row in the
    // message is the 0-based grid row.
    const QString label = b ? b->labels.value(col - FirstValueCol) : QString();
    if (FieldCodec::isConstant(text.trimmed()))
        return {};
    return LoadMessage(Msg::CompensationNotNumber, {label, QString::number(row), text.trimmed()});
}

void frmFsDialog::vfgCompensation_ValidateEdit(int row, int col, bool &cancel)
{
    TqGrid *g = m_vfgCompensation;
    const QString text = g->editText();
    if (text.trimmed().isEmpty())
        return; // left empty for now; the command is refused until it holds a number
    const QString why = compensationProblem(row, col, text);
    if (why.isEmpty()) {
        // The trimmed text is stored, so the command later carries no spaces.
        g->setEditText(text.trimmed());
        return;
    }
    cancel = true;
    g->showEditProblem(why);
}

void frmFsDialog::vfgCompensation_Click()
{
    // Only clicks on the command column send anything; a click elsewhere just selects.
    if (m_vfgCompensation->mouseCol() == 1)
        clickCompensation(m_vfgCompensation->mouseRow());
}

QString frmFsDialog::compensationCommand(int row) const
{
    // Header and read commands go out exactly as shown, for example "C2,R," or "C2,E,".
    QString command = m_vfgCompensation->cellText(row, 1);
    const Block *b = blockOf(row);
    if (!command.contains(QLatin1String(",W,")) || !b)
        return command;
    // Every field of the group, always as many as it has.
    QStringList values;
    for (int i = 0; i < b->labels.size(); ++i)
        values << m_vfgCompensation->cellText(row, FirstValueCol + i).trimmed();
    // For example, CF's write row holding "120" gives "CF,W,120". An empty value cell still takes
    // its place as an empty field, so the field count stays fixed.
    return command + values.join(u',');
}

void frmFsDialog::clickCompensation(int row)
{
    TqGrid *g = m_vfgCompensation;
    // One command at a time. A missing link function, or an instrument that is not connected,
    // makes the click do nothing.
    if (m_sending || !m_link.connected || !m_link.sendCompensation || !m_link.connected())
        return;
    if (g->cellText(row, 1).isEmpty() || g->cellForeColor(row, 1) == Grey)
        return;
    // An open editor is committed first, so the command carries what was just typed.
    if (!g->finishEditing()) {
        MessageBoxes::critical(g->editProblem(), LoadMessage(Msg::SetupProgramTitle), this);
        return;
    }
    // Each value of a write row is checked, including empty ones. The first bad value stops the
    // send with its reason.
    if (const Block *b = blockOf(row); b && g->cellText(row, 1).contains(QLatin1String(",W,"))) {
        for (int i = 0; i < b->labels.size(); ++i) {
            const int col = FirstValueCol + i;
            const QString why = compensationProblem(row, col, g->cellText(row, col));
            if (!why.isEmpty()) {
                MessageBoxes::critical(why, LoadMessage(Msg::SetupProgramTitle), this);
                return;
            }
        }
    }
    // While m_sending is set, reject() cancels instead of closing and further clicks are ignored.
    // OK is disabled so the dialog cannot be accepted during the send.
    m_sending = true;
    m_cmdOK->setEnabled(false);
    g->setCellBackColor(row, 1, Green);
    m_lblCompensationResult->setStyleSheet(QString());
    m_lblCompensationResult->setText(LoadMessage(Msg::CompensationSending, {compensationCommand(row)}));
    // Repainting now shows the green cell and the "sending" text before sendCompensation waits for
    // its answer.
    g->refresh();
    const bool ok = m_link.sendCompensation(compensationCommand(row));
    // The failure text is requested only on failure, and only when the link supplies it.
    const QString why = ok || !m_link.failureText ? QString() : m_link.failureText();
    // The green cell, the OK button and the flag are restored before the result and any message
    // box appear.
    g->setCellBackColor(row, 1, g->backColorFixed());
    m_cmdOK->setEnabled(true);
    m_sending = false;
    showCompensationResult(row, ok, why);
    // On success the row is reloaded from the model, which then holds the values the instrument
    // answered.
    if (ok)
        RefreshCompensationRow(row);
    else
        MessageBoxes::critical(compensationFailure(row, why), LoadMessage(Msg::SetupProgramTitle), this);
}

QString frmFsDialog::compensationFailure(int row, const QString &why) const
{
    const Block *b = blockOf(row);
    const QString group = b ? LoadMessage(b->caption) : QString();
    // With no reason given, the message falls back to WriteNoAnswer.
    return LoadMessage(Msg::CompensationFailed, {group, compensationCommand(row),
                                                 why.isEmpty() ? LoadMessage(Msg::WriteNoAnswer) : why});
}

// The row's last outcome stays beside it: "OK" only when the instrument confirmed the command.
void frmFsDialog::showCompensationResult(int row, bool ok, const QString &why)
{
    TqGrid *g = m_vfgCompensation;
    g->setCellText(row, CompensationResultCol, ok ? QStringLiteral("OK") : QStringLiteral("Fail"));
    g->setCellForeColor(row, CompensationResultCol, ok ? QColor(0, 128, 0) : Red);
    g->setCellToolTip(row, CompensationResultCol, ok ? QString() : compensationFailure(row, why));
    // Only the result column is resized, to fit "OK" or "Fail".
    g->autoSize(CompensationResultCol, CompensationResultCol);
    m_lblCompensationResult->setText(ok ? QStringLiteral("%1  OK").arg(compensationCommand(row))
                                        : compensationFailure(row, why));
    m_lblCompensationResult->setStyleSheet(ok ? QString() : QStringLiteral("color: rgb(255, 0, 0);"));
}
