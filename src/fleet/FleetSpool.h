#pragma once

#include "fleet/FleetEvent.h"

#include <QList>
#include <QSet>
#include <QString>

class FleetDb;

// Events held back while the fleet record cannot be reached: an append-only file, one JSON line per
// event, shared by every program of this user on this computer (a lock file keeps them apart).
// Delivery records the lines in order and removes those the database took (one deliverer at a
// time; appending goes on meanwhile); a line delivered twice
// (the program stopped between the database's commit and the spool's rewrite) is recorded once,
// because the event's unique id is already there. A line that is not an event, or that a reachable
// database refuses, moves to a ".rejected" file next to the spool instead of blocking the rest.
class FleetSpool
{
public:
    explicit FleetSpool(const QString &path);

    // The default: fleet-spool.jsonl next to the default SQLite record.
    static QString defaultPath();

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
        bool busy = false; // another program is delivering this spool right now
        bool complete() const { return remaining == 0; }
    };
    // Delivers what it can, oldest first, and stops at the first event the database cannot take
    // while it is unreachable (that event and those after it stay).
    Delivery deliver(FleetDb &db);

    QString error() const { return m_error; }

private:
    bool appendLines(const QString &path, const QByteArray &lines);
    bool rewrite(const QList<QByteArray> &lines);
    QList<QByteArray> lockedRead() const;
    // Drops the delivered lines; the number left, or -1 when the spool could not be rewritten.
    int removeLines(const QSet<QByteArray> &done);

    QString m_path;
    QString m_error;
};
