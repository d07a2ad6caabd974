#pragma once

#include "fleet/FleetLocation.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A private PostgreSQL server for tests and benchmarks, from the distribution's package: a fresh
// cluster in a temporary folder, listening only on a Unix socket in that folder, run as a user who
// is not root (as "nobody" through runuser when the test runs as root). Stopped and removed with the
// object. start() says why() it could not run (no package, no way to drop root).
class TestPostgres
{
public:
    // durable: with fsync (benchmarks); tests run without it.
    explicit TestPostgres(bool durable = false);
    ~TestPostgres();
    TestPostgres(const TestPostgres &) = delete;
    TestPostgres &operator=(const TestPostgres &) = delete;

    bool start();
    bool stop();
    bool running() const { return m_running; }
    QString why() const { return m_why; }

    // A new empty database on the server; its location for the fleet record.
    bool createDatabase(const QString &name);
    FleetLocation location(const QString &database) const;

private:
    bool run(const QStringList &command, int timeoutMs);
    bool initialise();

    QTemporaryDir m_dir;
    QString m_bin;
    bool m_durable;
    bool m_asNobody = false;
    bool m_initialised = false;
    bool m_running = false;
    QString m_why;
};
