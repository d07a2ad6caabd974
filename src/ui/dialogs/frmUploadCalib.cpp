#include "ui/dialogs/frmUploadCalib.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/NumberText.h"
#include "link/uclKdif.h"
#include "model/CalibrationResults.h"
#include "model/GasValues.h"
#include "model/clsInstrument.h"
#include "ui/FontPropagation.h"
#include "ui/dialogs/frmCalibration.h"
#include "ui/main/MainWindowRules.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int Channels = 5;
const QColor Red(255, 0, 0);

} // namespace

frmUploadCalib::frmUploadCalib(frmCalibration &owner)
    : QDialog(&owner)
    , m_owner(owner)
    , m_amnUpload(new QLabel(this))
    , m_lblUpload(new QLabel(this))
    , m_cmdUpload(new QPushButton(QStringLiteral("Cancel"), this))
    , m_tmrInter(new QTimer(this))
{
    setObjectName(QStringLiteral("frmUploadCalib"));
    m_amnUpload->setObjectName(QStringLiteral("amnUpload"));
    m_lblUpload->setObjectName(QStringLiteral("lblUpload"));
    m_cmdUpload->setObjectName(QStringLiteral("cmdUpload"));
    m_tmrInter->setObjectName(QStringLiteral("tmrInter"));
    const QString text = LoadMessage(CommandState == RunningCommand::ZeroUpload ? Msg::AdjustingZero
                                                                                : Msg::AdjustingSpanSettings);
    setWindowTitle(text);
    m_lblUpload->setText(text);
    m_lblUpload->setAlignment(Qt::AlignCenter);
    m_cmdUpload->setEnabled(false);
    m_canceled = false;

    m_movie = new QMovie(QStringLiteral(":/Filemove.gif"), QByteArray(), this);
    if (m_movie->isValid()) {
        m_amnUpload->setMovie(m_movie);
        m_movie->start();
    }
    m_amnUpload->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_amnUpload);
    layout->addWidget(m_lblUpload);
    layout->addWidget(m_cmdUpload, 0, Qt::AlignCenter);
    PropagateAppFont(this);
    connect(m_cmdUpload, &QPushButton::clicked, this, &frmUploadCalib::onCancel);

    m_tmrInter->setSingleShot(true);
    m_tmrInter->setInterval(1);
    connect(m_tmrInter, &QTimer::timeout, this, &frmUploadCalib::onTimer);
    m_tmrInter->start();
}

void frmUploadCalib::onCancel()
{
    m_lblUpload->setText(LoadMessage(Msg::NowCancelProcessing));
    m_owner.host().link->setCancel(true);
    m_canceled = true;
    m_cmdUpload->setEnabled(false);
}

void frmUploadCalib::closeEvent(QCloseEvent *event)
{
    if (m_working)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmUploadCalib::reject()
{
    if (!m_working)
        QDialog::reject();
}

void frmUploadCalib::onTimer()
{
    m_tmrInter->stop();
    m_working = true;
    if (CommandState == RunningCommand::ZeroUpload)
        runZero();
    else if (CommandState == RunningCommand::SpanUpload)
        runSpan();
    m_working = false;
    if (m_owner.host().clearReadingsArrived)
        m_owner.host().clearReadingsArrived();
    m_owner.host().link->setRunDensty(true);
    accept();
}

void frmUploadCalib::runZero()
{
    uclKdif &link = *m_owner.host().link;
    clsInstrument &settings = *m_owner.host().settings;
    link.setRunDensty(false);
    CalibrationResults run = startResults(true);
    m_cmdUpload->setEnabled(true);
    const bool result = link.ZeroCal(QStringLiteral("11111"));
    m_cmdUpload->setEnabled(false);
    std::array<bool, Channels> status{};
    if (result) {
        for (int ch = 0; ch < Channels; ++ch)
            status[std::size_t(ch)] = link.ZeroStatus(ch);
    } else {
        m_owner.host().addInfo(LoadMessage(Msg::CalibrationFail), Red);
        link.AddLog(
            LoadMessage(Msg::CalibrationUploadFailedDate, {GeneralDateText(QDateTime::currentDateTime())}));
    }
    // The instrument's history holds the readings before and after; they go into the record.
    link.setCancel(false);
    link.GetLatestHistory(&settings);
    m_owner.SetCalibResult(result, status, true);
    finishResults(run, result, status);
}

QString frmUploadCalib::spanText(const std::array<bool, 5> &selected,
                                 const std::array<float, 5> &concentrations,
                                 const std::array<qint16, 5> &points)
{
    QString flags;
    QString values;
    for (int ch = 0; ch < Channels; ++ch) {
        const auto i = std::size_t(ch);
        flags += selected[i] ? u'1' : u'0';
        values += selected[i] ? u',' + ShortValue(concentrations[i], points[i]) : QStringLiteral(",*****");
    }
    return flags + values;
}

void frmUploadCalib::runSpan()
{
    uclKdif &link = *m_owner.host().link;
    clsInstrument &settings = *m_owner.host().settings;
    link.setRunDensty(false);
    link.AddLog(
        LoadMessage(Msg::CalibrationUploadStartedDate, {GeneralDateText(QDateTime::currentDateTime())}));
    CalibrationResults run = startResults(false);
    const bool result = link.SpanCal(spanText(run.calibrated, run.concentration, run.points));
    std::array<bool, Channels> status{};
    if (result) {
        for (int ch = 0; ch < Channels; ++ch)
            status[std::size_t(ch)] = link.SpanStatus(ch);
    } else {
        m_owner.host().addInfo(LoadMessage(Msg::CalibrationFail), Red);
    }
    link.GetLatestHistory(&settings);
    m_owner.SetCalibResult(result, status, false);
    finishResults(run, result, status);
}

// Zero calibrates every enabled channel, span the selected ones.
CalibrationResults frmUploadCalib::startResults(bool zero) const
{
    const clsInstrument &settings = *m_owner.host().settings;
    CalibrationResults run;
    run.zero = zero;
    run.started = QDateTime::currentDateTime();
    run.serialNo = settings.SerialNo();
    run.user = CalibrationRecord::currentUser();
    for (int ch = 0; ch < Channels; ++ch) {
        const auto i = std::size_t(ch);
        run.calibrated[i] = zero ? m_owner.channelEnabled(ch) : m_owner.channelSelected(ch);
        run.concentration[i] = m_owner.calibrationModel().AutoCalib(ch);
        run.gas[i] = m_owner.gasName(ch).trimmed();
        run.points[i] = m_owner.gasPoints(ch);
        run.datesBefore[i] = settings.CalibDate(ch);
    }
    return run;
}

// Appends the run to the instrument's calibration history; a failure is logged in red.
void frmUploadCalib::finishResults(CalibrationResults &run, bool result, const std::array<bool, 5> &status)
{
    for (int ch = 0; ch < Channels; ++ch)
        run.passed[std::size_t(ch)] = result && status[std::size_t(ch)];
    const QList<CalibrationRecord::Row> rows = run.rows(*m_owner.host().settings);
    if (rows.isEmpty())
        return;
    QString error;
    const QString path = CalibrationRecord::filePath(StartDirectory, run.serialNo);
    if (!CalibrationRecord::append(path, rows, &error))
        m_owner.host().addInfo(QStringLiteral("Calibration record not written: %1").arg(error), Red);
}
