/*
 * Runs batch mode on one dialog. The technician ticks steps in a group box, and Start turns those
 * ticks into a BatchPlan and hands it to a new BatchSession that owns the work on the line. The
 * session's signals drive the large prompt, the steps line, one grid row per finished instrument
 * and a CSV summary that is rewritten after each instrument. m_batch keeps the last session alive
 * after it finishes, and running() derives entirely from its phase. updateControls locks the
 * choices while a batch runs. Close, Escape and the window's close button are refused while an
 * instrument's step is Working.
 */
#include "ui/dialogs/frmBatch.h"

#include "app/AppGlobals.h"
#include "batch/BatchSession.h"
#include "link/PresenceWatch.h"
#include "link/uclKdif.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include "ui/grid/TqGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace {

// Prompt colours: Waiting for idle instructions, Working while an instrument is handled or the
// batch is stopping, Good and Bad for outcomes. Good and Bad also colour the grid's Result cell.
const QColor Waiting{40, 40, 40};
const QColor Working{0, 70, 160};
const QColor Good{0, 128, 0};
const QColor Bad{200, 0, 0};

// Column indexes of the result grid. Columns is the count, 6, which sizes the grid and the header
// loop in buildControls.
enum Column { ColNumber, ColSerial, ColResult, ColDetail, ColSeconds, ColTime, Columns };

} // namespace

// link and watch are held by reference and passed on to every BatchSession, so they must outlive
// the dialog. folder receives the CSV summaries. updateControls runs here with no session, which
// enables every choice and Start.
frmBatch::frmBatch(uclKdif &link, PresenceWatch &watch, const QString &folder, QWidget *parent)
    : QDialog(parent), m_link(link), m_watch(watch), m_folder(folder)
{
    setWindowTitle(QStringLiteral("Batch mode"));
    buildControls();
    updateControls();
}

// Defined here rather than in the header so the unique_ptr destroys a complete BatchSession type;
// the header only forward-declares it.
frmBatch::~frmBatch() = default;

void frmBatch::buildControls()
{
    auto *steps = new QGroupBox(QStringLiteral("Steps for every instrument"), this);
    auto *grid = new QVBoxLayout(steps);

    auto *alarmRow = new QHBoxLayout;
    m_chkAlarm = new QCheckBox(QStringLiteral("Switch the &alarm function"), steps);
    m_optOn = new QRadioButton(QStringLiteral("O&N"), steps);
    m_optOff = new QRadioButton(QStringLiteral("O&FF"), steps);
    // Defaults: the alarm step is ticked with OFF chosen, so an untouched dialog switches alarms
    // off.
    m_optOff->setChecked(true);
    m_chkAlarm->setChecked(true);
    alarmRow->addWidget(m_chkAlarm);
    alarmRow->addWidget(m_optOn);
    alarmRow->addWidget(m_optOff);
    alarmRow->addStretch();
    grid->addLayout(alarmRow);

    m_chkClock = new QCheckBox(QStringLiteral("Set the &clock to this computer's"), steps);
    grid->addWidget(m_chkClock);

    // Builds one "tick, path, browse" row and writes the new widgets into the members given by
    // pointer. The click handler captures copies of the widget pointers and uses nothing of the
    // lambda's own arguments. After browsing, a non-empty field ticks the step; this also happens
    // when the file dialog was cancelled but the field already held a path.
    auto fileRow = [&](QCheckBox **check, QLineEdit **edit, const QString &caption, const QString &filter) {
        auto *row = new QHBoxLayout;
        *check = new QCheckBox(caption, steps);
        *edit = new QLineEdit(steps);
        auto *browseButton = new QPushButton(QStringLiteral("..."), steps);
        browseButton->setToolTip(QStringLiteral("Choose the file"));
        QLineEdit *target = *edit;
        QCheckBox *box = *check;
        connect(browseButton, &QPushButton::clicked, this, [this, target, box, filter] {
            browse(target, filter);
            if (!target->text().isEmpty())
                box->setChecked(true);
        });
        row->addWidget(*check);
        // Stretch factor 1: the path field takes all the spare width of the row.
        row->addWidget(*edit, 1);
        row->addWidget(browseButton);
        grid->addLayout(row);
    };
    fileRow(&m_chkSettings, &m_txtSettings, QStringLiteral("Apply the settings &file"),
            QStringLiteral("Config Data (*.seq);;All files (*)"));
    fileRow(&m_chkStations, &m_txtStations, QStringLiteral("Apply the station &list"),
            QStringLiteral("Station list (*.csv);;All files (*)"));
    m_chkAgain =
        new QCheckBox(QStringLiteral("&Process an instrument again when it is laid on again"), steps);
    grid->addWidget(m_chkAgain);

    m_lblPrompt = new QLabel(this);
    QFont big = m_lblPrompt->font();
    big.setPointSizeF(big.pointSizeF() * 2.2);
    big.setBold(true);
    m_lblPrompt->setFont(big);
    m_lblPrompt->setWordWrap(true);
    // Reserves room for two wrapped lines of the large font plus 8 pixels, so a prompt that wraps
    // does not push the grid down.
    m_lblPrompt->setMinimumHeight(QFontMetrics(big).height() * 2 + 8);
    m_lblSteps = new QLabel(this);
    QFont medium = m_lblSteps->font();
    medium.setPointSizeF(medium.pointSizeF() * 1.4);
    m_lblSteps->setFont(medium);
    m_lblSteps->setWordWrap(true);

    // Row 0 is the fixed header; one row per finished instrument is added by addRow, and start
    // cuts the grid back to this header row.
    m_grid = new TqGrid(this);
    m_grid->setCols(Columns);
    m_grid->setRows(1);
    m_grid->setFixedRows(1);
    m_grid->setFixedCols(0);
    const QStringList heads{QStringLiteral("#"),       QStringLiteral("Serial number"),
                            QStringLiteral("Result"),  QStringLiteral("Steps"),
                            QStringLiteral("Seconds"), QStringLiteral("Time")};
    for (int c = 0; c < Columns; ++c)
        m_grid->setCellText(0, c, heads.at(c));
    m_grid->setColWidth(ColNumber, 40);
    m_grid->setColWidth(ColSerial, 170);
    m_grid->setColWidth(ColResult, 110);
    m_grid->setColWidth(ColDetail, 360);
    m_grid->setColWidth(ColSeconds, 70);
    m_grid->setColWidth(ColTime, 80);
    m_grid->setEditable(false);

    m_cmdStart = new QPushButton(QStringLiteral("&Start"), this);
    m_cmdStop = new QPushButton(QStringLiteral("S&top"), this);
    m_cmdClose = new QPushButton(QStringLiteral("Clos&e"), this);
    m_cmdStop->setToolTip(QStringLiteral("Ends the batch after the step that runs"));
    // The bool result of start is dropped here; start shows its own message box when it refuses.
    connect(m_cmdStart, &QPushButton::clicked, this, [this] { start(); });
    connect(m_cmdStop, &QPushButton::clicked, this, &frmBatch::stop);
    // Goes through the overridden reject, so the Working guard also applies to the Close button.
    connect(m_cmdClose, &QPushButton::clicked, this, &frmBatch::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdStart);
    buttons->addWidget(m_cmdStop);
    buttons->addStretch();
    buttons->addWidget(m_cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(steps);
    layout->addWidget(m_lblPrompt);
    layout->addWidget(m_lblSteps);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(900, 640);
    setPrompt(QStringLiteral("Choose the steps, then Start."), Waiting);
}

void frmBatch::browse(QLineEdit *edit, const QString &filter)
{
    FileDialogs::Request r;
    r.mode = FileDialogs::Mode::Open;
    r.title = QStringLiteral("Batch mode");
    r.filter = filter;
    // Opens in the batch folder while the field is empty, else in the folder of the path already
    // typed. A cancelled dialog returns an empty path and leaves the field unchanged.
    r.directory = edit->text().isEmpty() ? m_folder : QFileInfo(edit->text()).absolutePath();
    const QString path = FileDialogs::ask(r, this);
    if (!path.isEmpty())
        edit->setText(QDir::toNativeSeparators(path));
}

bool frmBatch::running() const
{
    // False with no session and in both rest phases. After a batch ends the session stays in
    // m_batch, so session() and its results remain readable while running() is false.
    return m_batch && m_batch->phase() != BatchSession::Phase::Finished &&
           m_batch->phase() != BatchSession::Phase::Idle;
}

bool frmBatch::start()
{
    if (running())
        return false;
    BatchPlan plan;
    // alarmOn is assigned only when the alarm step is ticked; otherwise it keeps the BatchPlan
    // default.
    if (m_chkAlarm->isChecked())
        plan.alarmOn = m_optOn->isChecked();
    plan.setClock = m_chkClock->isChecked();
    if (m_chkSettings->isChecked())
        plan.settingsFile = QDir::fromNativeSeparators(m_txtSettings->text().trimmed());
    if (m_chkStations->isChecked())
        plan.stationFile = QDir::fromNativeSeparators(m_txtStations->text().trimmed());
    plan.repeatDone = m_chkAgain->isChecked();
    // A ticked file step with an empty or blank path is refused here, before plan.load is asked
    // anything.
    if ((m_chkSettings->isChecked() && plan.settingsFile.isEmpty()) ||
        (m_chkStations->isChecked() && plan.stationFile.isEmpty())) {
        MessageBoxes::critical(QStringLiteral("Choose the file of each file step you ticked."), windowTitle(),
                               this);
        return false;
    }
    // Every problem load reports is listed, one per line, in a single message, and none of them
    // lets the batch start.
    if (const QStringList problems = plan.load(); !problems.isEmpty()) {
        MessageBoxes::critical(QStringLiteral("The batch cannot start:\n%1").arg(problems.join(u'\n')),
                               windowTitle(), this);
        return false;
    }

    // Replaces any earlier session. The old one is destroyed together with its connections and its
    // results, and the grid is cut back to its header.
    m_batch = std::make_unique<BatchSession>(m_link, m_watch, plan);
    // May hand on null when setRecorder was never called.
    m_batch->setRecorder(m_recorder);
    m_grid->setRows(1);
    // The folder is created on demand. Each batch gets its own file, named from the local start
    // time to the second in the yyyyMMdd-HHmmss pattern.
    QDir().mkpath(m_folder);
    m_csvPath = QDir(m_folder).filePath(
        QStringLiteral("batch-%1.csv")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"))));
    BatchSession *b = m_batch.get();
    // Every handler is connected before b->start(), so signals the session emits while starting
    // already reach the dialog. Only WaitingForInstrument changes the prompt; other phases just
    // refresh the buttons and leave the last result on screen.
    connect(b, &BatchSession::phaseChanged, this, [this](BatchSession::Phase phase) {
        if (phase == BatchSession::Phase::WaitingForInstrument)
            setPrompt(QStringLiteral("Lay the next instrument on the converter"), Waiting);
        updateControls();
    });
    connect(b, &BatchSession::instrumentFound, this, [this](const QString &serial) {
        // A new instrument starts an empty step list for the steps line.
        m_stepResults.clear();
        setPrompt(QStringLiteral("%1: working \u2013 leave it on the converter").arg(serial), Working);
        showSteps();
    });
    connect(b, &BatchSession::stepStarted, this, [this](BatchStep step) {
        m_stepText = BatchTexts::stepName(step);
        showSteps();
    });
    // Moves the step from "running" to its ticked or crossed entry.
    connect(b, &BatchSession::stepEnded, this, [this](const BatchStepResult &r) {
        m_stepResults.append(r);
        m_stepText.clear();
        showSteps();
    });
    connect(b, &BatchSession::alreadyDone, this, [this](const QString &serial) {
        setPrompt(QStringLiteral("%1 is already done in this batch \u2013 take it away").arg(serial),
                  Working);
        m_lblSteps->clear();
    });
    connect(b, &BatchSession::unidentified, this, [this] {
        setPrompt(QStringLiteral("This instrument does not give its serial number \u2013 take it away"), Bad);
        m_lblSteps->clear();
    });
    connect(b, &BatchSession::instrumentFinished, this, &frmBatch::onFinished);
    connect(b, &BatchSession::finished, this, &frmBatch::onBatchOver);
    m_link.AddLog(QStringLiteral("Batch started"));
    b->start();
    // Sets the waiting prompt directly when start leaves the session already waiting, whether or
    // not a phaseChanged reached the handler.
    if (b->phase() == BatchSession::Phase::WaitingForInstrument)
        setPrompt(QStringLiteral("Lay the next instrument on the converter"), Waiting);
    updateControls();
    return true;
}

void frmBatch::stop()
{
    // Ignored when no batch runs. The "Stopping" prompt appears only mid-step; when the session is
    // only waiting, its finished signal brings the final prompt.
    if (!running())
        return;
    if (m_batch->phase() == BatchSession::Phase::Working)
        setPrompt(QStringLiteral("Stopping after this step ..."), Working);
    m_batch->stop();
    // Disables Stop once stopRequested is true, so a second stop cannot be asked.
    updateControls();
}

void frmBatch::setPrompt(const QString &text, const QColor &color)
{
    m_lblPrompt->setText(text);
    QPalette p = m_lblPrompt->palette();
    // Only WindowText changes, so the label keeps its window background.
    p.setColor(QPalette::WindowText, color);
    m_lblPrompt->setPalette(p);
}

// The steps of the instrument on the converter: done ones ticked, the running one marked.
void frmBatch::showSteps()
{
    // With two finished steps, one done and one not, and a third running, the line reads "✔ first
    // ✘ second    … third". Any outcome other than Done gets the cross.
    QStringList parts;
    for (const BatchStepResult &r : m_stepResults)
        parts << QStringLiteral("%1 %2").arg(r.outcome == StepOutcome::Done ? QStringLiteral("\u2714")
                                                                            : QStringLiteral("\u2718"),
                                             BatchTexts::stepName(r.step));
    if (!m_stepText.isEmpty())
        parts << QStringLiteral("\u2026 %1").arg(m_stepText);
    m_lblSteps->setText(parts.join(QStringLiteral("    ")));
}

void frmBatch::onFinished(const BatchResult &result)
{
    // One beep for Done and two for any other outcome, so a failure can be heard without looking.
    // The log, the grid row and the summary then follow in that order.
    const bool good = result.outcome == BatchOutcome::Done;
    setPrompt(result.headline(), good ? Good : Bad);
    QApplication::beep();
    if (!good)
        QApplication::beep();
    m_link.AddLog(QStringLiteral("Batch: %1").arg(result.line()));
    addRow(result);
    writeSummary();
}

void frmBatch::addRow(const BatchResult &result)
{
    // Row 0 is the header, so the nth instrument lands in row n, and that row index is its
    // displayed number. After three instruments rows() is 4, and the fourth instrument goes to row
    // 4.
    const int row = m_grid->rows();
    m_grid->setRows(row + 1);
    QStringList steps;
    for (const BatchStepResult &s : result.steps) {
        QString text =
            QStringLiteral("%1: %2").arg(BatchTexts::stepName(s.step), BatchTexts::outcomeName(s.outcome));
        if (!s.detail.isEmpty())
            text += QStringLiteral(" (%1)").arg(s.detail);
        steps << text;
    }
    m_grid->setCellText(row, ColNumber, QString::number(row));
    m_grid->setCellText(row, ColSerial, result.serial);
    m_grid->setCellText(row, ColResult,
                        BatchTexts::outcomeName(result.outcome) +
                            (result.repeated ? QStringLiteral(" (again)") : QString()));
    m_grid->setCellText(row, ColDetail, steps.join(QStringLiteral("; ")));
    // Milliseconds shown as seconds with one decimal: 12345 ms becomes "12.3".
    m_grid->setCellText(row, ColSeconds, QString::number(double(result.totalMs) / 1000.0, 'f', 1));
    m_grid->setCellText(row, ColTime, result.started.toLocalTime().toString(QStringLiteral("HH:mm:ss")));
    m_grid->setCellForeColor(row, ColResult, result.outcome == BatchOutcome::Done ? Good : Bad);
    // Moves the grid's current cell to the new row.
    m_grid->setCurrentCell(row, ColSerial);
}

// The whole summary is written again after every instrument: a batch cut short still leaves a
// complete file.
void frmBatch::writeSummary()
{
    // QSaveFile writes to a temporary file and replaces the summary only on commit, so a failed
    // write leaves the previous complete summary in place.
    QSaveFile file(m_csvPath);
    QByteArray text = BatchResult::csvHeader().toUtf8() + "\r\n";
    for (const BatchResult &r : m_batch->results())
        text += r.csvRow().toUtf8() + "\r\n";
    // A short write counts as a failure. The error goes to the steps line rather than a message
    // box, so the batch carries on without a dialog to dismiss.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        m_lblSteps->setText(QStringLiteral("The summary %1 could not be written: %2")
                                .arg(QDir::toNativeSeparators(m_csvPath), file.errorString()));
}

void frmBatch::onBatchOver()
{
    // The prompt is green only when every processed instrument is Done. An empty batch reads "0 of
    // 0" and is also green.
    const int done = m_batch->doneCount();
    const qsizetype total = m_batch->results().size();
    setPrompt(QStringLiteral("Batch over: %1 of %2 instruments done").arg(done).arg(total),
              done == total ? Good : Bad);
    // No path is shown for an empty batch, because the summary is only written from onFinished, so
    // no file exists.
    m_lblSteps->setText(total > 0 ? QStringLiteral("Summary: %1").arg(QDir::toNativeSeparators(m_csvPath))
                                  : QString());
    m_link.AddLog(QStringLiteral("Batch over: %1 of %2 instruments done").arg(done).arg(total));
    updateControls();
}

void frmBatch::updateControls()
{
    // The && and || below read m_batch only when busy is true, which needs a session, so the
    // constructor's call with no session is covered.
    const bool busy = running();
    for (QWidget *w : {static_cast<QWidget *>(m_chkAlarm), static_cast<QWidget *>(m_optOn),
                       static_cast<QWidget *>(m_optOff), static_cast<QWidget *>(m_chkClock),
                       static_cast<QWidget *>(m_chkSettings), static_cast<QWidget *>(m_txtSettings),
                       static_cast<QWidget *>(m_chkStations), static_cast<QWidget *>(m_txtStations),
                       static_cast<QWidget *>(m_chkAgain)})
        w->setEnabled(!busy);
    m_cmdStart->setEnabled(!busy);
    // Stop is enabled only while a batch runs and no stop has been asked yet.
    m_cmdStop->setEnabled(busy && !m_batch->stopRequested());
    // Close is disabled only while a step is Working, matching the refusal in reject.
    m_cmdClose->setEnabled(!busy || m_batch->phase() != BatchSession::Phase::Working);
}

// Closing while a batch runs stops it first; never in the middle of an instrument's step.
void frmBatch::reject()
{
    if (running()) {
        // Escape also reaches reject; while Working it closes nothing and does not ask the session
        // to stop.
        if (m_batch->phase() == BatchSession::Phase::Working)
            return; // Stop first: the step that runs finishes
        // A session that is waiting between instruments is stopped, and the dialog closes at once.
        m_batch->stop();
    }
    QDialog::reject();
}

void frmBatch::closeEvent(QCloseEvent *event)
{
    // Unlike reject, a close mid-step asks the session to stop and keeps the window open; a later
    // close after the step has ended goes through.
    if (running() && m_batch->phase() == BatchSession::Phase::Working) {
        stop();
        event->ignore();
        return;
    }
    if (running())
        m_batch->stop();
    QDialog::closeEvent(event);
}
