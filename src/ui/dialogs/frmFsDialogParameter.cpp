// frmFsDialog: the parameter grid vfgDatas (values of the working copy, their lists and limits).

#include "ui/dialogs/frmFsDialog.h"

#include "app/Messages.h"
#include "app/TextFilters.h"
#include "model/SettingsCatalogue.h"
#include "ui/FormUtils.h"
#include "ui/grid/TqGrid.h"

namespace {

constexpr int BackspaceKey = 8;
constexpr int ListCol = 2;

const QString OffOn = QStringLiteral("Off|On");

// Why a number row's text may not stand: digits only, judged by the settings catalogue.
QString numberProblem(const QString &text, QStringView key)
{
    if (!IsAllDigits(text) || text.size() > 5)
        return QStringLiteral("\"%1\" is not a whole number").arg(text);
    return SettingsCatalogue::numberProblem(key, text.toInt());
}

} // namespace

void frmFsDialog::setupDataGrid()
{
    connect(m_vfgDatas, &TqGrid::beforeEdit, this, &frmFsDialog::vfgDatas_BeforeEdit);
    connect(m_vfgDatas, &TqGrid::keyPressEdit, this, &frmFsDialog::vfgDatas_KeyPressEdit);
    connect(m_vfgDatas, &TqGrid::validateEdit, this, &frmFsDialog::vfgDatas_ValidateEdit);
    connect(m_vfgDatas, &TqGrid::afterEdit, this, [this](int row, int col) {
        if (col == 1)
            markDataCell(row);
    });
}

// A value changed since the dialog opened is not on the instrument yet: marked as in the main
// window's grid.
void frmFsDialog::markDataCell(int row)
{
    const bool changed = m_vfgDatas->cellText(row, 1) != m_filledDataText.value(row);
    m_vfgDatas->setCellBackColor(row, 1, changed ? UnwrittenBackground : QColor());
    m_vfgDatas->setCellToolTip(row, 1, changed ? UnwrittenToolTip() : QString());
}

bool frmFsDialog::ValidateDataText(int row, const QString &text)
{
    switch (row) {
    case RowDummySerial: return SettingsCatalogue::textProblem(u"DummySerial", text).isEmpty();
    case RowSpecNo: return SettingsCatalogue::textProblem(u"SpecNo", text).isEmpty();
    case RowCalLimit:
    case RowLcdBackLight: return IsAllDigits(text);
    default: return true;
    }
}

void frmFsDialog::FillDataGrid()
{
    TqGrid *g = m_vfgDatas;
    g->setUpdatesEnabled(false);
    g->clearCells();
    g->setCols(3);
    g->setRows(DataRows);
    g->setFixedRows(1);
    g->setFixedCols(1);
    m_filledListText = QStringList(DataRows, QString());
    const clsInstrument &w = m_workingCopy;
    const QString text = QStringLiteral("text");
    const QString list = QStringLiteral("list");
    SetDataRow(RowDummySerial, LoadMessage(Msg::ManufactureNumber), 0, text, w.DummySerial());
    SetDataRow(RowSpecNo, LoadMessage(Msg::SpecNo), 0, text, w.SpecNo());
    SetDataRow(RowAlarmMode, LoadMessage(Msg::AlarmPattern), w.AlarmMode(), list,
               LoadMessage(Msg::Reset) + QLatin1Char('|') + LoadMessage(Msg::Latch));
    SetDataRow(RowLogOverWrite, LoadMessage(Msg::LoggerOverWrite), w.LogOverWrite(), list, OffOn);
    SetDataRow(RowCalLimit, LoadMessage(Msg::CalibrationTimeLimit), 0, text, QString::number(w.CalLimit()));
    SetDataRow(RowDispCalLimit, LoadMessage(Msg::CalLimitDisplay), w.DispCalLimit(), list, OffOn);
    SetDataRow(RowCalCheck, LoadMessage(Msg::CalLimitCheck), w.CalCheck(), list,
               LoadMessage(Msg::ConfirmToUse) + QLatin1Char('|') + LoadMessage(Msg::CantUse) +
                   QStringLiteral("||") + LoadMessage(Msg::NoneChoice));
    SetDataRow(RowAlarmO2, LoadMessage(Msg::OXYAlarmType), w.AlarmO2(), list,
               QStringLiteral("H-L|L-LL|H-HH"));
    SetDataRow(RowAutoBackLight, LoadMessage(Msg::AutoBackLight), w.autoBackLight(), list, OffOn);
    SetDataRow(RowLcdBackLight, LoadMessage(Msg::LcdBacklightTime), 0, text,
               QString::number(w.LcdBackLight()));
    SetDataRow(RowAlarmOnOff, LoadMessage(Msg::AlarmFunction), w.AlarmOnOff(), list, OffOn);
    SetDataRow(RowDemandZero, LoadMessage(Msg::ZeroAdjustmentOnDemand), w.DemandZero(), list, OffOn);
    SetDataRow(RowConfirmation, LoadMessage(Msg::ConfirmationBeep), w.Confirmation(), list, OffOn);
    g->setColWidth(ListCol, 0);
    m_filledDataText.clear();
    for (int row = 0; row < DataRows; ++row)
        m_filledDataText << g->cellText(row, 1);
    fitDataColumns();
    g->setUpdatesEnabled(true);
}

// Captions take 60 % of the grid's width, values the rest.
void frmFsDialog::fitDataColumns()
{
    TqGrid *g = m_vfgDatas;
    if (g->cols() < 2)
        return;
    const int width = g->viewport()->width();
    g->setColWidth(0, width * 6 / 10);
    g->setColWidth(1, width - width * 6 / 10);
}

// A text row shows `list` (the value as text); a list row shows the entry at index `value` of
// the "|"-separated `list` (empty entries do not count) and keeps the list in the hidden column.
void frmFsDialog::SetDataRow(int row, const QString &caption, int value, const QString &kind,
                             const QString &list)
{
    TqGrid *g = m_vfgDatas;
    if (row <= 0 || row >= g->rows())
        return;
    g->setCellText(row, 0, caption);
    if (kind != QLatin1String("list")) {
        g->setCellText(row, 1, list);
        return;
    }
    g->setCellText(row, ListCol, list);
    const QStringList entries = list.split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const QString shown = value >= 0 && value < entries.size() ? entries.at(value) : QString();
    g->setCellText(row, 1, shown);
    g->setCellData(row, 1, value);
    m_filledListText[row] = shown;
}

void frmFsDialog::vfgDatas_BeforeEdit(int row, int col, bool &cancel)
{
    if (col != 1 || locked(m_vfgDatas, row, col)) {
        cancel = true;
        return;
    }
    const QString list = m_vfgDatas->cellText(row, ListCol);
    if (!list.isEmpty())
        m_vfgDatas->setComboList(list);
}

// Refuses a key that would make the text invalid for its row; letters are typed in upper case.
void frmFsDialog::vfgDatas_KeyPressEdit(int row, int col, int &key)
{
    if (col != 1 || key == BackspaceKey)
        return;
    const QString edit = m_vfgDatas->editText();
    const int start = m_vfgDatas->editSelStart();
    const QString result = edit.left(start) + QChar(key) + edit.mid(start + m_vfgDatas->editSelLength());
    if (!ValidateDataText(row, result)) {
        refuseKey(key);
        return;
    }
    if (key >= 'a' && key <= 'z')
        key = key - 'a' + 'A';
}

void frmFsDialog::vfgDatas_ValidateEdit(int row, int col, bool &cancel)
{
    if (col != 1 || m_validating)
        return;
    m_validating = true;
    const QString text = m_vfgDatas->editText();
    const QString why = dataProblem(row, text);
    if (!why.isEmpty()) {
        cancel = true;
        refuseDataValue(row, text, why);
    } else if (row == RowCalLimit) {
        m_workingCopy.setChange_CalLimit(true);
    }
    m_validating = false;
}

// Why `text` may not go into the value cell of `row`; empty when it may.
QString frmFsDialog::dataProblem(int row, const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("a value is needed");
    switch (row) {
    case RowDummySerial: return SettingsCatalogue::textProblem(u"DummySerial", text);
    case RowSpecNo: return SettingsCatalogue::textProblem(u"SpecNo", text);
    case RowCalLimit: return numberProblem(text, u"CalLimit");
    case RowLcdBackLight: return numberProblem(text, u"LcdBackLight");
    default: return {};
    }
}

// The rule under the editor, and in the main window's log.
void frmFsDialog::refuseDataValue(int row, const QString &text, const QString &why)
{
    const QString message =
        LoadMessage(Msg::SettingRefused, {m_vfgDatas->cellText(row, 0), text.trimmed(), why});
    m_vfgDatas->showEditProblem(message);
    if (message != m_lastRefusal && m_link.log)
        m_link.log(message);
    m_lastRefusal = message;
}

int frmFsDialog::ListIndexOfRow(int row) const
{
    const QString t = m_vfgDatas->cellText(row, 1).trimmed().toUpper();
    switch (row) {
    case RowAlarmMode: return t == LoadMessage(Msg::Reset).toUpper() ? 0 : 1;
    case RowAlarmO2: return t == QLatin1String("H-L") ? 0 : t == QLatin1String("L-LL") ? 1 : 2;
    case RowCalCheck:
        // Both sides in upper case, so "Can't use" is recognised.
        return t == LoadMessage(Msg::ConfirmToUse).toUpper() ? 0
               : t == LoadMessage(Msg::CantUse).toUpper()    ? 1
                                                             : 2;
    case RowLogOverWrite:
    case RowDispCalLimit:
    case RowAutoBackLight:
    case RowAlarmOnOff:
    case RowDemandZero:
    case RowConfirmation: return t == QLatin1String("OFF") ? 0 : 1;
    default: return -1;
    }
}

// Puts into the working copy every grid value that differs from it, then the station names.
void frmFsDialog::ReadDataGrid()
{
    using C = clsInstrument;
    clsInstrument &w = m_workingCopy;
    const QString serial = m_vfgDatas->cellText(RowDummySerial, 1);
    if (serial != w.DummySerial())
        w.setDummySerial(serial);
    const QString spec = m_vfgDatas->cellText(RowSpecNo, 1);
    if (spec != w.SpecNo())
        w.setSpecNo(spec);
    readListRow(RowAlarmMode, &C::AlarmMode, &C::setAlarmMode);
    readListRow(RowAlarmO2, &C::AlarmO2, &C::setAlarmO2);
    readListRow(RowLogOverWrite, &C::LogOverWrite, &C::setLogOverWrite);
    readListRow(RowDispCalLimit, &C::DispCalLimit, &C::setDispCalLimit);
    readListRow(RowCalCheck, &C::CalCheck, &C::setCalCheck);
    readListRow(RowAutoBackLight, &C::autoBackLight, &C::setautoBackLight);
    readListRow(RowAlarmOnOff, &C::AlarmOnOff, &C::setAlarmOnOff);
    readListRow(RowDemandZero, &C::DemandZero, &C::setDemandZero);
    readListRow(RowConfirmation, &C::Confirmation, &C::setConfirmation);
    readNumberRow(RowCalLimit, &C::CalLimit, &C::setCalLimit);
    readNumberRow(RowLcdBackLight, &C::LcdBackLight, &C::setLcdBackLight);
    for (int i = 0; i < StationRows; ++i) {
        const QString name = m_vfgStation->cellText(i, 1);
        if (name != w.StationList(i))
            w.setStationList(i, name);
    }
}

// A list row the user did not touch is left alone: a value outside the list (not read, or
// unknown to this program) shows as empty and must not turn into a choice by itself.
void frmFsDialog::readListRow(int row, qint16 (clsInstrument::*get)() const,
                              void (clsInstrument::*set)(qint16))
{
    if (m_vfgDatas->cellText(row, 1) == m_filledListText.value(row))
        return;
    const auto index = static_cast<qint16>(ListIndexOfRow(row));
    if (index != (m_workingCopy.*get)())
        (m_workingCopy.*set)(index);
}

void frmFsDialog::readNumberRow(int row, qint16 (clsInstrument::*get)() const,
                                void (clsInstrument::*set)(qint16))
{
    bool ok = false;
    const qint16 value = m_vfgDatas->cellText(row, 1).toShort(&ok);
    if (ok && value != (m_workingCopy.*get)())
        (m_workingCopy.*set)(value);
}
