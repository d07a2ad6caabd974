#pragma once

#include "fleet/FleetEvent.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>

class FleetDb;

// Events held back from the fleet record: an append-only file, one JSON line per event. One spool
// belongs to one program at a time (FleetRecorder claims it); its threads share it under a mutex,
// so appending costs a line written to a file, nothing more. Delivery records the lines in order and
// removes those the database took, without the mutex held while the database is talked to; a line
// delivered twice (the program stopped between the database's commit and the spool's rewrite) is
// recorded once, because the event's unique id is already there. A line that is not an event, or
// that a working database refuses for itself, moves to a ".rejected" file next to the spool instead
// of blocking the rest.
class FleetSpool
{
public:
    explicit FleetSpool(const QString &path);

    QString path() const { return m_path; }
    QString rejectedPath() const { return m_path + QStringLiteral(".rejected"); }

    // False (with error()) only when the line could not be written.
    bool append(const FleetEvent &event);
    // Keeps an event the database refused for itself in the ".rejected" file, for a person to look at.
    bool setAside(const FleetEvent &event);
    // Events waiting (lines in the file).
    int pending() const;

    struct Delivery
    {
        int recorded = 0;
        int alreadyThere = 0;
        int rejected = 0;
        int remaining = 0;
        bool complete() const { return remaining == 0; }
    };
    // Delivers what it can, oldest first, and stops at the first event the database cannot take
    // for now (that event and those after it stay). An empty spool's file is removed.
    Delivery deliver(FleetDb &db);

    QString error() const;

private:
    bool appendLines(const QString &path, const QByteArray &lines);
    bool rewrite(const QList<QByteArray> &lines);
    QList<QByteArray> read() const;
    // Drops the delivered lines; the number left, or -1 when the spool could not be rewritten.
    int removeLines(const QSet<QByteArray> &done);

    QString m_path;
    mutable QMutex m_mutex;
    QString m_error;
};
