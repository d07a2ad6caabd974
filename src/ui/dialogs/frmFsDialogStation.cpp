// frmFsDialog: the station list grid vfgStation (128 names of at most 16 station characters),
// its left-space counter and the "Station.csv" export and import.

#include "ui/dialogs/frmFsDialog.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/TextFilters.h"
#include "config/StationCsv.h"
#include "ui/FileDialogs.h"
#include "ui/FormUtils.h"
#include "ui/MessageBoxes.h"
#include "ui/grid/TqGrid.h"

#include <QDir>
#include <QLabel>

namespace {

constexpr int BackspaceKey = 8;
constexpr int NameCol = 1;

// The save or open dialog for the station file: all files or CSV, CSV preselected, "Station.csv"
// in the start folder.
QString askStationFile(FileDialogs::Mode mode, QWidget *parent)
{
    FileDialogs::Request request;
    request.mode = mode;
    request.filter = QStringLiteral("All files (*.*);;Comma separated (*.csv)");
    request.selectedFilter = QStringLiteral("Comma separated (*.csv)");
    request.directory = StartDirectoryFile(QStringLiteral("Station.csv"));
    return FileDialogs::ask(request, parent);
}

// Blanks at the start of the name: where the instrument's display puts it.
int leadingBlanks(const QString &text)
{
    int n = 0;
    while (n < text.size() && text.at(n) == QLatin1Char(' '))
        ++n;
    return n;
}

} // namespace

void frmFsDialog::setupStationGrid()
{
    TqGrid *g = m_vfgStation;
    connect(g, &TqGrid::beforeEdit, this, &frmFsDialog::vfgStation_BeforeEdit);
    connect(g, &TqGrid::keyPressEdit, this, &frmFsDialog::vfgStation_KeyPressEdit);
    connect(g, &TqGrid::changeEdit, this, &frmFsDialog::UpdateSpaceCount);
    connect(g, &TqGrid::rowColChange, this, &frmFsDialog::UpdateSpaceCount);
    connect(g, &TqGrid::gotFocus, this, &frmFsDialog::UpdateSpaceCount);
    connect(g, &TqGrid::lostFocus, m_lblSpaceCount, &QLabel::clear);
    connect(g, &TqGrid::afterEdit, this, [this](int row, int col) {
        if (col == NameCol)
            markStationCell(row);
        UpdateSpaceCount();
    });
}

void frmFsDialog::FillStationGrid()
{
    TqGrid *g = m_vfgStation;
    g->setUpdatesEnabled(false);
    g->clearCells();
    g->setCols(2);
    g->setRows(StationRows);
    g->setFixedCols(1);
    m_filledStations.clear();
    for (int i = 0; i < StationRows; ++i) {
        m_filledStations << m_workingCopy.StationList(i);
        g->setCellText(i, 0, QString::number(i + 1));
        g->setCellText(i, NameCol, m_workingCopy.StationList(i));
        g->setCellFont(i, 0, AppFont());
        g->setCellFont(i, NameCol, AppFont());
    }
    fitStationColumns();
    g->setUpdatesEnabled(true);
}

void frmFsDialog::fitStationColumns()
{
    if (!m_vfgStation || m_vfgStation->cols() < 2)
        return;
    const int numberWidth = twipsToPixels(400);
    m_vfgStation->setColWidth(0, numberWidth);
    m_vfgStation->setColWidth(NameCol,
                              std::max(m_vfgStation->viewport()->width() - numberWidth, numberWidth));
}

// White for a valid name, red for one that is too long or holds a character the instrument cannot
// show (typed names cannot be either; pasted and imported ones can); a valid name changed since the
// dialog opened is marked unwritten, as in the main window's grid.
void frmFsDialog::markStationCell(int row)
{
    const QString name = m_vfgStation->cellText(row, NameCol);
    const bool valid = StationCsv::isValidName(name);
    const bool changed = name != m_filledStations.value(row);
    m_vfgStation->setCellBackColor(row, NameCol, !valid ? Red : changed ? UnwrittenBackground : White);
    m_vfgStation->setCellToolTip(row, NameCol, valid && changed ? UnwrittenToolTip() : QString());
}

bool frmFsDialog::StationListValid(int *firstBadRow) const
{
    for (int r = 0; r < m_vfgStation->rows(); ++r) {
        if (m_vfgStation->cellBackColor(r, NameCol) == Red ||
            m_vfgStation->cellForeColor(r, NameCol) == Red) {
            if (firstBadRow)
                *firstBadRow = r;
            return false;
        }
    }
    return true;
}

QStringList frmFsDialog::stationNames() const
{
    QStringList names;
    for (int r = 0; r < StationRows; ++r)
        names << m_vfgStation->cellText(r, NameCol);
    return names;
}

void frmFsDialog::vfgStation_BeforeEdit(int, int col, bool &cancel)
{
    if (col != NameCol)
        cancel = true;
}

// Station characters only, and no more than 16 of them; Backspace always works.
void frmFsDialog::vfgStation_KeyPressEdit(int, int col, int &key)
{
    if (col != NameCol || key == BackspaceKey)
        return;
    const int kept = int(m_vfgStation->editText().size()) - m_vfgStation->editSelLength();
    if (key > 0x7F || !StationKeyAllowed(static_cast<qint16>(key)) || kept >= StationNameMax)
        refuseKey(key);
}

void frmFsDialog::UpdateSpaceCount()
{
    TqGrid *g = m_vfgStation;
    if (g->currentColumn() != NameCol) {
        m_lblSpaceCount->clear();
        return;
    }
    const QString t = g->isEditing() ? g->editText() : g->cellText(g->currentRow(), NameCol);
    m_lblSpaceCount->setText(QStringLiteral("(Left space %1)").arg(leadingBlanks(t)));
}

void frmFsDialog::cmdStationExport_Click()
{
    m_vfgStation->finishEditing();
    int firstBad = -1;
    if (!StationListValid(&firstBad)) {
        showImproperStations(firstBad);
        return;
    }
    const QString path = askStationFile(FileDialogs::Mode::Save, this);
    if (path.isEmpty())
        return;
    QString error;
    if (!StationCsv::writeFile(path, stationNames(), &error)) {
        MessageBoxes::critical(
            LoadMessage(Msg::StationListNotWritten, {QDir::toNativeSeparators(path), error}),
            LoadMessage(Msg::SetupProgramTitle), this);
        return;
    }
    MessageBoxes::information(QStringLiteral("Export Complete"), LoadMessage(Msg::SetupProgramTitle), this);
}

// A file with any improper line is refused whole: nothing changes, and the lines are named.
void frmFsDialog::cmdStationImport_Click()
{
    m_vfgStation->finishEditing();
    const QString path = askStationFile(FileDialogs::Mode::Open, this);
    if (path.isEmpty())
        return;
    const StationCsv::ReadResult read = StationCsv::readFile(path);
    const QString shownPath = QDir::toNativeSeparators(path);
    if (!read.error.isEmpty()) {
        MessageBoxes::critical(LoadMessage(Msg::FileNotReadable, {shownPath, read.error}),
                               LoadMessage(Msg::SetupProgramTitle), this);
        return;
    }
    if (!read.badLines.isEmpty()) {
        MessageBoxes::critical(
            LoadMessage(Msg::StationsNotImported, {shownPath, StationCsv::describeBadLines(read.badLines)}),
            LoadMessage(Msg::SetupProgramTitle), this);
        return;
    }
    for (int k = 0; k < read.names.size() && k < StationRows; ++k) {
        m_vfgStation->setCellText(k, NameCol, read.names.at(k));
        markStationCell(k);
        m_workingCopy.setChange_StationList(k, true);
    }
    UpdateSpaceCount();
}
