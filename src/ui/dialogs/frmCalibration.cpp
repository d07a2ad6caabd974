// frmCalibration: controls, the grid vfgCal, live readings and the ways out of the window.
#include "ui/dialogs/frmCalibration.h"

#include "app/AppConfig.h"
#include "app/Messages.h"
#include "app/NumberText.h"
#include "app/TqError.h"
#include "config/DefaultSettings.h"
#include "link/uclKdif.h"
#include "model/ChannelText.h"
#include "model/GasValues.h"
#include "model/SettingsCatalogue.h"
#include "protocol/FieldCodec.h"
#include "ui/FontPropagation.h"
#include "ui/FormUtils.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/LiveReadingPlot.h"
#include "ui/grid/TqGrid.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Grey marks the selection cell of a channel without a sensor; Cyan marks the editable span gas
// column.
const QColor Grey(192, 192, 192);
const QColor Cyan(192, 255, 255);

// 0x00BBGGRR as the configuration stores colours.
QColor fromBgr(qint32 bgr)
{
    // Takes the low byte as red, the next as green and the third as blue: 0x000000FF gives pure
    // red, and 0x00FF0000 gives pure blue.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

} // namespace

// The grid is first filled before anything has been read from the instrument. The gas information
// is read only on first activation, which is why m_firstActivation is set last.
frmCalibration::frmCalibration(const Host &host, QWidget *parent) : QDialog(parent), m_host(host)
{
    setObjectName(QStringLiteral("frmCalibration"));
    setWindowTitle(LoadMessage(Msg::CalibrationWindowTitle));
    buildControls();
    AssignMnemonics(this);
    PropagateAppFont(this);
    setupGrid();
    fillGrid();
    m_liveActive = true;
    connect(m_host.link, &uclKdif::DenstyMissing, this, &frmCalibration::readingMissing);
    // Clears the link's cancel flag before this window's reads and polling use the link.
    m_host.link->setCancel(false);
    m_firstActivation = true;
}

frmCalibration::~frmCalibration()
{
    // leave's result is not checked; a call made while a button's work runs returns without
    // stopping the poll.
    leave();
    // A refused value may still wait in the grid's editor; its commit when the focus leaves must
    // not reach this half-destroyed window.
    m_vfgCal->disconnect(this);
}

void frmCalibration::buildControls()
{
    auto *frame = new QGroupBox(LoadMessage(Msg::CalibrationButton), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    m_vfgCal = new TqGrid(frame);
    m_vfgCal->setObjectName(QStringLiteral("vfgCal"));
    m_vfgCal->setMinimumWidth(520); // the 10 % column still shows "Select"
    // Indexes 0 to 3 are passed unchanged to cmdCal_Click, and the object names follow them as
    // cmdCal(0) to cmdCal(3).
    static constexpr std::array<Msg, 4> captions = {Msg::Zero, Msg::Span, Msg::SetRange,
                                                    Msg::ExitCalibration};
    auto *buttons = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_cmdCal[std::size_t(i)] = new QPushButton(LoadMessage(captions[std::size_t(i)]), frame);
        m_cmdCal[std::size_t(i)]->setObjectName(QStringLiteral("cmdCal(%1)").arg(i));
        // Not auto-default, so Return typed in the grid's editor does not press a button.
        m_cmdCal[std::size_t(i)]->setAutoDefault(false);
        connect(m_cmdCal[std::size_t(i)], &QPushButton::clicked, this, [this, i] { cmdCal_Click(i); });
        buttons->addWidget(m_cmdCal[std::size_t(i)]);
    }
    m_cmdCertificate = new QPushButton(QStringLiteral("Cer&tificate..."), frame);
    m_cmdCertificate->setObjectName(QStringLiteral("cmdCertificate"));
    m_cmdCertificate->setAutoDefault(false);
    m_cmdCertificate->setToolTip(
        QStringLiteral("Save the calibration certificate of this instrument as PDF"));
    connect(m_cmdCertificate, &QPushButton::clicked, this, &frmCalibration::cmdCertificate_Click);

    m_lblState = new QLabel(frame);
    m_lblState->setObjectName(QStringLiteral("lblState"));
    m_lblState->setWordWrap(true);
    m_lblState->setStyleSheet(QStringLiteral("color: rgb(192, 0, 0);"));
    // Stays hidden until readingMissing reports a problem, and is hidden again once a reading
    // arrives.
    m_lblState->hide();

    auto *left = new QVBoxLayout(frame);
    left->addWidget(m_vfgCal);
    left->addWidget(m_lblState);
    left->addLayout(buttons);
    left->addWidget(m_cmdCertificate, 0, Qt::AlignRight);

    m_plot = new LiveReadingPlot(this);
    m_plot->setObjectName(QStringLiteral("plotLive"));
    auto *top = new QHBoxLayout(this);
    // The grid frame and the live plot share the width 3 to 4.
    top->addWidget(frame, 3);
    top->addWidget(m_plot, 4);
    resize(1180, 400);
}

QPushButton *frmCalibration::cmdCal(int index) const
{
    // Returns null for any index outside 0 to 3.
    return index >= 0 && index < 4 ? m_cmdCal[std::size_t(index)] : nullptr;
}

bool frmCalibration::channelEnabled(int channel) const
{
    // Channels outside 0 to Channels-1 count as disabled rather than indexing past the arrays.
    return channel >= 0 && channel < Channels && m_enabled[std::size_t(channel)];
}

bool frmCalibration::channelSelected(int channel) const
{
    return channel >= 0 && channel < Channels && m_selected[std::size_t(channel)];
}

// --- Grid -----------------------------------------------------------------------------------------

void frmCalibration::setupGrid()
{
    TqGrid *g = m_vfgCal;
    // One header row plus one row per channel. Row 0 and the label column 0 are fixed, so only
    // columns 1 to 3 take edits.
    g->setRows(Channels + 1);
    g->setCols(4);
    g->setFixedRows(1);
    g->setFixedCols(1);
    g->setEditable(true);
    // Header captions come from one message split on '|'. A message with fewer parts leaves the
    // later captions empty through value().
    const QStringList header = LoadMessage(Msg::CalibrationGridCaptions).split(u'|');
    for (int col = 0; col < 4; ++col)
        g->setCellText(0, col, header.value(col));
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(g, &TqGrid::beforeEdit, this, &frmCalibration::vfgCal_BeforeEdit);
    connect(g, &TqGrid::afterEdit, this, &frmCalibration::vfgCal_AfterEdit);
    connect(g, &TqGrid::validateEdit, this, &frmCalibration::vfgCal_ValidateEdit);
}

// The instrument's gas data once it is connected and read, else the configured defaults.
const clsInstrument &frmCalibration::gasSource() const
{
    const clsInstrument &s = *m_host.settings;
    // Returns the model read from the instrument only while the link is past XchgReset and the
    // settings carry an import or communication flag; otherwise it returns the built-in defaults.
    if (m_host.link->Status() != uclKdif::XchgReset && (s.ImportFlag() != 0 || s.CommFlags() != 0))
        return m_calModel;
    return DefaultSettings;
}

QString frmCalibration::gasName(int channel) const
{
    return gasSource().GasName(channel);
}

QString frmCalibration::channelText(int channel) const
{
    return ChannelText(gasSource(), channel);
}

qint16 frmCalibration::gasPoints(int channel) const
{
    return gasSource().GasPoint(channel);
}

void frmCalibration::fillGrid()
{
    TqGrid *g = m_vfgCal;
    const clsInstrument &gas = gasSource();
    for (int ch = 0; ch < Channels; ++ch) {
        const int row = ch + 1;
        const bool on = channelEnabled(ch);
        g->setCellText(row, 0,
                       GasLabel(gas.GasName(ch), gas.GasUnit(ch), gas.GasFullScale(ch), gas.GasPoint(ch)));
        // A disabled channel always shows unchecked, whatever m_selected holds.
        g->setCellChecked(
            row, 1, on && channelSelected(ch) ? TqGrid::CheckState::Checked : TqGrid::CheckState::Unchecked);
        g->setCellBackColor(row, 1, on ? QColor() : Grey);
        g->setCellAlignment(row, 1, Qt::AlignCenter);
        // The span column shows the value held in m_calModel; a disabled channel shows the
        // no-value text instead.
        g->setCellText(row, 2,
                       on ? FormatReading(m_calModel.AutoCalib(ch), gas.GasPoint(ch), false, 1.0f)
                          : FormatReading(FieldCodec::NoValue, 0, false, 1.0f));
        g->setCellBackColor(row, 2, Cyan);
        g->setCellText(row, 3, readingText(ch));
    }
    // Widths are 30, 10 and 30 percent, and the last column takes what integer division leaves, so
    // the total always equals width. For 517: 155, 51, 155, then 517 − 361 = 156. A viewport
    // narrower than 360 is treated as 360.
    const int width = qMax(g->viewport()->width(), 360);
    g->setColWidth(0, width * 30 / 100);
    g->setColWidth(1, width * 10 / 100);
    g->setColWidth(2, width * 30 / 100);
    g->setColWidth(3, width - width * 70 / 100);
    updatePlotChannels();
    g->refresh();
}

QString frmCalibration::readingText(int channel) const
{
    // A disabled channel shows the no-value text. An enabled channel with no readings array, or
    // with no value yet, gets an empty string, which callers treat as "no reading".
    if (!channelEnabled(channel))
        return FormatReading(FieldCodec::NoValue, 0, false, 1.0f);
    const float v = m_host.readings ? (*m_host.readings)[std::size_t(channel)] : FieldCodec::NoValue;
    return v == FieldCodec::NoValue ? QString() : FormatReading(v, gasPoints(channel), false, 1.0f);
}

void frmCalibration::Refresh_InstMoment()
{
    if (!m_liveActive)
        return;
    bool arrived = false;
    for (int ch = 0; ch < Channels; ++ch) {
        const QString text = readingText(ch);
        // Only an enabled channel with a reading counts as an arrival.
        arrived = arrived || (channelEnabled(ch) && !text.isEmpty());
        m_vfgCal->setCellText(ch + 1, 3,
                              text.isEmpty() && !m_readingProblem.isEmpty() ? LoadMessage(Msg::NoReadingCell)
                                                                            : text);
    }
    // The first real reading after a problem clears it and hides the red label.
    if (arrived && !m_readingProblem.isEmpty()) {
        m_readingProblem.clear();
        m_lblState->hide();
    }
    if (m_host.readings) {
        // The plot gets a copy with disabled channels blanked, so a value on a channel without a
        // sensor is never drawn.
        std::array<float, Channels> shown = *m_host.readings;
        for (int ch = 0; ch < Channels; ++ch)
            if (!channelEnabled(ch))
                shown[std::size_t(ch)] = FieldCodec::NoValue;
        m_plot->addReadings(shown, QDateTime::currentMSecsSinceEpoch());
    }
}

// The poll's reading was refused or not answered: said under the grid instead of blank cells.
void frmCalibration::readingMissing(const QString &reason)
{
    // Reports arriving after leave has run are ignored.
    if (!m_liveActive)
        return;
    m_readingProblem = reason;
    m_lblState->setText(LoadMessage(Msg::NoLiveReading, {reason}));
    m_lblState->show();
}

void frmCalibration::updatePlotChannels()
{
    const clsInstrument &gas = gasSource();
    for (int ch = 0; ch < Channels; ++ch) {
        // Disabled channels are only hidden; their name and colour are not set.
        if (!channelEnabled(ch)) {
            m_plot->setChannelVisible(ch, false);
            continue;
        }
        const QString name =
            QStringLiteral("%1 (%2)").arg(gas.GasName(ch).trimmed(), gas.GasUnit(ch).trimmed());
        // Name plus unit, both trimmed, e.g. "CO (ppm)". The colour comes from the configured
        // graph colour of the channel, which is stored as BGR.
        m_plot->setChannel(ch, name, fromBgr(Config.GraphColor[std::size_t(ch)]));
        // Enabled channels appear in the plot only while their selection box is ticked.
        m_plot->setChannelVisible(ch, channelSelected(ch));
    }
}

void frmCalibration::vfgCal_BeforeEdit(int row, int col, bool &cancel) const
{
    // The live reading column is never editable, and no cell of a disabled channel's row is.
    if (col == 3 || !channelEnabled(row - 1))
        cancel = true;
}

void frmCalibration::vfgCal_AfterEdit(int row, int col)
{
    // Only the selection column needs handling; span edits were already stored during validation.
    if (col != 1)
        return;
    const int ch = row - 1;
    if (channelEnabled(ch)) {
        readSelection();
    } else {
        // A tick on a disabled channel is reverted and its cell greyed again.
        m_selected[std::size_t(ch)] = false;
        m_vfgCal->setCellChecked(row, 1, TqGrid::CheckState::Unchecked);
        m_vfgCal->setCellBackColor(row, 1, Grey);
    }
    updatePlotChannels();
}

void frmCalibration::readSelection()
{
    // Rereads every row, so m_selected always mirrors the whole check column.
    for (int ch = 0; ch < Channels; ++ch)
        m_selected[std::size_t(ch)] = m_vfgCal->cellChecked(ch + 1, 1) == TqGrid::CheckState::Checked;
}

void frmCalibration::vfgCal_ValidateEdit(int row, int col, bool &cancel)
{
    // m_validating makes a nested validateEdit, arriving while this one runs, return at once.
    if (col != 2 || m_validating)
        return;
    m_validating = true;
    QString text = m_vfgCal->editText();
    const QString typed = text;
    QString why;
    // validateConcentration may rewrite text into its stored form, so the original input is kept
    // in typed for the message.
    cancel = !validateConcentration(row - 1, text, &why);
    if (cancel) {
        const QString message =
            LoadMessage(Msg::SpanValueRefused, {channelText(row - 1), typed.trimmed(), why});
        m_vfgCal->showEditProblem(message);
        // The info log gets a refusal only when it differs from the last one, so the same refused
        // value committed repeatedly is logged once in a row.
        if (message != m_lastRefusal && m_host.addInfo)
            m_host.addInfo(message, QColor(255, 0, 0));
        m_lastRefusal = message;
    } else {
        // Becomes true once an accepted value differs from the cell's stored text, and stays true;
        // leaveAsked then asks before closing.
        m_spanTyped = m_spanTyped || text != m_vfgCal->cellText(row, col);
        m_vfgCal->setEditText(text);
    }
    m_validating = false;
}

// A span gas concentration: a number from 0 to full scale that reaches the warning level, snapped
// to the resolution; "-----" (or any text with "--") clears it. Rewrites `text` as stored; `why`
// gets the rule a refused value broke.
bool frmCalibration::validateConcentration(int ch, QString &text, QString *why)
{
    if (!channelEnabled(ch)) {
        *why = QStringLiteral("the channel has no sensor");
        return false;
    }
    const clsInstrument &gas = gasSource();
    if (!IsNumeric(text)) {
        // Any non-numeric text containing "--" clears the channel's span value to no value; other
        // text is refused.
        if (!text.contains(QStringLiteral("--"))) {
            *why = QStringLiteral("\"%1\" is not a number").arg(text.trimmed());
            return false;
        }
        m_calModel.setAutoCalib(ch, FieldCodec::NoValue);
        text = FormatReading(FieldCodec::NoValue, 0, false, 1.0f);
        return true;
    }
    const double value = ToNumber(text);
    // The warning levels are the instrument's when it was read, else the configured ones.
    const clsInstrument &levels = &gas == &m_calModel ? *m_host.settings : gas;
    *why = SettingsCatalogue::spanProblem(gas, levels, ch, value);
    if (!why->isEmpty())
        return false;
    auto stored = float(value);
    // Snaps only when the channel has a positive step setting. A TqError from SnapToStep refuses
    // the value with the message below.
    try {
        if (gas.GasDesit(ch) > 0)
            stored = SnapToStep(float(value), gas.GasDesit(ch));
    } catch (const TqError &) {
        *why = QStringLiteral("%1 has more steps than the instrument counts").arg(text.trimmed());
        return false;
    }
    // Stored in m_calModel at validation time, before the grid commits the edit.
    m_calModel.setAutoCalib(ch, stored);
    text = FormatReading(stored, gas.GasPoint(ch), false, 1.0f);
    return true;
}

// --- Activation and leaving -------------------------------------------------------------------------

bool frmCalibration::event(QEvent *e)
{
    // Only the first WindowActivate triggers the reads; later activations just pass through.
    if (e->type() == QEvent::WindowActivate && m_firstActivation)
        runFirstActivation();
    return QDialog::event(e);
}

void frmCalibration::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Without a window manager (offscreen, Xvfb) a shown window may never be activated.
    QTimer::singleShot(0, this, [this] {
        if (m_firstActivation)
            runFirstActivation();
    });
}

// The gas information is read before the poll starts, so the two never share the line.
void frmCalibration::runFirstActivation()
{
    // Does nothing once the window has been left or the reads have already run.
    if (!m_firstActivation || m_closed)
        return;
    // Cleared before the reads, so any trigger arriving during them returns at the guard above.
    m_firstActivation = false;
    m_calModel.ClearDatas();
    m_host.link->GetGasInfo(&m_calModel);
    // The span gas concentrations the instrument holds; where it gives none, the settings model's,
    // else the configured ones.
    m_host.link->GetAutoCalDensty(&m_calModel);
    // Each channel's selection starts equal to whether it is enabled. A span value below 0 from
    // the instrument falls back to the settings model's value, then to the default's.
    const clsInstrument &s = *m_host.settings;
    for (int ch = 0; ch < Channels; ++ch) {
        m_enabled[std::size_t(ch)] = m_calModel.GasEnabled(ch);
        m_selected[std::size_t(ch)] = m_enabled[std::size_t(ch)];
        if (m_calModel.AutoCalib(ch) < 0)
            m_calModel.setAutoCalib(ch,
                                    s.AutoCalib(ch) >= 0 ? s.AutoCalib(ch) : DefaultSettings.AutoCalib(ch));
    }
    fillGrid();
    updateCertificateButton();
    // Live polling starts only if the window has not been left in the meantime.
    if (!m_closed)
        setLive(true);
}

void frmCalibration::setLive(bool on) const
{
    // Once leave has cleared m_liveActive, setLive(true) can no longer restart the poll.
    m_host.link->setRunDensty(on && m_liveActive);
}

void frmCalibration::closeEvent(QCloseEvent *e)
{
    // The close is refused when leave cannot run yet or the user keeps the unwritten span values.
    if (leaveAsked())
        e->accept();
    else
        e->ignore();
}

void frmCalibration::reject()
{
    if (leaveAsked())
        QDialog::reject();
}

// Typed span gas values live only in this window: leaving asks before they go.
bool frmCalibration::leaveAsked()
{
    // Refused while a button's work runs or a leave is already under way.
    if (m_busy || m_leaving)
        return false;
    // Asks only when an accepted span value was typed; answering No keeps the window open.
    if (m_spanTyped && !m_closed &&
        !MessageBoxes::askYesNo(LoadMessage(Msg::DiscardUnwritten, {LoadMessage(Msg::DiscardSpan)}),
                                LoadMessage(Msg::UnwrittenChanges), this))
        return false;
    return leave();
}

// Stops the poll and, while the range is switched for the nitrogen calibration, writes the saved
// HC mode back. Returns false while a button's work is still running (the window then stays).
bool frmCalibration::leave()
{
    // Returns false while busy, and returns without doing anything when already leaving.
    if (m_leaving || m_busy)
        return false;
    // A second call, such as the destructor's after the dialog was closed, finds m_closed and does
    // nothing.
    if (m_closed)
        return true;
    // m_leaving stays set through endN2, so closeEvent, reject or leave reached during it return
    // false.
    m_leaving = true;
    m_liveActive = false; // the poll stays off from here on
    m_host.link->setRunDensty(false);
    // The saved HC mode is written back only while the range is switched for the nitrogen
    // calibration.
    if (m_n2RangeSet)
        endN2(true);
    m_closed = true;
    m_leaving = false;
    return true;
}
