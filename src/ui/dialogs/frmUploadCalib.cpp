/*
 * Runs one zero or span calibration, chosen by the global CommandState, in a small modal window.
 * The constructor sets the caption and animation and starts a 1 ms single-shot timer; onTimer then
 * runs runZero or runSpan with m_working set, which makes closeEvent and reject refuse. Both run
 * paths call prepare, which fills a CalibrationResults from the owner's channel choices and reads
 * the instrument's identity and gas data through CalibrationRun::prepare, then finishResults,
 * which copies the calibration history back to the shared settings and reports to the owner, the
 * fleet record and the CSV history. Finally onTimer turns the link's density reading back on and
 * accepts.
 */
#include "ui/dialogs/frmUploadCalib.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/NumberText.h"
#include "fleet/FleetInstrument.h"
#include "link/CalibrationRun.h"
#include "link/LinkGlobals.h"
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

// The number of gas channels, matching the five-entry arrays of spanText and the results.
constexpr int Channels = 5;
const QColor Red(255, 0, 0);

FleetInstrument FleetInstrumentOf(const clsInstrument &identity)
{
    return FleetInstrument::fromModel(identity, InstrumentModel); // its interval was read by prepare
}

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
    // The same text serves as the window title and the caption below the animation.
    const QString text = LoadMessage(CommandState == RunningCommand::ZeroUpload ? Msg::AdjustingZero
                                                                                : Msg::AdjustingSpanSettings);
    setWindowTitle(text);
    m_lblUpload->setText(text);
    m_lblUpload->setAlignment(Qt::AlignCenter);
    // Cancel stays disabled until the zero run enables it around its polling step.
    m_cmdUpload->setEnabled(false);
    m_canceled = false;

    // If the animation resource cannot be loaded the label stays empty; the run goes on
    // regardless.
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
    // The timer fires from the event loop, so the work starts only after the constructor has
    // returned and the caller has shown the window.
    m_tmrInter->setInterval(1);
    connect(m_tmrInter, &QTimer::timeout, this, &frmUploadCalib::onTimer);
    m_tmrInter->start();
}

void frmUploadCalib::onCancel()
{
    m_lblUpload->setText(LoadMessage(Msg::NowCancelProcessing));
    // The link's cancel flag is set for the running calibration; the button is then disabled, so
    // it can be pressed only once.
    m_owner.host().link->setCancel(true);
    m_canceled = true;
    m_cmdUpload->setEnabled(false);
}

void frmUploadCalib::closeEvent(QCloseEvent *event)
{
    // While the run is in progress the window's close button does nothing.
    if (m_working)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmUploadCalib::reject()
{
    // Escape reaches reject; it is refused while the run is in progress, like closeEvent.
    if (!m_working)
        QDialog::reject();
}

void frmUploadCalib::onTimer()
{
    m_tmrInter->stop();
    // m_working covers exactly the run; closeEvent and reject test it.
    m_working = true;
    if (CommandState == RunningCommand::ZeroUpload)
        runZero();
    else if (CommandState == RunningCommand::SpanUpload)
        runSpan();
    m_working = false;
    // The callback is optional; it is called only when the host has set it.
    if (m_owner.host().clearReadingsArrived)
        m_owner.host().clearReadingsArrived();
    // Density reading is switched back on in every case, including a failed prepare, since runZero
    // and runSpan switch it off before preparing.
    m_owner.host().link->setRunDensty(true);
    // The window accepts even after a failed prepare; that failure has already been reported to
    // the owner by prepare.
    accept();
}

void frmUploadCalib::runZero()
{
    uclKdif &link = *m_owner.host().link;
    link.setRunDensty(false);
    CalibrationResults run;
    if (!prepare(run, true))
        return;
    // Cancel is usable only while CalibrationRun::zero runs, and disabled again once it returns.
    m_cmdUpload->setEnabled(true);
    CalibrationRun::zero(link, m_identity, run);
    m_cmdUpload->setEnabled(false);
    finishResults(run);
}

QString frmUploadCalib::spanText(const std::array<bool, 5> &selected,
                                 const std::array<float, 5> &concentrations,
                                 const std::array<qint16, 5> &points)
{
    QString flags;
    QString values;
    for (int ch = 0; ch < Channels; ++ch) {
        const auto i = std::size_t(ch);
        // Example: selected {1,0,1,0,0} gives the flags "10100" followed by
        // ",v0,*****,v2,*****,*****", with v0 and v2 from ShortValue of those channels'
        // concentrations and decimal points.
        flags += selected[i] ? u'1' : u'0';
        values += selected[i] ? u',' + ShortValue(concentrations[i], points[i]) : QStringLiteral(",*****");
    }
    return flags + values;
}

void frmUploadCalib::runSpan()
{
    uclKdif &link = *m_owner.host().link;
    link.setRunDensty(false);
    link.AddLog(
        LoadMessage(Msg::CalibrationUploadStartedDate, {GeneralDateText(QDateTime::currentDateTime())}));
    CalibrationResults run;
    if (!prepare(run, false))
        return;
    CalibrationRun::span(link, m_identity, run, spanText(run.calibrated, run.concentration, run.points));
    finishResults(run);
}

// Zero calibrates every enabled channel, span the selected ones. The instrument's identity, gas
// data and history are read first into models of this window's own (the shared settings model may
// hold edits not yet written).
bool frmUploadCalib::prepare(CalibrationResults &run, bool zero)
{
    uclKdif &link = *m_owner.host().link;
    // The link's current instrument is saved here and set back after CalibrationRun::prepare, so
    // whatever instrument preparing leaves on the link does not outlast it.
    clsInstrument *const own = link.Instrument();
    run.zero = zero;
    for (int ch = 0; ch < Channels; ++ch) {
        const auto i = std::size_t(ch);
        // Zero takes the enabled channels, span the selected ones; only these are flagged as
        // calibrated.
        run.calibrated[i] = zero ? m_owner.channelEnabled(ch) : m_owner.channelSelected(ch);
        // A concentration is read for each of the five channels, but spanText uses only the
        // flagged ones.
        run.concentration[i] = m_owner.calibrationModel().AutoCalib(ch);
    }
    QString why;
    const bool ok = CalibrationRun::prepare(link, m_identity, m_gas, run, &why);
    link.setInstrument(own);
    // The technician is recorded whether or not preparing succeeded.
    run.user = m_owner.host().technician;
    if (ok)
        return true;
    m_owner.host().addInfo(LoadMessage(Msg::CalibrationFail) + QStringLiteral(" ") + why, Red);
    // A failed preparation reports an overall failure with an all-false status, no channel passed.
    m_owner.SetCalibResult(false, {}, zero);
    return false;
}

// The run goes to the fleet record and, for the channels with a verdict, to the instrument's CSV
// history; the window's result names every channel's outcome. A channel without a verdict is never
// shown as passed or failed: the run's message box is left out and the log says what is known.
void frmUploadCalib::finishResults(CalibrationResults &run)
{
    uclKdif &link = *m_owner.host().link;
    clsInstrument &settings = *m_owner.host().settings;
    // From here on the link works with the shared settings again.
    link.setInstrument(&settings);
    for (int ch = 0; ch < Channels; ++ch) {
        // The dates and before/after values just read into m_identity are copied into the shared
        // settings for all five channels, so the owner sees the new history.
        settings.setCalibDate(ch, m_identity.CalibDate(ch));
        settings.setCalibBefore(ch, m_identity.CalibBefore(ch));
        settings.setCalibAfter(ch, m_identity.CalibAfter(ch));
    }
    std::array<bool, Channels> status{};
    for (int ch = 0; ch < Channels; ++ch)
        status[std::size_t(ch)] = run.outcome[std::size_t(ch)] == CalibrationOutcome::Pass;
    const QString why = CalibrationRun::failureText(link, run);
    if (!why.isEmpty()) {
        m_owner.host().addInfo(LoadMessage(Msg::CalibrationFail) + QStringLiteral(" ") + why, Red);
        for (int ch = 0; ch < Channels; ++ch)
            if (run.calibrated[std::size_t(ch)] && !CalibrationOutcomes::known(run.outcome[std::size_t(ch)]))
                m_owner.host().addInfo(
                    QStringLiteral("%1: %2").arg(run.gas[std::size_t(ch)],
                                                 CalibrationOutcomes::caption(run.outcome[std::size_t(ch)])),
                    Red);
    }
    // The run counts as passed only when failureText is empty.
    m_owner.SetCalibResult(why.isEmpty(), status, run.zero);
    if (m_owner.host().recordCalibration)
        m_owner.host().recordCalibration(run, FleetInstrumentOf(m_identity));
    const QList<CalibrationRecord::Row> rows = run.rows();
    // The CSV history is written only when the run yields rows and the instrument has an identity;
    // otherwise the method ends here.
    if (rows.isEmpty() || !FleetInstrumentOf(m_identity).identified())
        return;
    QString error;
    // One file per serial number, under StartDirectory.
    const QString path = CalibrationRecord::filePath(StartDirectory, run.serialNo);
    // A failed append only logs the error in red; the window's result has already been reported.
    if (!CalibrationRecord::append(path, rows, &error))
        m_owner.host().addInfo(QStringLiteral("Calibration record not written: %1").arg(error), Red);
}
