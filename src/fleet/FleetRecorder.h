#pragma once

#include "fleet/FleetEvent.h"
#include "fleet/FleetLocation.h"
#include "fleet/FleetSpool.h"

#include <QLockFile>
#include <QObject>
#include <QThread>

#include <memory>

class FleetWriter;

// What the window and tq5000ctl call, one line per event: record(FleetEvent::create(...)).
// The event is appended to this program's spool at once (a line in a file: the caller never waits
// for the database), and a writer thread delivers the spool to the database, each event one
// transaction, exactly once (the event's unique id). While the database cannot be reached or
// written, events stay in the spool, holdingBackChanged(true, reason) says so once, and the
// writer tries again every retry interval; holdingBackChanged(false) follows when all is delivered.
// Each program has a spool file of its own in the spool folder, claimed by a lock file while it
// runs; a spool whose program ended or crashed is delivered by the next recorder that finds it.
class FleetRecorder : public QObject
{
    Q_OBJECT

public:
    FleetRecorder(const FleetLocation &location, const QString &spoolFolder, QObject *parent = nullptr,
                  int retryMs = 30000);
    // Makes a last delivery attempt and waits for it (bounded by the database's time-out); what
    // is still held back stays in the spool folder for the next program.
    ~FleetRecorder() override;

    // The per-user spool folder next to the default SQLite record.
    static QString defaultSpoolFolder();
    // Events waiting in every spool of `folder`.
    static int heldBackIn(const QString &folder);

    // Stamped on events that carry none.
    void setTechnician(const QString &name) { m_technician = name; }
    void setBench(const QString &name) { m_bench = name; }

    // False when the event is not kept: it names no instrument, or the spool cannot be written
    // (error() says why).
    bool record(FleetEvent event);
    // Asks the writer to deliver now, also while the database is away (a "try again" button).
    void deliverNow();
    // Returns once the writer has handled everything asked of it so far, and its news has arrived
    // (tq5000ctl before it ends, tests).
    void sync();

    bool holdingBack() const { return m_holding; }
    const FleetLocation &location() const { return m_location; }
    int heldBack() const { return heldBackIn(m_folder); }
    QString error() const { return m_error; }

signals:
    void holdingBackChanged(bool holding, const QString &reason);

private:
    void onHoldingBackChanged(bool holding, const QString &reason);

    FleetLocation m_location;
    QString m_folder;
    std::shared_ptr<FleetSpool> m_spool;
    std::unique_ptr<QLockFile> m_claim;
    QThread m_thread;
    FleetWriter *m_writer;
    QString m_technician;
    QString m_bench;
    QString m_error;
    bool m_holding = false;
};
