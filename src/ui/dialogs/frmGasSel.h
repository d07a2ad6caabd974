#pragma once

#include <QDialog>

#include <array>

class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QPushButton;
class QRadioButton;
class clsInstrument;

// "Gas Select": a small modal dialog in which the user picks the gas for one gas channel from a
// list of option buttons. The caller sets GasNo, runs exec(), then reads Flags (OK pressed) and
// SelNum (the ticked option, -1 when none).
//
// The list: for channels 0 and 4 with the instrument's lists in use, the entries 1..15 (channel 0)
// or 16..30 (channel 4) of the instrument's "LI" list as options 0..14, empty names and names
// holding "---" hidden, and the channel's special gas ("LS" entry 0 for channel 0, 1 for channel 4)
// as option 15 when it has a name and is not among them. Otherwise the enabled entries 0..7 of the
// combustible-gas table for the channel. The caller says which source applies, so the list always
// matches what applying the chosen gas will use.
//
// Keyboard: the arrow keys move between options and tick them, Enter is OK, Escape is Cancel.
//
// Controls: fraGasSel ("Select List") with optGasList(0..15); cmdGasSel(0) "OK", cmdGasSel(1)
// "Cancel".
class frmGasSel : public QDialog
{
    Q_OBJECT

public:
    static constexpr int Options = 16;

    frmGasSel(const clsInstrument &instrument, bool instrumentLists, QWidget *parent = nullptr);

    int GasNo() const { return m_gasNo; }
    // Rebuilds the list for channel `channel` (0..4).
    void setGasNo(int channel);
    int SelNum() const { return m_selNum; }
    bool Flags() const { return m_flags; }

    QRadioButton *optGasList(int index) const;
    QPushButton *cmdGasSel(int index) const;
    // Rows and columns of the option layout.
    int layoutRows() const { return m_rows; }
    int layoutCols() const { return m_cols; }

private:
    void buildList();
    void buildInstrumentList();
    void buildTableList();
    void placeOptions();
    void showOption(int index, const QString &label);
    void cmdGasSel_Click(int index);

    const clsInstrument &m_instrument;
    bool m_instrumentLists;
    int m_gasNo = -1;
    int m_selNum = -1;
    bool m_flags = false;
    int m_rows = 0;
    int m_cols = 1;

    QGroupBox *m_fraGasSel;
    QGridLayout *m_optionLayout;
    QButtonGroup *m_group;
    std::array<QRadioButton *, Options> m_optGasList{};
    std::array<QPushButton *, 2> m_cmdGasSel{};
};
