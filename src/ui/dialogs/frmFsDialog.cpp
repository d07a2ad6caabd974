// frmFsDialog: controls, load texts, first activation, OK and Cancel.

#include "ui/dialogs/frmFsDialog.h"

#include "app/Messages.h"
#include "model/CopySettings.h"
#include "model/SettingsCatalogue.h"
#include "ui/FontPropagation.h"
#include "ui/FormUtils.h"
#include "ui/MessageBoxes.h"
#include "ui/grid/TqGrid.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

QPushButton *makeButton(const QString &name, QWidget *parent)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(name);
    // Enter belongs to the grids' editors: no button closes the dialog on it.
    b->setAutoDefault(false);
    return b;
}

TqGrid *makeGrid(const QString &name, QWidget *parent)
{
    auto *g = new TqGrid(parent);
    g->setObjectName(name);
    return g;
}

} // namespace

// Order matters: buildControls creates every widget, and loadTexts and the setup functions then
// give those widgets their texts and connections. AssignMnemonics and PropagateAppFont run last,
// once all controls and texts exist. The grids stay empty until the first show.
frmFsDialog::frmFsDialog(const Link &link, QWidget *parent) : QDialog(parent), m_link(link)
{
    setObjectName(QStringLiteral("frmFsDialog"));
    setModal(true);
    buildControls();
    loadTexts();
    setupStationGrid();
    setupDataGrid();
    setupCompensationGrid();
    AssignMnemonics(this);
    PropagateAppFont(this);
    // 9000 × 7000 twips; at 96 dpi this is 600 × 467 pixels (7000·96/1440 = 466.67, rounded).
    resize(twipsToPixels(9000), twipsToPixels(7000));
}

// The grids are children and go later, with the QDialog part: an editor still open then commits
// when the focus leaves it, and its signals must not reach this half-destroyed dialog.
frmFsDialog::~frmFsDialog()
{
    for (TqGrid *grid : {m_vfgStation, m_vfgDatas, m_vfgCompensation})
        if (grid)
            grid->disconnect(this);
}

void frmFsDialog::buildControls()
{
    m_SSTab1 = new QTabWidget(this);
    m_SSTab1->setObjectName(QStringLiteral("SSTab1"));
    m_SSTab1->addTab(buildStationTab(), QStringLiteral("Station ID"));
    // The parameter grid is a tab page itself, with no wrapper widget. cmdOK_Click relies on this
    // when it falls back to indexOf(g) to bring the grid's tab forward.
    m_vfgDatas = makeGrid(QStringLiteral("vfgDatas"), m_SSTab1);
    m_SSTab1->addTab(m_vfgDatas, QStringLiteral("Parameter"));
    auto *compensationPage = new QWidget;
    compensationPage->setObjectName(QStringLiteral("tabCompensation"));
    m_vfgCompensation = makeGrid(QStringLiteral("vfgCompensation"), compensationPage);
    m_lblCompensationResult = new QLabel(compensationPage);
    m_lblCompensationResult->setObjectName(QStringLiteral("lblCompensationResult"));
    m_lblCompensationResult->setWordWrap(true); // a failure with its reason is a long line
    auto *compensationLayout = new QVBoxLayout(compensationPage);
    compensationLayout->addWidget(m_vfgCompensation, 1);
    compensationLayout->addWidget(m_lblCompensationResult);
    m_SSTab1->addTab(compensationPage, QStringLiteral("Thermal Compensation"));
    // m_vfgStation only exists once buildStationTab has run, so the filters go in here. The
    // compensation grid gets no filter; FillCompensationGrid sizes its columns itself.
    m_vfgStation->viewport()->installEventFilter(this);
    m_vfgDatas->viewport()->installEventFilter(this);

    auto *frmBt = new QWidget(this);
    frmBt->setObjectName(QStringLiteral("frmBt"));
    m_cmdOK = makeButton(QStringLiteral("cmdOK"), frmBt);
    m_cmdCancel = makeButton(QStringLiteral("cmdCancel"), frmBt);
    connect(m_cmdOK, &QPushButton::clicked, this, &frmFsDialog::cmdOK_Click);
    connect(m_cmdCancel, &QPushButton::clicked, this, &frmFsDialog::cmdCancel_Click);
    auto *buttons = new QHBoxLayout(frmBt);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_SSTab1, 1);
    layout->addWidget(frmBt);
}

QWidget *frmFsDialog::buildStationTab()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tabStation"));
    m_Label3_1 = new QLabel(page);
    m_Label3_1->setObjectName(QStringLiteral("Label3(1)"));
    m_lblSpaceCount = new QLabel(page);
    m_lblSpaceCount->setObjectName(QStringLiteral("lblSpaceCount"));
    m_vfgStation = makeGrid(QStringLiteral("vfgStation"), page);
    m_cmdStationImport = makeButton(QStringLiteral("cmdStationImport"), page);
    m_cmdStationExport = makeButton(QStringLiteral("cmdStationExport"), page);
    connect(m_cmdStationImport, &QPushButton::clicked, this, &frmFsDialog::cmdStationImport_Click);
    connect(m_cmdStationExport, &QPushButton::clicked, this, &frmFsDialog::cmdStationExport_Click);

    auto *top = new QHBoxLayout;
    top->addWidget(m_Label3_1);
    top->addStretch(1);
    top->addWidget(m_lblSpaceCount);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdStationImport);
    buttons->addWidget(m_cmdStationExport);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(top);
    layout->addWidget(m_vfgStation, 1);
    layout->addLayout(buttons);
    return page;
}

void frmFsDialog::loadTexts()
{
    setWindowTitle(LoadMessage(Msg::FactorySetting));
    m_cmdOK->setText(LoadMessage(Msg::OK));
    m_cmdCancel->setText(LoadMessage(Msg::PasswordCancel));
    m_cmdStationExport->setText(LoadMessage(Msg::ExportCsvFile));
    m_cmdStationImport->setText(LoadMessage(Msg::ImportCsvFile));
    m_Label3_1->setText(LoadMessage(Msg::StationList));
    // Clearing the flag makes the next show build and fill the grids.
    m_gridsBuilt = false;
}

void frmFsDialog::showEvent(QShowEvent *event)
{
    // The base handler runs first; the grids are filled only on the first show. Later shows keep
    // whatever is being edited.
    QDialog::showEvent(event);
    if (!m_gridsBuilt)
        firstActivation();
}

// The station and parameter grids share their width out between their columns whenever they are
// resized (a tab is laid out only when it is first shown).
bool frmFsDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == m_vfgStation->viewport())
            fitStationColumns();
        else if (watched == m_vfgDatas->viewport())
            fitDataColumns();
    }
    // The resize is never consumed; the grid still handles it itself.
    return QDialog::eventFilter(watched, event);
}

// The working copy starts as the caller's settings with nothing marked, so that only what is
// edited here travels back on OK.
void frmFsDialog::firstActivation()
{
    // If no instrument was set, the working copy keeps its current contents but still has all
    // flags cleared.
    m_gridsBuilt = true;
    if (m_instrument)
        CopySettings(m_workingCopy, *m_instrument, false);
    ClearAllChangeFlags(m_workingCopy);
    FillDataGrid();
    FillStationGrid();
    FillCompensationGrid();
}

void frmFsDialog::cmdOK_Click()
{
    // A refused value in an open editor would otherwise leave the old one in place without a word.
    for (TqGrid *g : {m_vfgStation, m_vfgDatas, m_vfgCompensation}) {
        if (g->finishEditing())
            continue;
        // If the grid gives no reason, a generic message names the grid's object name.
        const QString why = g->editProblem().isEmpty()
                                ? LoadMessage(Msg::ImproperDataFound, {g->objectName()})
                                : g->editProblem();
        // The station and compensation grids sit inside a page, so their parent is the tab. The
        // parameter grid is the tab page itself, so its parent is not a tab and indexOf(g) finds
        // it instead.
        if (QWidget *page = g->parentWidget(); page && m_SSTab1->indexOf(page) >= 0)
            m_SSTab1->setCurrentWidget(page);
        else if (m_SSTab1->indexOf(g) >= 0)
            m_SSTab1->setCurrentWidget(g);
        MessageBoxes::critical(LoadMessage(Msg::OkRefused, {why}), LoadMessage(Msg::SetupProgramTitle), this);
        return;
    }
    // The station names are checked only after the editors have closed, so the name typed last
    // counts too.
    int firstBad = -1;
    if (!StationListValid(&firstBad)) {
        showImproperStations(firstBad);
        return;
    }
    // With nothing built or no instrument there is nothing to copy back. reject() still asks about
    // edits when the grids were built.
    if (!m_gridsBuilt || !m_instrument) {
        reject();
        return;
    }
    // Values that are still only text in the parameter grid must reach the working copy before it
    // is copied back. The copy here passes true, where firstActivation passes false.
    ReadDataGrid();
    CopySettings(*m_instrument, m_workingCopy, true);
    accept();
}

void frmFsDialog::cmdCancel_Click()
{
    reject();
}

QStringList frmFsDialog::editedSettings()
{
    if (!m_gridsBuilt)
        return {};
    // The parameter grid is read first, so a value typed but not yet read still counts as edited.
    ReadDataGrid();
    return UnwrittenSettings(m_workingCopy);
}

void frmFsDialog::reject()
{
    // While a command is in flight, Esc, Cancel and the close box only cancel it and the dialog
    // stays open. Without a cancel function they do nothing.
    if (m_sending) {
        if (m_link.cancel)
            m_link.cancel(); // the click's wait ends and reports "cancelled"
        return;
    }
    const QStringList edited = editedSettings();
    if (!edited.isEmpty()) {
        QStringList names;
        // Catalogue keys are turned into their captions for the question.
        for (const QString &key : edited)
            names << SettingsCatalogue::caption(key);
        const QString text =
            LoadMessage(Msg::DiscardUnwritten, {names.join(QStringLiteral(", ")) + QStringLiteral("\r\n") +
                                                LoadMessage(Msg::DiscardDialog)});
        // Answering No keeps the dialog and its edits.
        if (!MessageBoxes::askYesNo(text, LoadMessage(Msg::UnwrittenChanges), this))
            return;
    }
    QDialog::reject();
}

void frmFsDialog::showImproperStations(int firstBadRow)
{
    const QString text = LoadMessage(Msg::ImproperDataFound, {LoadMessage(Msg::StationList)}) +
                         QStringLiteral("\r\n") +
                         LoadMessage(Msg::FirstImproperEntryRow, {QString::number(firstBadRow + 1)});
    MessageBoxes::critical(text, LoadMessage(Msg::SetupProgramTitle), this);
}

// Drops a refused key with the computer's beep.
void frmFsDialog::refuseKey(int &key)
{
    // The key is zeroed through the reference, so the grid's key handler drops it.
    key = 0;
    QApplication::beep();
    emit keyRefused();
}

int frmFsDialog::twipsToPixels(int twips) const
{
    // There are 1440 twips to an inch: 9000 twips at 96 dpi is 9000·96/1440 = 600 pixels.
    return int(std::lround(twips * logicalDpiX() / 1440.0));
}

bool frmFsDialog::locked(const TqGrid *grid, int row, int col)
{
    // A cell counts as locked when its background is the fixed-cell colour. This is how
    // FillCompensationGrid and greyMissingBlocks mark cells that may not be edited.
    return grid->cellBackColor(row, col) == grid->backColorFixed();
}
