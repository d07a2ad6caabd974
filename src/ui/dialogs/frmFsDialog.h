#pragma once

#include "model/clsInstrument.h"

#include <QColor>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class TqGrid;

// The factory settings dialog: tab "Station ID" (the 128 station names in vfgStation, CSV export
// and import), tab "Parameter" (vfgDatas: thirteen instrument settings with their lists and
// limits) and tab "Thermal Compensation" (vfgCompensation: one command per cell, sent at once).
//
// The caller sets Instrument() and runs exec(). The first activation copies Instrument() into the
// WorkingCopy (flags cleared) and builds the grids; edits go to the WorkingCopy, and OK copies back
// only the groups that changed, so their flags make the next write send them. Cancel leaves
// Instrument() untouched. Compensation commands are the exception: they go to the instrument at
// the click, through the Link, whatever OK or Cancel do later.
class frmFsDialog : public QDialog
{
    Q_OBJECT

public:
    // What the dialog needs of the instrument link. An empty function counts as "not connected".
    struct Link
    {
        std::function<bool()> connected;
        // Sends one compensation command; true only when the instrument accepted it and the answer
        // was stored in the settings model.
        std::function<bool(const QString &)> sendCompensation;
        // Why the last compensation command failed, naming it ("the instrument refused
        // \"C2,W\"", "cancelled").
        std::function<QString()> failureText;
        // Ends the compensation command in flight at once.
        std::function<void()> cancel;
        // The model the connected instrument named ("TQ-5500" shows every compensation block).
        std::function<QString()> modelName;
        // Puts a line into the main window's log (a refused value); may be empty.
        std::function<void(const QString &)> log;
    };

    // Parameter grid rows.
    enum DataRow {
        RowDummySerial = 1,
        RowSpecNo,
        RowAlarmMode,
        RowLogOverWrite,
        RowCalLimit,
        RowDispCalLimit,
        RowCalCheck,
        RowAlarmO2,
        RowAutoBackLight,
        RowLcdBackLight,
        RowAlarmOnOff,
        RowDemandZero,
        RowConfirmation,
        DataRows
    };
    static constexpr int StationRows = clsInstrument::Stations;
    static constexpr int StationNameMax = 16;
    static constexpr int CompensationRows = 65;
    static constexpr int CompensationValueCols = 10; // columns 0..9: caption, command, values
    static constexpr int CompensationResultCol = 10; // "OK" / "Fail" of the row's last command
    static inline const QColor Red{255, 0, 0};
    static inline const QColor White{255, 255, 255};
    static inline const QColor Green{0, 255, 0};
    static inline const QColor Grey{128, 128, 128};

    explicit frmFsDialog(const Link &link, QWidget *parent = nullptr);
    ~frmFsDialog() override;

    clsInstrument *Instrument() const { return m_instrument; }
    void setInstrument(clsInstrument *instrument) { m_instrument = instrument; }
    const clsInstrument &WorkingCopy() const { return m_workingCopy; }
    clsInstrument &WorkingCopy() { return m_workingCopy; }
    bool gridsBuilt() const { return m_gridsBuilt; }

    // Parameter grid rules.
    static bool ValidateDataText(int row, const QString &text);
    // Why `text` may not stand in the value cell of `row` (the settings catalogue's rule); empty
    // when it may.
    static QString dataProblem(int row, const QString &text);
    // Settings edited in this dialog so far (catalogue keys); Cancel and Esc ask before they go.
    QStringList editedSettings();
    int ListIndexOfRow(int row) const;
    void ReadDataGrid();

    // Station list: false when a name cell is marked red; `firstBadRow` gets the first such row.
    bool StationListValid(int *firstBadRow = nullptr) const;
    void UpdateSpaceCount();

    // Clicks of the compensation grid (column 1 of `row`).
    void clickCompensation(int row);
    void RefreshCompensationRow(int row);
    // The command a click on `row` sends: a write command carries the row's non-empty values.
    QString compensationCommand(int row) const;

    void cmdOK_Click();
    void cmdCancel_Click();
    // Esc, Cancel and the close box: while a compensation command is on its way they cancel it;
    // otherwise they ask first when something was edited.
    void reject() override;
    void cmdStationExport_Click();
    void cmdStationImport_Click();

    QTabWidget *SSTab1() const { return m_SSTab1; }
    TqGrid *vfgStation() const { return m_vfgStation; }
    TqGrid *vfgDatas() const { return m_vfgDatas; }
    TqGrid *vfgCompensation() const { return m_vfgCompensation; }
    QPushButton *cmdOK() const { return m_cmdOK; }
    QPushButton *cmdCancel() const { return m_cmdCancel; }
    QPushButton *cmdStationImport() const { return m_cmdStationImport; }
    QPushButton *cmdStationExport() const { return m_cmdStationExport; }
    QLabel *lblSpaceCount() const { return m_lblSpaceCount; }
    // The last compensation command and its outcome, under the grid.
    QLabel *lblCompensationResult() const { return m_lblCompensationResult; }
    QLabel *Label3(int index) const { return index == 1 ? m_Label3_1 : nullptr; }

Q_SIGNALS:
    // A typed key was refused (the computer beeped).
    void keyRefused();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Shell (frmFsDialog.cpp).
    void buildControls();
    QWidget *buildStationTab();
    void loadTexts();
    void firstActivation();
    void refuseKey(int &key);
    int twipsToPixels(int twips) const;
    void showImproperStations(int firstBadRow);

    // Parameter tab (frmFsDialogParameter.cpp).
    void setupDataGrid();
    void FillDataGrid();
    void SetDataRow(int row, const QString &caption, int value, const QString &kind, const QString &list);
    void vfgDatas_BeforeEdit(int row, int col, bool &cancel);
    void vfgDatas_KeyPressEdit(int row, int col, int &key);
    void vfgDatas_ValidateEdit(int row, int col, bool &cancel);
    void refuseDataValue(int row, const QString &text, const QString &why);
    void readListRow(int row, qint16 (clsInstrument::*get)() const, void (clsInstrument::*set)(qint16));
    void readNumberRow(int row, qint16 (clsInstrument::*get)() const, void (clsInstrument::*set)(qint16));
    void fitDataColumns();

    // Compensation tab (frmFsDialogCompensation.cpp).
    void setupCompensationGrid();
    void FillCompensationGrid();
    void greyMissingBlocks();
    void vfgCompensation_BeforeEdit(int row, int col, bool &cancel);
    void vfgCompensation_Click();
    void vfgCompensation_ValidateEdit(int row, int col, bool &cancel);
    QString compensationProblem(int row, int col, const QString &text) const;
    void showCompensationResult(int row, bool ok, const QString &why = {});
    // "Fail" with its reason: the group, the command with its values, and why.
    QString compensationFailure(int row, const QString &why) const;
    static bool locked(const TqGrid *grid, int row, int col);

    // Station tab (frmFsDialogStation.cpp).
    void setupStationGrid();
    void FillStationGrid();
    void markStationCell(int row);
    void markDataCell(int row);
    QStringList stationNames() const;
    void vfgStation_BeforeEdit(int row, int col, bool &cancel);
    void vfgStation_KeyPressEdit(int row, int col, int &key);
    void fitStationColumns();

    Link m_link;
    clsInstrument *m_instrument = nullptr;
    clsInstrument m_workingCopy;
    bool m_gridsBuilt = false;
    bool m_validating = false;    // vfgDatas validate-edit re-entry guard
    bool m_sending = false;       // a compensation command is on its way
    QString m_lastRefusal;        // logged once, though a refused editor commits again
    QStringList m_filledListText; // parameter list rows: the text each was filled with
    QStringList m_filledDataText; // every parameter row's value text as filled, for the unwritten mark
    QStringList m_filledStations; // the station names as filled

    QTabWidget *m_SSTab1 = nullptr;
    TqGrid *m_vfgStation = nullptr;
    TqGrid *m_vfgDatas = nullptr;
    TqGrid *m_vfgCompensation = nullptr;
    QPushButton *m_cmdOK = nullptr;
    QPushButton *m_cmdCancel = nullptr;
    QPushButton *m_cmdStationImport = nullptr;
    QPushButton *m_cmdStationExport = nullptr;
    QLabel *m_lblSpaceCount = nullptr;
    QLabel *m_Label3_1 = nullptr;
    QLabel *m_lblCompensationResult = nullptr;
};
