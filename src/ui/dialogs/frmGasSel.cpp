/*
 * Builds a modal chooser that lists the gases of one channel as radio buttons and reports which
 * one was picked. setGasNo stores the channel and rebuilds the list. Every option is first
 * unticked and hidden. Then either the instrument's own lists or the configured combustible-gas
 * table fill some options, and placeOptions lays out the visible ones. m_selNum follows the ticked
 * option's id (-1 while none is ticked), and m_flags records whether OK closed the dialog.
 */
#include "ui/dialogs/frmGasSel.h"

#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/TextFilters.h"
#include "model/GasValues.h"
#include "model/clsInstrument.h"
#include "ui/FontPropagation.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Gives each indexed widget its own object name, e.g. indexed("cmdGasSel", 1) yields
// "cmdGasSel(1)".
QString indexed(const char *name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

} // namespace

frmGasSel::frmGasSel(const clsInstrument &instrument, bool instrumentLists, QWidget *parent)
    : QDialog(parent), m_instrument(instrument), m_instrumentLists(instrumentLists)
{
    setObjectName(QStringLiteral("frmGasSel"));
    setWindowTitle(QStringLiteral("Gas Select"));
    setModal(true);

    m_fraGasSel = new QGroupBox(QStringLiteral("Select List"), this);
    m_fraGasSel->setObjectName(QStringLiteral("fraGasSel"));
    m_optionLayout = new QGridLayout(m_fraGasSel);
    m_group = new QButtonGroup(this);
    for (int i = 0; i < Options; ++i) {
        m_optGasList[i] = new QRadioButton(m_fraGasSel);
        m_optGasList[i]->setObjectName(indexed("optGasList", i));
        m_group->addButton(m_optGasList[i], i);
    }
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { m_selNum = id; });
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            m_selNum = id; // the arrow keys tick an option without a click
    });

    static const char *const captions[] = {"OK", "Cancel"};
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        m_cmdGasSel[i] = new QPushButton(QString::fromLatin1(captions[i]), this);
        m_cmdGasSel[i]->setObjectName(indexed("cmdGasSel", i));
        // With auto-default off, focusing Cancel does not make it the default, so Enter keeps
        // going to OK (made default below).
        m_cmdGasSel[i]->setAutoDefault(false);
        connect(m_cmdGasSel[i], &QPushButton::clicked, this, [this, i] { cmdGasSel_Click(i); });
        buttons->addWidget(m_cmdGasSel[i]);
    }
    m_cmdGasSel[0]->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_fraGasSel, 1);
    layout->addLayout(buttons);
    // At least 3000 x 2500 twips of client area.
    setMinimumSize(int(std::lround(3000.0 * logicalDpiX() / 1440.0)),
                   int(std::lround(2500.0 * logicalDpiY() / 1440.0)));
    PropagateAppFont(this);
}

QRadioButton *frmGasSel::optGasList(int index) const
{
    // An out-of-range index gives nullptr instead of reading past the array.
    return index >= 0 && index < Options ? m_optGasList[std::size_t(index)] : nullptr;
}

QPushButton *frmGasSel::cmdGasSel(int index) const
{
    return index >= 0 && index < 2 ? m_cmdGasSel[std::size_t(index)] : nullptr;
}

// The constructor builds no list, so this must be called before the dialog is shown; each call
// also clears any earlier choice.
void frmGasSel::setGasNo(int channel)
{
    m_gasNo = channel;
    buildList();
}

void frmGasSel::buildList()
{
    m_flags = false;
    m_selNum = -1;
    // An exclusive group will not let its ticked button be unticked, so exclusivity is off while
    // clearing and on again afterwards.
    m_group->setExclusive(false);
    for (QRadioButton *option : m_optGasList) {
        option->setChecked(false);
        option->hide();
    }
    m_group->setExclusive(true);
    // Channels 0 and 4 use the instrument's lists only when the dialog was built with
    // instrumentLists; every other case uses the table.
    if (m_instrumentLists && (m_gasNo == 0 || m_gasNo == 4))
        buildInstrumentList();
    else
        buildTableList();
    placeOptions();
}

void frmGasSel::showOption(int index, const QString &label)
{
    m_optGasList[std::size_t(index)]->setText(label);
    m_optGasList[std::size_t(index)]->show();
}

// The instrument's selectable gases of the channel, and its current special gas when not among them.
void frmGasSel::buildInstrumentList()
{
    // Channel 4 reads entries 16 to 30 and special slot 1; channel 0 reads entries 1 to 15 and
    // slot 0.
    const int base = m_gasNo == 4 ? 15 : 0;
    const int slot = m_gasNo == 4 ? 1 : 0;
    const QString special = TrimBlanks(m_instrument.LS_Name(slot));
    bool specialListed = false;
    for (int e = 1; e <= 15; ++e) {
        const int entry = base + e;
        const QString name = m_instrument.LI_Name(entry);
        // Entry e always lands on option e-1, so skipped entries leave gaps rather than shifting
        // later options; option 15 is left for the special gas.
        if (name.isEmpty() || name.contains(QLatin1String("---")))
            continue;
        showOption(e - 1, GasLabel(name, m_instrument.LI_Unit(entry), m_instrument.LI_FullScale(entry),
                                   m_instrument.LI_Point(entry)));
        if (TrimBlanks(name) == special)
            specialListed = true;
    }
    // Both names are compared after TrimBlanks, so padding alone does not add the special gas a
    // second time.
    if (!special.isEmpty() && !specialListed) {
        showOption(15, GasLabel(m_instrument.LS_Name(slot), m_instrument.LS_Unit(slot),
                                m_instrument.LS_FullScale(slot), m_instrument.LS_Point(slot)));
    }
    // A fixed 4 x 4 grid, however many options are shown.
    m_rows = 4;
    m_cols = 4;
}

// The enabled entries of the combustible-gas table for the channel (the first eight only).
void frmGasSel::buildTableList()
{
    int count = 0;
    // An out-of-range channel leaves count at 0, so m_rows becomes 0; placeOptions then uses one
    // row.
    if (m_gasNo >= 0 && m_gasNo < CombustibleKinds) {
        const auto &kind = Config.CombustibleGases[std::size_t(m_gasNo)];
        for (int e = 0; e < 8; ++e) {
            const CombustibleGas &g = kind[std::size_t(e)];
            if (!g.enabled)
                continue;
            showOption(e, GasLabel(g.name, g.unit, g.fullScale, g.points));
            ++count;
        }
    }
    // For example, 3 enabled gases give 1 column of 3 rows; 7 give 2 columns of (7 + 1) / 2 = 4
    // rows.
    if (count < 5) {
        m_cols = 1;
        m_rows = count;
    } else {
        m_cols = 2;
        m_rows = (count + 1) / 2;
    }
}

// The visible options column by column in the rows x columns grid.
void frmGasSel::placeOptions()
{
    // Removing every option first keeps a shorter rebuild from leaving options in their old cells.
    for (QRadioButton *option : m_optGasList)
        m_optionLayout->removeWidget(option);
    const int rows = qMax(1, m_rows);
    int placed = 0;
    for (QRadioButton *option : m_optGasList) {
        if (option->isHidden())
            continue;
        // Column-major order: with 4 rows, the sixth visible option (placed 5) goes to row 1,
        // column 1.
        m_optionLayout->addWidget(option, placed % rows, placed / rows);
        ++placed;
    }
    // Only focus moves to the first visible option; nothing is ticked, so m_selNum stays -1 until
    // the user picks.
    for (QRadioButton *option : m_optGasList) {
        if (!option->isHidden()) {
            option->setFocus();
            break;
        }
    }
}

void frmGasSel::cmdGasSel_Click(int index)
{
    // Button 0 is OK: m_flags becomes true and the dialog accepts; Cancel leaves it false and
    // rejects.
    m_flags = index == 0;
    if (m_flags)
        accept();
    else
        reject();
}
