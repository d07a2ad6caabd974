// frmMain: the "Calibration" command. The pump runs while the calibration window is open.
#include "ui/main/frmMain.h"

#include "fleet/FleetCalibration.h"
#include "link/uclKdif.h"
#include "ui/dialogs/frmCalibration.h"
#include "ui/main/MainWindowRules.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

void frmMain::cmdCalibration_Click()
{
    beginOperation();
    // The pump draws the calibration gas; the level is the one chosen in the PUMP box.
    if (!m_link->SetPump(PumpCode(true, m_Option1[1]->isChecked())))
        AddInfo(QStringLiteral("Pump could not be switched on."), QColor(255, 0, 0));

    frmCalibration::Host host;
    host.link = m_link;
    host.settings = &m_instrument;
    host.readings = &m_readings;
    host.addInfo = [this](const QString &text, const QColor &color) { AddInfo(text, color); };
    host.clearReadingsArrived = [this] { m_readingsArrived = false; };
    if (m_fleet) {
        host.technician = fleetTechnician();
        host.recordCalibration = [this](const CalibrationResults &run, const FleetInstrument &who) {
            recordFleet(FleetCalibration::event(run, who));
        };
        host.certificate = [this](const QString &serial, QString *error) {
            return fleetCertificate(serial, error);
        };
    }
    {
        frmCalibration dialog(host, this);
        // After onDensty stored the readings, the open window shows them.
        connect(m_link, &uclKdif::Densty, &dialog, [&dialog] { dialog.Refresh_InstMoment(); });
        dialog.exec();
    }

    // Back to what the PUMP box shows: off unless the technician had switched it on there.
    if (!m_link->SetPump(PumpCode(m_Check1->isChecked(), m_Option1[1]->isChecked())))
        AddInfo(QStringLiteral("Pump could not be switched back."), QColor(255, 0, 0));
    endOperation();
}
