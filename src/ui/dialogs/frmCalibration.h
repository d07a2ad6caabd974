#pragma once

#include "app/CalibrationCertificate.h"
#include "fleet/FleetInstrument.h"
#include "messages/MessageId.h"
#include "model/CalibrationResults.h"
#include "model/clsInstrument.h"

#include <QColor>
#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class LiveReadingPlot;
class QLabel;
class QPushButton;
class TqGrid;
class uclKdif;

// The calibration window: the five gas channels in the grid vfgCal (selection box, span gas
// concentration "Auto Cal.", live reading), a plot of the live readings beside it, and the buttons
// Zero, Span, the two-step nitrogen calibration of channel 5 and Exit, plus saving the
// calibration certificate. Zero and span run in frmUploadCalib, which hands the result back through
// SetCalibResult.
//
// Lifecycle: construction fills the grid from the gas data at hand and marks the live display
// active; the first activation reads the instrument's gas information into the calibration model,
// fills the grid again and starts the live-reading poll. The poll is paused around every exchange
// the window starts. Every way out (Exit, Escape, the window's close box) stops the poll and, while
// the nitrogen calibration has switched the range, writes the saved HC mode back first.
//
// The window knows the main window only through Host: the link, the shared settings model, the
// latest live readings the main window stores, its message log, and the readings-arrived mark.
class frmCalibration : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Channels = 5;

    struct Host
    {
        uclKdif *link = nullptr;
        clsInstrument *settings = nullptr;
        const std::array<float, Channels> *readings = nullptr;
        std::function<void(const QString &, const QColor &)> addInfo;
        std::function<void()> clearReadingsArrived;
        // The fleet record: the technician named on the runs, each run recorded, and the
        // certificate of an instrument's latest calibration session (nullopt: none recorded;
        // `error` says why when the record could not be read). Unset: nothing is recorded.
        QString technician;
        std::function<void(const CalibrationResults &, const FleetInstrument &)> recordCalibration;
        std::function<std::optional<CalibrationCertificate::Data>(const QString &serial, QString *error)>
            certificate;
    };

    explicit frmCalibration(const Host &host, QWidget *parent = nullptr);
    ~frmCalibration() override;

    // The result of a zero or span calibration: builds the result text, one line per channel.
    void SetCalibResult(bool result, const std::array<bool, Channels> &Status, bool AsZero);
    // Shows the latest live readings in the grid and the plot.
    void Refresh_InstMoment();
    // Escape: leaves as Exit does.
    void reject() override;

    const Host &host() const { return m_host; }
    clsInstrument &calibrationModel() { return m_calModel; }
    bool channelEnabled(int channel) const;
    bool channelSelected(int channel) const;
    bool liveDisplayActive() const { return m_liveActive; }
    bool resultFlag() const { return m_resultFlag; }
    QString resultText() const { return m_resultText; }
    // True while the nitrogen calibration holds the instrument in its range mode.
    bool n2RangeSet() const { return m_n2RangeSet; }
    // The reading of a channel as the grid shows it: blank when it did not arrive, "-----" for a
    // channel that is not enabled.
    QString readingText(int channel) const;
    // Gas name of a channel, from the gas data in use.
    QString gasName(int channel) const;
    // The channel as results name it: "CH3 H2S ppm".
    QString channelText(int channel) const;
    // True when the last result holds a failed channel (or the run failed as a whole).
    bool resultFailed() const { return m_resultSet && m_resultFailed; }
    // Span gas concentrations typed since the window opened (or the last span); leaving asks first.
    bool spanTyped() const { return m_spanTyped; }
    // Why the live reading is missing (the instrument refused it, or no answer); empty while it arrives.
    QString readingProblem() const { return m_readingProblem; }
    QLabel *lblState() const { return m_lblState; }
    qint16 gasPoints(int channel) const;

    TqGrid *vfgCal() const { return m_vfgCal; }
    QPushButton *cmdCal(int index) const;
    QPushButton *cmdCertificate() const { return m_cmdCertificate; }
    LiveReadingPlot *plot() const { return m_plot; }

    // Where the certificate is saved: asks the user (a save dialog) unless a test put its answer
    // here. An empty answer saves nothing.
    static std::function<QString(QWidget *, const QString &)> &certificatePathHook();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // frmCalibration.cpp: controls, grid, live readings, leaving.
    void buildControls();
    void setupGrid();
    void fillGrid();
    void runFirstActivation();
    const clsInstrument &gasSource() const;
    void vfgCal_BeforeEdit(int row, int col, bool &cancel) const;
    void vfgCal_AfterEdit(int row, int col);
    void vfgCal_ValidateEdit(int row, int col, bool &cancel);
    bool validateConcentration(int channel, QString &text, QString *why);
    void readingMissing(const QString &reason);
    bool leaveAsked();
    void readSelection();
    void updatePlotChannels();
    void setLive(bool on) const;
    bool leave();

    // frmCalibrationCommands.cpp: the buttons.
    void cmdCal_Click(int index);
    void runZero();
    void runSpan();
    bool spanConcentrationsSet();
    void setRange();
    void n2Calibration();
    bool endN2(bool showFailure);
    void showResult(Msg command);
    QString failedReading(int channel) const;
    void cmdCertificate_Click();
    void updateCertificateButton();

    Host m_host;
    clsInstrument m_calModel;
    std::array<bool, Channels> m_enabled{};
    std::array<bool, Channels> m_selected{};
    qint16 m_savedHcMode = 0;
    bool m_n2RangeSet = false;
    bool m_resultFlag = false;
    bool m_resultSet = false;    // SetCalibResult ran since the last button
    bool m_resultFailed = false; // a channel (or the whole run) failed
    QString m_resultText;
    bool m_spanTyped = false;
    QString m_readingProblem;
    QString m_lastRefusal;
    bool m_firstActivation = true;
    bool m_liveActive = false;
    bool m_validating = false;
    bool m_leaving = false;
    bool m_busy = false; // a button's work is running
    bool m_closed = false;

    TqGrid *m_vfgCal = nullptr;
    std::array<QPushButton *, 4> m_cmdCal{};
    QPushButton *m_cmdCertificate = nullptr;
    LiveReadingPlot *m_plot = nullptr;
    QLabel *m_lblState = nullptr; // a whole failure, a missing live reading
};
