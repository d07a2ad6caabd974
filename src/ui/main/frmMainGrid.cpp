// frmMain: the options grid vfgOption (alarm points of the five gas channels), display side.
#include "ui/main/frmMain.h"

#include "app/AppConfig.h"
#include "app/Messages.h"
#include "app/NumberText.h"
#include "model/GasValues.h"
#include "model/SettingsCatalogue.h"
#include "ui/FormUtils.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/MainWindowRules.h"
#include "ui/main/OptionGridEdit.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

constexpr int HeaderRows = 2;
constexpr int Channels = 5;
const QColor Black(0, 0, 0);
const QColor Red(255, 0, 0);

} // namespace

void frmMain::setupOptionGrid()
{
    TqGrid *g = m_vfgOption;
    g->setCols(7);
    g->setRows(HeaderRows + Channels);
    g->setFixedRows(HeaderRows);
    g->setFixedCols(1);
    g->setDefaultAlignment(Qt::AlignCenter);
    g->setEditable(false);
    g->setMergeRow(0, true);
    for (int col = 2; col <= 5; ++col)
        g->setCellText(0, col, LoadMessage(Msg::WarningAndAlarmPoint));
    static constexpr std::array<Msg, 7> Captions = {Msg::Gas,  Msg::Enable, Msg::Warning, Msg::Alarm,
                                                    Msg::STEL, Msg::TWA,    Msg::AutoCal};
    for (int col = 0; col <= 6; ++col)
        g->setCellText(1, col, LoadMessage(Captions[std::size_t(col)]));
    g->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    buildOptionGrid();
}

void frmMain::buildOptionGrid()
{
    m_gridBusy = true;
    for (int ch = 0; ch < Channels; ++ch)
        fillOptionRow(ch);
    colourOptionGrid();
    TqGrid *g = m_vfgOption;
    g->autoSize(0, 1);
    // The value columns share one width, wide enough for the widest header.
    int width = g->fontMetrics().horizontalAdvance(QStringLiteral("00000.0")) + 16;
    for (int col = 2; col <= 6; ++col)
        width = qMax(width, g->fontMetrics().horizontalAdvance(g->cellText(1, col)) + 16);
    for (int col = 2; col <= 6; ++col)
        g->setColWidth(col, width);
    g->setColWidth(
        0, qMax(g->colWidth(0), g->fontMetrics().horizontalAdvance(QStringLiteral("n-C6H14(100%LEL)")) + 16));
    // Without scroll bars of its own the grid never shrinks below its cells: a small full window
    // scrolls instead of cutting rows off.
    g->setMinimumSize(g->sizeHint());
    m_gridBusy = false;
}

// One channel's row: label, Enable box and the five values; cells that take no input carry the
// fixed-cell colour.
void frmMain::fillOptionRow(int channel)
{
    TqGrid *g = m_vfgOption;
    const clsInstrument &m = m_instrument;
    const int row = HeaderRows + channel;
    const bool data = hasData();
    const bool locked = Config.GasLocked[std::size_t(channel)];

    g->setCellText(
        row, 0,
        GasLabel(m.GasName(channel), m.GasUnit(channel), m.GasFullScale(channel), m.GasPoint(channel)));
    for (int col = 1; col <= 6; ++col) {
        const bool unavailable = GridCellUnavailable(data, channel, col, locked);
        g->setCellBackColor(row, col, unavailable ? g->backColorFixed() : QColor());
        g->setCellForeColor(row, col, Black);
    }
    if (!data) {
        g->setCellChecked(row, 1, TqGrid::CheckState::None);
        for (int col = 2; col <= 6; ++col)
            g->setCellText(row, col, QString());
        return;
    }
    g->setCellChecked(row, 1,
                      m.GasEnabled(channel) ? TqGrid::CheckState::Checked : TqGrid::CheckState::Unchecked);
    const qint16 points = m.GasPoint(channel);
    const float values[5] = {m.Warning(channel), m.Alarm(channel), m.Stel(channel), m.Twa(channel),
                             m.AutoCalib(channel)};
    for (int i = 0; i < 5; ++i)
        g->setCellText(row, 2 + i, GridValueText(values[i], points));
}

// Red text for a warning/alarm pair in the wrong order and for values outside their range, with
// the rule as the cell's tool tip; cells edited and not yet written on a background of their own.
void frmMain::colourOptionGrid()
{
    TqGrid *g = m_vfgOption;
    const bool data = hasData();
    for (int ch = 0; ch < Channels; ++ch) {
        const int row = HeaderRows + ch;
        for (int col = 1; col <= 6; ++col) {
            const bool unavailable = GridCellUnavailable(data, ch, col, Config.GasLocked[std::size_t(ch)]);
            if (unavailable) {
                g->setCellToolTip(row, col, QString());
                continue;
            }
            const QString problem = OptionCellProblem(m_instrument, ch, col);
            const bool unwritten = data && m_unwrittenCells.contains(unwrittenKey(ch, col));
            g->setCellForeColor(row, col, problem.isEmpty() ? Black : Red);
            g->setCellBackColor(row, col, unwritten ? UnwrittenBackground : QColor());
            QStringList tip;
            if (!problem.isEmpty())
                tip << problem;
            if (unwritten)
                tip << UnwrittenToolTip();
            g->setCellToolTip(row, col, tip.join(u'\n'));
        }
    }
    markUnwrittenFields();
}

// The identifier fields, the station and the interval the same way as the grid's cells: edited
// and not yet written, they show the unwritten background and say so in their tool tip.
void frmMain::markUnwrittenFields()
{
    const bool data = hasData();
    for (const QString &key : {QStringLiteral("SerialNo"), QStringLiteral("StationID"),
                               QStringLiteral("UserID"), QStringLiteral("Intervals")}) {
        const bool unwritten = data && m_unwrittenFields.contains(key);
        for (QWidget *field : fieldsOf(key))
            SetUnwrittenLook(field, unwritten);
    }
}

// The controls that show setting `key`.
QList<QWidget *> frmMain::fieldsOf(const QString &key) const
{
    if (key == u"SerialNo")
        return {m_txtOption[0]};
    if (key == u"StationID")
        return {m_txtOption[1], m_cmbStation};
    if (key == u"UserID")
        return {m_txtOption[2]};
    if (key == u"Intervals")
        return {m_cmbInterval};
    return {};
}

// A field's value went into the model: changed, it counts as unwritten until a write confirms it.
void frmMain::fieldEdited(const QString &key, bool changed)
{
    if (!changed || m_unwrittenFields.contains(key))
        return;
    m_unwrittenFields.insert(key);
    markUnwrittenFields();
}

// After a write: the fields of the kind it wrote (identity or settings) whose change flag the
// instrument's confirmation cleared are written.
void frmMain::forgetWrittenFields(bool identity)
{
    for (const QString &key : QSet<QString>(m_unwrittenFields)) {
        const SettingsCatalogue::Row *row = SettingsCatalogue::find(key);
        const bool ofIdentity = key != u"Intervals";
        if (row && ofIdentity == identity && !row->access.changed(m_instrument, 0))
            m_unwrittenFields.remove(key);
    }
    markUnwrittenFields();
}
