/*
 * Builds a dialog that lists an instrument's settings snapshots, taken from its history by
 * FleetSnapshotDiff::snapshots, in two combo boxes A and B, and shows their comparison in a table
 * through FleetCompareModel. Both boxes hold the same entries in the same order, so a combo index
 * is also an index into m_snapshots. compare() runs again whenever either index changes: it gives
 * the model the diff rows and a header for each side, then writes a summary. The "Only changes"
 * box goes straight to the model's filter, bypassing compare(). With fewer than two snapshots the
 * pickers are disabled and the summary says why.
 */
#include "ui/dialogs/frmFleetCompare.h"

#include "fleet/FleetSnapshotDiff.h"
#include "ui/dialogs/FleetCompareModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

frmFleetCompare::frmFleetCompare(const QString &serial, const QList<FleetEvent> &history, QWidget *parent)
    : QDialog(parent)
    , m_serial(serial)
    , m_snapshots(FleetSnapshotDiff::snapshots(history))
    , m_a(new QComboBox(this))
    , m_b(new QComboBox(this))
    , m_onlyChanges(new QCheckBox(QStringLiteral("&Only changes"), this))
    , m_table(new QTableView(this))
    , m_model(new FleetCompareModel(this))
    , m_summary(new QLabel(this))
{
    setObjectName(QStringLiteral("frmFleetCompare"));
    setWindowTitle(QStringLiteral("Settings snapshots of %1").arg(serial));
    // Entries are numbered from 1, so "1: …" is m_snapshots index 0, and the combo index equals
    // the list index.
    for (int i = 0; i < m_snapshots.size(); ++i) {
        const QString name =
            QStringLiteral("%1: %2").arg(i + 1).arg(FleetSnapshotDiff::describe(m_snapshots.at(i)));
        m_a->addItem(name);
        m_b->addItem(name);
    }
    // The first pick is the last two snapshots: with 5 snapshots A is index 3 and B index 4 (shown
    // as 4 and 5). With one snapshot both boxes point at index 0; with none, both boxes are empty.
    const bool two = m_snapshots.size() >= 2;
    m_a->setCurrentIndex(two ? int(m_snapshots.size()) - 2 : 0);
    m_b->setCurrentIndex(int(m_snapshots.size()) - 1);
    m_a->setEnabled(two);
    m_b->setEnabled(two);
    m_onlyChanges->setEnabled(two);
    m_onlyChanges->setToolTip(QStringLiteral("Show only the settings that differ between A and B"));

    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false); // Tab leaves the table for the next control
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() +
                                                     6); // some 800 rows: one line each
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_summary->setWordWrap(true);

    auto *labelA = new QLabel(QStringLiteral("&A:"), this);
    labelA->setBuddy(m_a);
    auto *labelB = new QLabel(QStringLiteral("&B:"), this);
    labelB->setBuddy(m_b);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    auto *pick = new QHBoxLayout;
    pick->addWidget(labelA);
    pick->addWidget(m_a, 1);
    pick->addWidget(labelB);
    pick->addWidget(m_b, 1);
    pick->addWidget(m_onlyChanges);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_summary, 1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(pick);
    layout->addWidget(m_table, 1);
    layout->addLayout(bottom);
    resize(900, 600);

    // These are connected only after the indexes are set, so setting them does not run compare()
    // early; compare() is called once explicitly below.
    connect(m_a, &QComboBox::currentIndexChanged, this, &frmFleetCompare::compare);
    connect(m_b, &QComboBox::currentIndexChanged, this, &frmFleetCompare::compare);
    connect(m_onlyChanges, &QCheckBox::toggled, m_model, &FleetCompareModel::setOnlyChanges);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    compare();
    (two ? static_cast<QWidget *>(m_table) : close)->setFocus();
}

// Builds the side's column heading: side letter, 1-based position out of the total, then the
// snapshot's description on a second line. For example, side "B" with number 4 of 5 gives "B:
// snapshot 5 of 5\n…". `number` must be a valid index.
QString frmFleetCompare::header(const QString &side, int number) const
{
    return QStringLiteral("%1: snapshot %2 of %3\n%4")
        .arg(side)
        .arg(number + 1)
        .arg(m_snapshots.size())
        .arg(FleetSnapshotDiff::describe(m_snapshots.at(number)));
}

void frmFleetCompare::compare()
{
    // With fewer than two snapshots the model gets no rows and bare "A"/"B" headings. The early
    // return also keeps the combo indexes from being read, since with no snapshots they would be
    // -1 and at() would go out of range.
    if (m_snapshots.size() < 2) {
        m_model->setRows({}, QStringLiteral("A"), QStringLiteral("B"));
        m_summary->setText(
            m_snapshots.isEmpty()
                ? QStringLiteral("%1 has no settings snapshot in the fleet record; a full read of the "
                                 "instrument (Instruments) makes one. A compare needs two.")
                      .arg(m_serial)
                : QStringLiteral("A compare needs two settings snapshots; %1 has one (%2). Read the "
                                 "instrument again to make a second.")
                      .arg(m_serial, FleetSnapshotDiff::describe(m_snapshots.first())));
        return;
    }
    const int a = m_a->currentIndex();
    const int b = m_b->currentIndex();
    m_model->setRows(FleetSnapshotDiff::compare(m_snapshots.at(a), m_snapshots.at(b)),
                     header(QStringLiteral("A"), a), header(QStringLiteral("B"), b));
    // Columns are sized after the new rows are in, so long values from either snapshot fit.
    m_table->resizeColumnsToContents();
    const int changed = m_model->changed();
    // a == b is tested first, so picking one snapshot twice says "the same snapshot" rather than
    // "No setting differs".
    m_summary->setText(
        a == b         ? QStringLiteral("A and B are the same snapshot")
        : changed == 0 ? QStringLiteral("No setting differs (%1 compared)").arg(m_model->settings())
                       : QStringLiteral("%1 of %2 settings differ").arg(changed).arg(m_model->settings()));
}
