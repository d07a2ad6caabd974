/*
 * Shows a serial log file as decoded exchanges and keeps following it. A timer calls readMore,
 * which reads from m_offset at most one piece, feeds the bytes to SerialLogReader, passes each
 * record it yields to ExchangeDecoder, and hands the finished exchanges and the still open ones to
 * take and the model. ExchangeFilter sits between the model and the table and follows the command
 * box and the failures switch; choosing a row shows that exchange's raw text and its entry text.
 * m_offset, the reader, the decoder and the unreadable count carry over between ticks, and restart
 * resets them together.
 */
#include "ui/dialogs/frmSerialLog.h"

#include "analysis/LogExchangeText.h"
#include "app/TimeSource.h"
#include "ui/dialogs/LogExchangeModel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Rows of one command ("AF,W", or every access of "AF"), or with problems only.
class ExchangeFilter : public QSortFilterProxyModel
{
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // invalidateFilter makes the proxy run filterAcceptsRow again for every source row, so the
    // table follows the new choice at once.
    void set(const QString &code, bool failuresOnly)
    {
        m_code = code;
        m_failuresOnly = failuresOnly;
        invalidateFilter();
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex &) const override
    {
        // The cast holds because the constructor sets a LogExchangeModel as this proxy's only
        // source.
        const auto *model = static_cast<const LogExchangeModel *>(sourceModel());
        const LogExchange &ex = model->exchange(row);
        if (m_failuresOnly && !ex.hasProblems())
            return false;
        // An empty code, the data of the "All commands" entry, accepts every command; the failures
        // test has already run, so both filters apply together.
        return m_code.isEmpty() || ex.code == m_code;
    }

private:
    QString m_code;
    bool m_failuresOnly = false;
};

} // namespace

frmSerialLog::frmSerialLog(const QString &logPath, QWidget *parent) : QDialog(parent), m_path(logPath)
{
    setObjectName(QStringLiteral("frmSerialLog"));
    setWindowTitle(QStringLiteral("Serial Log - %1").arg(QFileInfo(logPath).fileName()));
    setAttribute(Qt::WA_DeleteOnClose);

    m_model = new LogExchangeModel(this);
    m_filter = new ExchangeFilter(this);
    m_filter->setSourceModel(m_model);

    m_cmbCommand = new QComboBox(this);
    m_cmbCommand->setObjectName(QStringLiteral("cmbCommand"));
    // The first entry carries an empty string as data, which ExchangeFilter reads as no command
    // filter; take keeps this entry when it rebuilds the list.
    m_cmbCommand->addItem(QStringLiteral("All commands"), QString());
    m_cmbCommand->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_chkFailures = new QCheckBox(QStringLiteral("&Failures only"), this);
    m_chkFailures->setObjectName(QStringLiteral("chkFailures"));
    m_lblStatus = new QLabel(this);
    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Command:"), this));
    filters->addWidget(m_cmbCommand);
    filters->addWidget(m_chkFailures);
    filters->addStretch(1);
    filters->addWidget(m_lblStatus);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tblExchanges"));
    m_table->setModel(m_filter);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setWordWrap(false);
    // Room for the time and the demo's mark beside it, which the default width would cut.
    m_table->setColumnWidth(LogExchangeModel::Time,
                            m_table->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 DEMO")) + 16);
    m_txtRaw = new QPlainTextEdit(this);
    m_txtRaw->setObjectName(QStringLiteral("txtRaw"));
    m_txtRaw->setReadOnly(true);
    m_txtRaw->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_txtRaw->setFont(mono);

    auto *split = new QSplitter(Qt::Vertical, this);
    split->addWidget(m_table);
    split->addWidget(m_txtRaw);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(split, 1);
    resize(1000, 600);

    connect(m_cmbCommand, &QComboBox::currentIndexChanged, this, &frmSerialLog::applyFilter);
    connect(m_chkFailures, &QCheckBox::toggled, this, &frmSerialLog::applyFilter);
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &frmSerialLog::showSelected);

    // Each exchange is tagged with the log file's name only, without its folder.
    m_decoder.setSource(QFileInfo(m_path).fileName());
    m_follow = new QTimer(this);
    m_follow->setInterval(TimeSource::interval(FollowMs));
    connect(m_follow, &QTimer::timeout, this, &frmSerialLog::readMore);
    m_follow->start();
    // The first piece is read now, so the table is filled before the first tick.
    readMore();
}

void frmSerialLog::restart()
{
    // The offset, reader and decoder are reset together: decoder state left from the old file
    // would join exchanges across two different runs.
    m_offset = 0;
    m_reader = SerialLogReader();
    m_decoder = ExchangeDecoder();
    m_decoder.setSource(QFileInfo(m_path).fileName());
    m_unreadable = 0;
    m_model->clear();
    m_txtRaw->clear();
}

void frmSerialLog::readMore()
{
    QFile file(m_path);
    // A log that cannot be opened is shown as empty; if something had been read, restart clears it
    // so stale rows do not stay.
    if (!file.open(QIODevice::ReadOnly)) {
        if (m_offset > 0)
            restart(); // cleared at start: nothing to show until the first line
        updateStatus();
        return;
    }
    // Example: 2 MB read so far and the file now holds 1 MB, so it was replaced; reading starts
    // again from byte 0 of the new file.
    if (file.size() < m_offset)
        restart(); // rotated or cleared: a new run's log
    if (file.size() == m_offset)
        return;
    file.seek(m_offset);
    // At most PieceSize (4 MiB) per call; a 10 MiB log is read as 4, 4 and 2 MiB over three calls,
    // the later two queued by the single shot below.
    const QByteArray bytes = file.read(PieceSize);
    m_offset += bytes.size();
    m_reader.feed(bytes);
    QList<LogExchange> finished;
    // Every record the reader can give is passed to the decoder first, then every exchange the
    // decoder has finished is collected.
    while (const auto r = m_reader.next())
        m_decoder.add(*r);
    while (auto ex = m_decoder.next())
        finished.append(std::move(*ex));
    // Open exchanges are still growing, so the model gets them whole each time through setOpen,
    // while finished ones are appended once in take.
    const QList<LogExchange> open = m_decoder.openExchanges();
    take(finished, open);
    m_model->setOpen(open);
    updateStatus();
    if (file.size() > m_offset)
        QTimer::singleShot(0, this, &frmSerialLog::readMore); // the rest of a large log, a piece at a time
}

void frmSerialLog::take(const QList<LogExchange> &finished, const QList<LogExchange> &open)
{
    // newCode decides whether the command box has to be rebuilt at all.
    bool newCode = false;
    for (const LogExchange &ex : finished)
        m_unreadable += ex.kind == LogExchange::Kind::Unreadable;
    // Codes are taken from open exchanges too, so a command can be chosen while its first exchange
    // is still in progress.
    for (const QList<LogExchange> *list : {&finished, &open}) {
        for (const LogExchange &ex : *list) {
            if (ex.kind == LogExchange::Kind::Exchange && !m_codes.contains(ex.code) &&
                m_codes.size() < 500) {
                m_codes.insert(ex.code);
                newCode = true;
            }
        }
    }
    if (newCode) {
        // The chosen code is kept by its data, not its index, since the sorted insert of a new
        // code moves the indexes.
        const QString current = m_cmbCommand->currentData().toString();
        QStringList codes(m_codes.cbegin(), m_codes.cend());
        codes.sort();
        // The blocker keeps the removals and inserts from firing applyFilter with passing
        // selections.
        const QSignalBlocker block(m_cmbCommand);
        while (m_cmbCommand->count() > 1)
            m_cmbCommand->removeItem(1);
        for (const QString &code : codes)
            m_cmbCommand->addItem(code, code);
        // findData gives -1 when the previous code is gone; qMax turns that into 0, the "All
        // commands" entry.
        m_cmbCommand->setCurrentIndex(qMax(0, m_cmbCommand->findData(current)));
    }
    m_model->append(finished);
}

void frmSerialLog::applyFilter()
{
    // The cast holds because m_filter was created as an ExchangeFilter in the constructor.
    static_cast<ExchangeFilter *>(m_filter)->set(m_cmbCommand->currentData().toString(),
                                                 m_chkFailures->isChecked());
    updateStatus();
}

void frmSerialLog::showSelected()
{
    // The table shows proxy rows; mapToSource turns the current one into the model's row, and
    // gives an invalid index when nothing is current.
    const QModelIndex index = m_filter->mapToSource(m_table->currentIndex());
    if (!index.isValid()) {
        m_txtRaw->clear();
        return;
    }
    const LogExchange &ex = m_model->exchange(index.row());
    // The raw bytes are shown as Latin-1, then a blank line, then the exchange's text entry.
    m_txtRaw->setPlainText(QString::fromLatin1(ex.raw) + QStringLiteral("\n\n") + LogExchangeText::entry(ex));
}

void frmSerialLog::updateStatus()
{
    // The first count is the filtered rows, the second every row in the model; for example "12 of
    // 40 shown, 3 unreadable lines".
    m_lblStatus->setText(QStringLiteral("%1 of %2 shown, %3 unreadable lines")
                             .arg(m_filter->rowCount())
                             .arg(m_model->rowCount())
                             .arg(m_unreadable));
}
