#pragma once

#include "model/CalibrationResults.h"
#include "model/clsInstrument.h"

#include <QDateTime>

#include <QDialog>

#include <array>

class QLabel;
class QMovie;
class QPushButton;
class QTimer;
class frmCalibration;

// The small modal window in which a zero (CommandState 3) or span (CommandState 4) calibration of
// frmCalibration runs: it shows the animation while the link works, then hands the result back
// through frmCalibration::SetCalibResult, appends the results to the instrument's calibration
// history and closes itself.
//
// The work starts from tmrInter as soon as the window shows. The cancel button cmdUpload is
// enabled while a zero calibration polls for its end (the only step that can last); pressing it
// sets the link's Cancel and Canceled, and shows "Now Cancel Processing". The window cannot be
// closed by the user while the work runs.
class frmUploadCalib : public QDialog
{
    Q_OBJECT

public:
    explicit frmUploadCalib(frmCalibration &owner);

    bool Canceled() const { return m_canceled; }
    void setCanceled(bool canceled) { m_canceled = canceled; }

    QLabel *lblUpload() const { return m_lblUpload; }
    QPushButton *cmdUpload() const { return m_cmdUpload; }
    QLabel *amnUpload() const { return m_amnUpload; }

    // The text sent with a span calibration: five channel flags, then each channel's concentration
    // as a five-character value or "*****".
    static QString spanText(const std::array<bool, 5> &selected, const std::array<float, 5> &concentrations,
                            const std::array<qint16, 5> &points);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private:
    void onCancel();
    void onTimer();
    void runZero();
    void runSpan();
    bool prepare(CalibrationResults &run, bool zero);
    void finishResults(CalibrationResults &run);

    frmCalibration &m_owner;
    QLabel *m_amnUpload;
    QLabel *m_lblUpload;
    QPushButton *m_cmdUpload;
    QTimer *m_tmrInter;
    QMovie *m_movie = nullptr;
    bool m_canceled = false;
    bool m_working = false;
    clsInstrument m_identity; // serial number, interval and history, read for this run
    clsInstrument m_gas;
};
