/*
 * Shows the fleet record at one location as a sortable, searchable table and opens views onto one
 * instrument's history. Each action opens its own FleetDb on m_location and reports problems in
 * the status label rather than in a message box. The table sits behind a proxy that filters and
 * sorts, and proxy rows are mapped to the serial in column 0 for the history, certificate, drift
 * and compare actions. The due filter and day count reload from the database; the search only
 * filters what is already loaded.
 */
#include "ui/dialogs/frmFleet.h"

#include "app/OutputFile.h"
#include "fleet/FleetCertificate.h"
#include "fleet/FleetDb.h"
#include "fleet/FleetExport.h"
#include "fleet/FleetKinds.h"
#include "ui/dialogs/FleetDriftChart.h"
#include "ui/dialogs/FleetListModel.h"
#include "ui/dialogs/frmFleetCompare.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>

frmFleet::frmFleet(const FleetLocation &location, QWidget *parent)
    : QDialog(parent)
    , m_location(location)
    , m_model(new FleetListModel(this))
    , m_proxy(new QSortFilterProxyModel(this))
    , m_table(new QTableView(this))
    , m_search(new QLineEdit(this))
    , m_onlyDue(new QCheckBox(QStringLiteral("Only due within"), this))
    , m_days(new QSpinBox(this))
    , m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("frmFleet"));
    setWindowTitle(QStringLiteral("Fleet"));
    m_proxy->setSourceModel(m_model);
    // -1 makes the search match any column, ignoring case.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    // Columns sort by the values the model gives for SortRole rather than by their display text.
    m_proxy->setSortRole(FleetListModel::SortRole);
    m_table->setModel(m_proxy);
    m_table->setSortingEnabled(true);
    m_table->sortByColumn(FleetListModel::NextDue,
                          Qt::AscendingOrder); // next due first; not known (blank) at the top
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_search->setPlaceholderText(QStringLiteral("Search serial, model, station, user"));
    m_search->setClearButtonEnabled(true);
    // Days run from 0 to 3650 and start at 30. They narrow the list only while "Only due within"
    // is checked, but they are passed to the model on every reload.
    m_days->setRange(0, 3650);
    m_days->setValue(30);
    m_days->setSuffix(QStringLiteral(" days"));
    auto *refresh = new QPushButton(QStringLiteral("&Refresh"), this);
    auto *certificate = new QPushButton(QStringLiteral("&Certificate..."), this);
    certificate->setObjectName(QStringLiteral("cmdCertificate"));
    certificate->setToolTip(
        QStringLiteral("Print a past calibration certificate of the selected instrument"));
    auto *drift = new QPushButton(QStringLiteral("&Drift..."), this);
    drift->setObjectName(QStringLiteral("cmdDrift"));
    drift->setToolTip(QStringLiteral("Plot what each sensor of the selected instrument read of the span gas "
                                     "at its calibrations"));
    auto *compare = new QPushButton(QStringLiteral("Co&mpare..."), this);
    compare->setObjectName(QStringLiteral("cmdCompare"));
    compare->setToolTip(QStringLiteral(
        "Compare two settings snapshots (full reads) of the selected instrument side by side"));
    auto *exportButton = new QPushButton(QStringLiteral("&Export CSV..."), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    exportButton->setObjectName(QStringLiteral("cmdExport"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(m_search, 1);
    filters->addWidget(m_onlyDue);
    filters->addWidget(m_days);
    filters->addWidget(refresh);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(compare);
    buttons->addWidget(drift);
    buttons->addWidget(certificate);
    buttons->addWidget(exportButton);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    layout->addLayout(buttons);
    resize(1050, 500);

    // The search filters the loaded entries in the proxy, without a reload.
    connect(m_search, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    // Both due controls reload, because the due filter is applied by FleetDb::list and not by the
    // proxy.
    connect(m_onlyDue, &QCheckBox::toggled, this, &frmFleet::reload);
    connect(m_days, &QSpinBox::valueChanged, this, &frmFleet::reload);
    connect(refresh, &QPushButton::clicked, this, &frmFleet::reload);
    connect(exportButton, &QPushButton::clicked, this, &frmFleet::exportCsv);
    connect(certificate, &QPushButton::clicked, this, &frmFleet::askCertificate);
    connect(drift, &QPushButton::clicked, this, &frmFleet::showDrift);
    connect(compare, &QPushButton::clicked, this, [this] {
        if (const QString serial = selectedSerial(); !serial.isEmpty())
            compareSnapshots(serial);
        else
            m_status->setText(QStringLiteral("Select an instrument first"));
    });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_table, &QTableView::doubleClicked, this, &frmFleet::showHistory);
    reload();
}

bool frmFleet::reload()
{
    // A database that does not open gives an empty list, and the model is still refreshed, so the
    // table empties. With the box checked and 30 days, list gets std::optional(30); unchecked, it
    // gets nullopt and lists every instrument.
    FleetDb db(m_location);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int days = m_days->value();
    QList<FleetListEntry> entries =
        db.open() ? db.list(now, m_onlyDue->isChecked() ? std::optional<int>(days) : std::nullopt)
                  : QList<FleetListEntry>();
    m_model->setEntries(std::move(entries), now, days);
    // Any error text is shown and gives false, even when entries were listed.
    if (!db.lastError().isEmpty()) {
        m_status->setText(db.lastError());
        return false;
    }
    m_status->setText(QStringLiteral("%1 instrument(s) in %2")
                          .arg(m_model->entries().size())
                          .arg(m_location.displayName()));
    return true;
}

QString frmFleet::historyText(const QString &serial)
{
    // A database that does not open yields its error text as the whole history.
    FleetDb db(m_location);
    if (!db.open())
        return db.lastError();
    QStringList lines;
    // Each event gives one line in local time. Indented lines follow for each changed setting
    // (key: before -> after) and for each channel's as-found and as-left values, with "-----"
    // where a value is absent. A channel without a valid time of its own uses its event's time.
    for (const FleetEvent &e : db.history(serial)) {
        QString line = QStringLiteral("%1  %2  %3")
                           .arg(e.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                                FleetKinds::name(e.kind), FleetKinds::caption(e.outcome));
        if (!e.technician.isEmpty())
            line += QStringLiteral("  (%1)").arg(e.technician);
        if (!e.detail.isEmpty())
            line += QStringLiteral("  ") + e.detail;
        lines << line;
        for (const FleetEvent::Change &c : e.changes)
            lines << QStringLiteral("      %1: %2 -> %3").arg(c.key, c.before, c.after);
        for (const FleetEvent::Channel &c : e.channels)
            lines << QStringLiteral("      CH%1 %2 %3  as found %4  as left %5  %6  at %7")
                         .arg(c.channel)
                         .arg(c.gas, c.unit,
                              c.asFound ? QString::number(*c.asFound) : QStringLiteral("-----"),
                              c.asLeft ? QString::number(*c.asLeft) : QStringLiteral("-----"),
                              FleetKinds::caption(c.result),
                              (c.time.isValid() ? c.time : e.time)
                                  .toLocalTime()
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    return lines.join(u'\n');
}

void frmFleet::showHistory(const QModelIndex &index)
{
    // The row is mapped through the proxy to column 0 of the sorted, filtered view, so a double
    // click on any cell of a row gives the same serial.
    const QString serial = m_proxy->index(index.row(), 0).data().toString();
    // The modal window is built on the stack. Its widgets are its children and go with it when the
    // function returns, and its compare button opens the snapshot comparison over it.
    QDialog timeline(this);
    timeline.setWindowTitle(QStringLiteral("History of %1").arg(serial));
    auto *text = new QPlainTextEdit(historyText(serial), &timeline);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto *compare = new QPushButton(QStringLiteral("Co&mpare settings snapshots..."), &timeline);
    compare->setObjectName(QStringLiteral("cmdCompareSnapshots"));
    connect(compare, &QPushButton::clicked, &timeline, [this, serial] { compareSnapshots(serial); });
    auto *close = new QPushButton(QStringLiteral("Close"), &timeline);
    connect(close, &QPushButton::clicked, &timeline, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(compare);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(&timeline);
    layout->addWidget(text);
    layout->addLayout(buttons);
    timeline.resize(800, 500);
    timeline.exec();
}

// One function is shared by every fleet window and used for both the CSV export and the
// certificate. While it is empty, the save dialogs ask.
std::function<QString(QWidget *, const QString &)> &frmFleet::exportPathHook()
{
    static std::function<QString(QWidget *, const QString &)> hook;
    return hook;
}

void frmFleet::exportCsv()
{
    const QString suggested = QDir::home().filePath(QStringLiteral("fleet.csv"));
    const QString path = exportPathHook()
                             ? exportPathHook()(this, suggested)
                             : QFileDialog::getSaveFileName(this, QStringLiteral("Export the fleet list"),
                                                            suggested, QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty())
        return;
    QString error;
    // This writes every entry the model holds from the last reload, not only the rows the search
    // leaves visible.
    if (OutputFile::replace(path, FleetExport::csv(m_model->entries()), &error))
        m_status->setText(
            QStringLiteral("%1 instrument(s) written to %2").arg(m_model->entries().size()).arg(path));
    else
        m_status->setText(error);
}

QString frmFleet::selectedSerial() const
{
    const QModelIndex current = m_table->currentIndex();
    // No current cell gives an empty serial, which each caller turns into "Select an instrument
    // first".
    return current.isValid() ? m_proxy->index(current.row(), 0).data().toString() : QString();
}

// The session (a day with calibrations) of the selected instrument, then where the PDF goes.
void frmFleet::askCertificate()
{
    const QString serial = selectedSerial();
    if (serial.isEmpty()) {
        m_status->setText(QStringLiteral("Select an instrument first"));
        return;
    }
    FleetDb db(m_location);
    QStringList days;
    // Each session day from FleetCertificate::sessions is offered as an ISO date, and the chosen
    // text is parsed back with the same format. An empty list stops with the database error, or
    // with "no calibration" when there was no error.
    if (db.open()) {
        for (const QDate &d : FleetCertificate::sessions(db.history(serial)))
            days << d.toString(Qt::ISODate);
    }
    if (days.isEmpty()) {
        m_status->setText(db.lastError().isEmpty()
                              ? QStringLiteral("No calibration of %1 in the fleet record").arg(serial)
                              : db.lastError());
        return;
    }
    bool ok = false;
    const QString day = QInputDialog::getItem(this, QStringLiteral("Certificate of %1").arg(serial),
                                              QStringLiteral("Calibration session:"), days, 0, false, &ok);
    if (!ok)
        return;
    // Cancelling either question stops. An empty lot is allowed, and the lot is trimmed before it
    // goes on the certificate.
    const QString lot = QInputDialog::getText(this, QStringLiteral("Certificate of %1").arg(serial),
                                              QStringLiteral("Span gas cylinder lot (may stay empty):"),
                                              QLineEdit::Normal, QString(), &ok);
    if (!ok)
        return;
    printCertificate(serial, QDate::fromString(day, Qt::ISODate), lot.trimmed());
}

// Builds that day's certificate data from the record, sets the lot, asks where to save and writes
// the PDF. It returns false whenever nothing was written; each failure puts its reason in the
// status label, but a cancelled save shows nothing.
bool frmFleet::printCertificate(const QString &serial, const QDate &day, const QString &lot)
{
    FleetDb db(m_location);
    QString error;
    std::optional<CalibrationCertificate::Data> data;
    if (db.open())
        data = FleetCertificate::fromRecord(db, serial, day, &error);
    else
        error = db.lastError();
    if (!data) {
        m_status->setText(error);
        return false;
    }
    data->cylinderLot = lot;
    const QString suggested =
        QDir::home().filePath(QStringLiteral("Certificate_%1_%2.pdf").arg(serial, day.toString(Qt::ISODate)));
    const QString path = exportPathHook()
                             ? exportPathHook()(this, suggested)
                             : QFileDialog::getSaveFileName(this, QStringLiteral("Save the certificate"),
                                                            suggested, QStringLiteral("PDF (*.pdf)"));
    if (path.isEmpty())
        return false;
    if (!CalibrationCertificate::writePdf(path, *data, &error)) {
        m_status->setText(error);
        return false;
    }
    m_status->setText(QStringLiteral("Certificate %1 written to %2").arg(data->number, path));
    return true;
}

void frmFleet::compareSnapshots(const QString &serial)
{
    FleetDb db(m_location);
    if (!db.open()) {
        m_status->setText(db.lastError());
        return;
    }
    // An error while reading the history stops here, so the compare window does not open.
    const QList<FleetEvent> history = db.history(serial);
    if (!db.lastError().isEmpty()) {
        m_status->setText(db.lastError());
        return;
    }
    frmFleetCompare window(serial, history, this);
    window.exec();
}

void frmFleet::showDrift()
{
    const QString serial = selectedSerial();
    if (serial.isEmpty()) {
        m_status->setText(QStringLiteral("Select an instrument first"));
        return;
    }
    FleetDb db(m_location);
    if (!db.open()) {
        m_status->setText(db.lastError());
        return;
    }
    QDialog window(this);
    window.setObjectName(QStringLiteral("frmFleetDrift"));
    window.setWindowTitle(QStringLiteral("Sensor drift of %1").arg(serial));
    auto *layout = new QVBoxLayout(&window);
    // The chart shows the lines FleetDrift::lines derives from the instrument's whole history, in
    // a modal window whose chart goes with it.
    layout->addWidget(new FleetDriftChart(FleetDrift::lines(db.history(serial)), &window));
    window.resize(800, 500);
    window.exec();
}
