#pragma once

#include "fleet/FleetListEntry.h"
#include "fleet/FleetLocation.h"

#include <QDialog>

#include <functional>

class FleetListModel;
class QCheckBox;
class QDate;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QSpinBox;
class QTableView;

// The Fleet window: every instrument of the fleet record with its last calibration and next due
// date (overdue in red, due within the chosen days in amber), a search over every column, "only
// due within N days", sortable columns; a double-click opens the instrument's history as a
// timeline; "Compare..." sets two of its settings snapshots side by side; "Drift..." plots the
// selected instrument's sensors over its calibrations; the list goes out as CSV; a past certificate
// is printed again. Reads the database when opened and on Refresh.
class frmFleet : public QDialog
{
    Q_OBJECT

public:
    explicit frmFleet(const FleetLocation &location, QWidget *parent = nullptr);

    // Reads the list again; false with the reason shown when the record cannot be read.
    bool reload();
    // The instrument's history as the timeline shows it.
    QString historyText(const QString &serial);

    QTableView *table() const { return m_table; }
    QLineEdit *search() const { return m_search; }
    QCheckBox *onlyDue() const { return m_onlyDue; }
    QSpinBox *dueDays() const { return m_days; }
    QSortFilterProxyModel *proxy() const { return m_proxy; }
    void exportCsv();
    // The certificate of `serial`'s calibrations of `day` printed again, as `fleet certificate`
    // prints it; false with the reason in the status line.
    bool printCertificate(const QString &serial, const QDate &day, const QString &lot);
    QLabel *status() const { return m_status; }
    // Two of `serial`'s settings snapshots side by side (frmFleetCompare).
    void compareSnapshots(const QString &serial);

    // Where the CSV or a certificate is saved: a save dialog unless a test put its answer here ("" saves
    // nothing).
    static std::function<QString(QWidget *, const QString &)> &exportPathHook();

private:
    void showHistory(const QModelIndex &index);
    void askCertificate();
    void showDrift();
    QString selectedSerial() const;

    FleetLocation m_location;
    FleetListModel *m_model;
    QSortFilterProxyModel *m_proxy;
    QTableView *m_table;
    QLineEdit *m_search;
    QCheckBox *m_onlyDue;
    QSpinBox *m_days;
    QLabel *m_status;
};
