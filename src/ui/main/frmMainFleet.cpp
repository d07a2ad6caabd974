// frmMain: the fleet record. Every connection, full read, alarm switch, calibration, memory check
// and dump goes in as one event; the recorder never makes the window wait for the database.
#include "ui/main/frmMain.h"

#include "fleet/FleetCertificate.h"
#include "fleet/FleetDb.h"
#include "fleet/FleetEvent.h"
#include "fleet/FleetRecorder.h"
#include "fleet/FleetSettings.h"
#include "fleet/FleetWriteRecord.h"
#include "link/LinkGlobals.h"
#include "link/uclKdif.h"
#include "model/SettingsJson.h"
#include "ui/dialogs/frmFleet.h"
#include "ui/main/MainWindowRules.h"

#include <QAction>
#include <QInputDialog>
#include <QJsonDocument>
#include <QMenu>
#include <QTextEdit>

// A null recorder leaves every fleet feature off. Otherwise the window logs the recorder's
// hold-back changes and gains a Fleet action. The action goes in the View menu when one exists; if
// not, it is added to the window itself so its shortcut still works.
void frmMain::setFleetRecorder(FleetRecorder *recorder)
{
    m_fleet = recorder;
    if (!m_fleet)
        return;
    connect(m_fleet, &FleetRecorder::holdingBackChanged, this, &frmMain::sayFleetHeldBack);
    auto *fleet = new QAction(QStringLiteral("&Fleet..."), this);
    fleet->setObjectName(QStringLiteral("actFleet"));
    fleet->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+F")));
    connect(fleet, &QAction::triggered, this, &frmMain::showFleet);
    if (auto *view = findChild<QMenu *>(QStringLiteral("mnuView")))
        view->addAction(fleet);
    else
        addAction(fleet);
    m_rtbLog->setToolTip(m_rtbLog->toolTip() + QStringLiteral("; Ctrl+Shift+F opens the Fleet window"));
}

void frmMain::showFleet()
{
    if (!m_fleet)
        return;
    m_fleet->sync(); // what this window recorded is in the list
    frmFleet window(m_fleet->location(), this);
    window.exec();
}

void frmMain::sayFleetHeldBack(bool holding, const QString &reason)
{
    if (holding)
        AddInfo(
            QStringLiteral("The fleet record cannot be written (%1); records are kept on this computer and "
                           "delivered when it is back.")
                .arg(reason),
            LogColor::Failure);
    else
        AddInfo(QStringLiteral("The fleet record is written again; the records held back were delivered."),
                LogColor::Progress);
}

// A stored name is returned as it is. With no recorder, an empty name comes back without asking. A
// cancelled or blank answer stores nothing, so the next call asks again.
QString frmMain::fleetTechnician()
{
    QString name = FleetSettings::technician();
    if (!name.isEmpty() || !m_fleet)
        return name;
    name = QInputDialog::getText(this, QStringLiteral("Technician"),
                                 QStringLiteral("Your name, as the fleet record and the certificates name "
                                                "the technician:"))
               .trimmed();
    if (!name.isEmpty()) {
        FleetSettings::setTechnician(name);
        m_fleet->setTechnician(name);
    }
    return name;
}

void frmMain::recordFleet(FleetEvent event)
{
    if (!m_fleet)
        return;
    if (!event.instrument.identified()) {
        // Who it is: read once per connection into a model of its own (the window's may hold
        // edits not yet written).
        if (!FleetInstrument::fromModel(m_fleetIdentity, InstrumentModel).identified() &&
            m_link->PortOpen()) {
            // The link's model is put back after the read, so later exchanges go on filling the
            // window's model and not the identity model.
            clsInstrument *const own = m_link->Instrument();
            m_link->GetRomNo(&m_fleetIdentity);
            m_link->setInstrument(own);
        }
        FleetInstrument who = FleetInstrument::fromModel(m_fleetIdentity, InstrumentModel);
        who.calibrationIntervalDays = 0; // not read here
        event.instrument = who;
        // An instrument that still cannot be identified gets no record; the event is dropped
        // without a message.
        if (!event.instrument.identified())
            return;
    }
    // The first event of a session is preceded by a Connection event. That event's uid becomes the
    // session that every later event carries.
    if (m_fleetSession.isEmpty()) {
        FleetEvent connection =
            FleetEvent::create(FleetEventKind::Connection, event.instrument, FleetOutcome::Confirmed);
        // One millisecond earlier puts the connection first: an event at 10:00:00.500 gets its
        // connection at 10:00:00.499.
        connection.time = event.time.addMSecs(-1);
        m_fleetSession = connection.uid;
        m_fleet->record(connection);
    }
    event.session = m_fleetSession;
    if (!m_fleet->record(event))
        AddInfo(QStringLiteral("Not recorded in the fleet record: %1").arg(m_fleet->error()),
                LogColor::Failure);
}

void frmMain::recordFullRead()
{
    // Later events built with an empty FleetInstrument take this serial through recordFleet.
    m_fleetIdentity.setSerialNo(m_instrument.SerialNo()); // read just now: this connection's instrument
    FleetEvent e =
        FleetEvent::create(FleetEventKind::FullRead,
                           FleetInstrument::fromModel(m_instrument, InstrumentModel), FleetOutcome::Pass);
    e.settings =
        QString::fromUtf8(QJsonDocument(SettingsJson::toJson(m_instrument)).toJson(QJsonDocument::Compact));
    recordFleet(e);
    // The settings just read become the baseline for recordWrite, which records nothing until a
    // full read has set one.
    m_fleetHeld = m_instrument;
    m_fleetHeldKnown = true;
}

void frmMain::recordWrite(const clsInstrument &flagged, bool succeeded)
{
    if (!m_fleet || !m_fleetHeldKnown)
        return;
    // A key counts as changed only if it differs from the baseline and was also flagged for
    // sending. Which of these count as confirmed depends on succeeded.
    const QStringList changed =
        FleetWriteRecord::sentKeys(FleetWriteRecord::changedKeys(m_fleetHeld, m_instrument), flagged);
    if (changed.isEmpty())
        return;
    const QStringList confirmed = FleetWriteRecord::confirmedKeys(changed, m_instrument, succeeded);
    recordFleet(FleetWriteRecord::event(FleetInstrument(), changed, confirmed, m_fleetHeld, m_instrument));
    // The instrument now holds what it confirmed: the next write's "before".
    const QJsonObject now = SettingsJson::toJson(m_instrument);
    QJsonObject held;
    for (const QString &key : confirmed)
        held.insert(key, now.value(key));
    SettingsJson::fromJson(held, m_fleetHeld);
}

void frmMain::recordAlarmSwitch(const QString &before, const QString &after, bool confirmed)
{
    const FleetInstrument who; // this connection's instrument, filled by recordFleet
    FleetEvent e = FleetEvent::create(FleetEventKind::AlarmSwitch, who,
                                      confirmed ? FleetOutcome::Confirmed : FleetOutcome::Unconfirmed);
    // An unknown earlier state is written as "?", for example "? -> ON".
    e.detail = QStringLiteral("%1 -> %2").arg(before.isEmpty() ? QStringLiteral("?") : before, after);
    recordFleet(e);
}

void frmMain::recordMemoryCheck(bool passed, const QString &detail)
{
    const FleetInstrument who;
    FleetEvent e = FleetEvent::create(FleetEventKind::MemoryCheck, who,
                                      passed ? FleetOutcome::Pass : FleetOutcome::Fail);
    e.detail = detail;
    recordFleet(e);
}

void frmMain::recordDump(bool complete, const QString &file)
{
    const FleetInstrument who;
    FleetEvent e =
        FleetEvent::create(FleetEventKind::Dump, who, complete ? FleetOutcome::Pass : FleetOutcome::Fail);
    e.detail = file;
    recordFleet(e);
}

// With no recorder, the result is nullopt and error is left untouched. If the database cannot be
// opened, the result is nullopt and error holds the database's message.
std::optional<CalibrationCertificate::Data> frmMain::fleetCertificate(const QString &serial, QString *error)
{
    if (!m_fleet)
        return std::nullopt;
    m_fleet->sync(); // what this window recorded is in the database, unless it is away
    FleetDb db(m_fleet->location());
    if (!db.open()) {
        *error = db.lastError();
        return std::nullopt;
    }
    return FleetCertificate::fromRecord(db, serial, std::nullopt, error);
}
