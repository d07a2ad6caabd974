#pragma once

#include "fleet/FleetEvent.h"

#include <QDialog>

class FleetCompareModel;
class QCheckBox;
class QComboBox;
class QLabel;
class QTableView;

// Two settings snapshots of one instrument side by side: the technician picks A and B among its
// full reads (the last two at first) and sees every setting with its value in each, the changed
// ones highlighted, or only those. One snapshot or none: it says that a compare needs two.
class frmFleetCompare : public QDialog
{
    Q_OBJECT

public:
    // `history`: the instrument's events as the fleet record holds them, oldest first.
    frmFleetCompare(const QString &serial, const QList<FleetEvent> &history, QWidget *parent = nullptr);

    QComboBox *snapshotA() const { return m_a; }
    QComboBox *snapshotB() const { return m_b; }
    QCheckBox *onlyChanges() const { return m_onlyChanges; }
    QTableView *table() const { return m_table; }
    FleetCompareModel *model() const { return m_model; }
    QLabel *summary() const { return m_summary; }

private:
    void compare();
    QString header(const QString &side, int number) const;

    QString m_serial;
    QList<FleetEvent> m_snapshots;
    QComboBox *m_a;
    QComboBox *m_b;
    QCheckBox *m_onlyChanges;
    QTableView *m_table;
    FleetCompareModel *m_model;
    QLabel *m_summary;
};
