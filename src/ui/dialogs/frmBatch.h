#pragma once

#include "batch/BatchResult.h"

#include <QDialog>
#include <QString>

#include <memory>

class BatchSession;
class FleetRecorder;
class PresenceWatch;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TqGrid;
class uclKdif;

// Batch mode: the technician chooses the steps once, then lays instruments on the converter one
// after another. Large type says what to do next ("Lay the next instrument on the converter",
// the serial number and its steps ticking off, "Done: ... - take it away" in green or "Failed at
// ..." in red, with a sound); a table lists every instrument of the batch with its result and
// time, and a CSV summary in the batch folder is rewritten after each one. Stop ends the batch
// after the step that runs.
class frmBatch : public QDialog
{
    Q_OBJECT

public:
    frmBatch(uclKdif &link, PresenceWatch &watch, const QString &folder, QWidget *parent = nullptr);
    ~frmBatch() override;

    void setRecorder(FleetRecorder *recorder) { m_recorder = recorder; }

    // For tests and the host: the parts a technician uses.
    QCheckBox *alarmStep() const { return m_chkAlarm; }
    QRadioButton *alarmOff() const { return m_optOff; }
    QRadioButton *alarmOn() const { return m_optOn; }
    QCheckBox *clockStep() const { return m_chkClock; }
    QCheckBox *settingsStep() const { return m_chkSettings; }
    QLineEdit *settingsFile() const { return m_txtSettings; }
    QCheckBox *stationsStep() const { return m_chkStations; }
    QLineEdit *stationFile() const { return m_txtStations; }
    QCheckBox *repeatDone() const { return m_chkAgain; }
    QPushButton *startButton() const { return m_cmdStart; }
    QPushButton *stopButton() const { return m_cmdStop; }
    QLabel *prompt() const { return m_lblPrompt; }
    QLabel *stepsLine() const { return m_lblSteps; }
    TqGrid *table() const { return m_grid; }
    BatchSession *session() const { return m_batch.get(); }
    // The CSV summary of the running or last batch ("" before the first).
    QString summaryPath() const { return m_csvPath; }
    bool running() const;

    // Starts with the chosen steps; false (and says why) when the choice cannot run.
    bool start();
    void stop();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void buildControls();
    void browse(QLineEdit *edit, const QString &filter);
    void setPrompt(const QString &text, const QColor &color);
    void showSteps();
    void onFinished(const BatchResult &result);
    void addRow(const BatchResult &result);
    void writeSummary();
    void onBatchOver();
    void updateControls();

    uclKdif &m_link;
    PresenceWatch &m_watch;
    QString m_folder;
    FleetRecorder *m_recorder = nullptr;
    std::unique_ptr<BatchSession> m_batch;
    QString m_csvPath;
    QString m_stepText;
    QList<BatchStepResult> m_stepResults;

    QCheckBox *m_chkAlarm = nullptr;
    QRadioButton *m_optOn = nullptr;
    QRadioButton *m_optOff = nullptr;
    QCheckBox *m_chkClock = nullptr;
    QCheckBox *m_chkSettings = nullptr;
    QLineEdit *m_txtSettings = nullptr;
    QCheckBox *m_chkStations = nullptr;
    QLineEdit *m_txtStations = nullptr;
    QCheckBox *m_chkAgain = nullptr;
    QLabel *m_lblPrompt = nullptr;
    QLabel *m_lblSteps = nullptr;
    TqGrid *m_grid = nullptr;
    QPushButton *m_cmdStart = nullptr;
    QPushButton *m_cmdStop = nullptr;
    QPushButton *m_cmdClose = nullptr;
};
