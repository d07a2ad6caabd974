// frmMain: editing the options grid vfgOption: the value cells and the Enable check boxes.
#include "ui/main/frmMain.h"

#include "app/AppConfig.h"
#include "app/Messages.h"
#include "link/uclKdif.h"
#include "model/ApplyGas.h"
#include "model/ChannelText.h"
#include "model/CopySettings.h"
#include "model/SettingsCatalogue.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/frmGasSel.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/OptionGridEdit.h"

namespace {

constexpr int HeaderRows = 2;
constexpr int Channels = 5;
constexpr float NotUsed = -101.0f;

} // namespace

void frmMain::connectOptionGridEdits()
{
    TqGrid *g = m_vfgOption;
    g->setEditable(true);
    connect(g, &TqGrid::beforeEdit, this, &frmMain::vfgOption_BeforeEdit);
    connect(g, &TqGrid::validateEdit, this, &frmMain::vfgOption_ValidateEdit);
    connect(g, &TqGrid::afterEdit, this, &frmMain::vfgOption_AfterEdit);
}

// Header rows and cells that carry the fixed-cell colour take no input.
void frmMain::vfgOption_BeforeEdit(int row, int col, bool &cancel)
{
    const TqGrid *g = m_vfgOption;
    if (m_gridBusy || row < HeaderRows || g->cellBackColor(row, col) == g->backColorFixed())
        cancel = true;
}

// A typed value goes into the model at once (snapped, range-checked) and the editor shows what was
// stored; a refused value keeps the old one, and the editor stays open with the rule it broke
// under it (and in the log).
void frmMain::vfgOption_ValidateEdit(int row, int col, bool &cancel)
{
    if (m_gridBusy) {
        cancel = true;
        return;
    }
    if (col < 2)
        return;
    m_gridBusy = true;
    TqGrid *g = m_vfgOption;
    const int channel = row - HeaderRows;
    QString why;
    const std::optional<QString> shown = ApplyOptionGridEdit(m_instrument, channel, col, g->editText(), &why);
    if (shown) {
        g->setEditText(*shown);
        m_lastRefusal.clear();
        m_editsPending = true;
        m_unwrittenCells.insert(unwrittenKey(channel, col));
    } else {
        cancel = true;
        refuseGridValue(channel, col, g->editText(), why);
    }
    m_gridBusy = false;
    colourOptionGrid();
}

// Names the setting, the channel, the value and the rule where the value was typed and in the log
// (once per refusal: a refused editor is committed again each time the focus leaves it).
void frmMain::refuseGridValue(int channel, int col, const QString &typed, const QString &why)
{
    const QString text =
        LoadMessage(Msg::ValueRefused, {m_vfgOption->cellText(1, col), ChannelText(m_instrument, channel),
                                        typed.trimmed(), why});
    m_vfgOption->showEditProblem(text);
    if (text != m_lastRefusal)
        AddInfo(text, QColor(255, 0, 0));
    m_lastRefusal = text;
}

void frmMain::vfgOption_AfterEdit(int row, int col)
{
    const int channel = row - HeaderRows;
    if (m_gridBusy || channel < 0 || channel >= Channels)
        return;
    if (col == 1) {
        m_editsPending = true;
        m_unwrittenCells.insert(unwrittenKey(channel, col));
        enableBoxChanged(channel);
        RefreshDisplay();
        return;
    }
    // The row shows what the model now holds, coloured by the new values.
    m_gridBusy = true;
    fillOptionRow(channel);
    colourOptionGrid();
    m_gridBusy = false;
}

// The Enable box of `channel` was toggled: a locked sensor stays fitted, switching one off needs a
// confirmation and clears its alarm points, switching one on needs a gas.
void frmMain::enableBoxChanged(int channel)
{
    TqGrid *g = m_vfgOption;
    const int row = HeaderRows + channel;
    if (Config.GasLocked[std::size_t(channel)]) {
        MessageBoxes::information(LoadMessage(Msg::ThisSensorIsNotRemoved), LoadMessage(Msg::SensorOnOff),
                                  this);
        g->setCellChecked(row, 1, TqGrid::CheckState::Checked);
        return;
    }
    if (g->cellChecked(row, 1) != TqGrid::CheckState::Checked) {
        if (!MessageBoxes::askYesNo(LoadMessage(Msg::GasSensorDisableReady), LoadMessage(Msg::SensorDisable),
                                    this)) {
            g->setCellChecked(row, 1, TqGrid::CheckState::Checked);
            return;
        }
        for (int ch = 0; ch < Channels; ++ch)
            m_instrument.setGasEnabled(ch, g->cellChecked(HeaderRows + ch, 1) == TqGrid::CheckState::Checked);
        m_instrument.setWarning(channel, NotUsed);
        m_instrument.setAlarm(channel, NotUsed);
        m_instrument.setStel(channel, NotUsed);
        m_instrument.setTwa(channel, NotUsed);
        m_instrument.setAutoCalib(channel, NotUsed);
        return;
    }
    if (!chooseGas(channel))
        g->setCellChecked(row, 1, TqGrid::CheckState::Unchecked);
}

// Asks for the channel's gas and puts it on the channel; false when none was chosen.
bool frmMain::chooseGas(int channel)
{
    const bool instrumentLists = m_link->Connected() && (channel == 0 || channel == 4);
    frmGasSel dialog(m_instrument, instrumentLists, this);
    dialog.setGasNo(channel);
    dialog.exec();
    // OK with nothing ticked (an empty list) chooses no gas either.
    if (!dialog.Flags() || dialog.SelNum() < 0)
        return false;
    ApplyGas(m_instrument, Config.CombustibleGases, channel, dialog.SelNum(), instrumentLists);
    // STEL and TWA belong to toxic gases measured in ppm only.
    if (m_instrument.GasUnit(channel).trimmed().compare(QLatin1String("ppm"), Qt::CaseInsensitive) != 0) {
        m_instrument.setStel(channel, NotUsed);
        m_instrument.setTwa(channel, NotUsed);
    }
    Config.FactAutoCal[std::size_t(channel)] = m_instrument.AutoCalib(channel);
    m_instrument.setOverScale(channel, m_instrument.OverScale(channel));
    m_instrument.setGasEnabled(channel, true);
    return true;
}

// Edits of the grid, the fields, the full settings dialog or an imported file that no write has
// taken to the instrument yet: the raised change flags once the technician changed something since
// the last read (the flags alone also rise while the window sets itself up), and the fields edited
// (an Update lowers the identity flags it does not write).
QStringList frmMain::unwrittenEdits() const
{
    if (!hasData())
        return {};
    QStringList keys = m_editsPending ? UnwrittenSettings(m_instrument) : QStringList();
    QStringList fields(m_unwrittenFields.begin(), m_unwrittenFields.end());
    fields.sort();
    for (const QString &key : std::as_const(fields))
        if (!keys.contains(key))
            keys << key;
    return keys;
}

// Before something drops the unwritten edits (`consequence` says what): true when there are none or
// the technician lets them go.
bool frmMain::discardUnwritten(Msg consequence)
{
    const QStringList keys = unwrittenEdits();
    if (keys.isEmpty())
        return true;
    QStringList names;
    for (const QString &key : keys)
        names << SettingsCatalogue::caption(key);
    const QString text =
        LoadMessage(Msg::DiscardUnwritten,
                    {names.join(QStringLiteral(", ")) + QStringLiteral("\r\n") + LoadMessage(consequence)});
    return MessageBoxes::askYesNo(text, LoadMessage(Msg::UnwrittenChanges), this);
}
