#pragma once

#include <QString>

#include <optional>

// Where the fleet record lives: an SQLite file (the default, in the per-user data folder) or a
// PostgreSQL server. Written as a URL:
//   postgresql://USER[:PASSWORD]@HOST[:PORT]/DATABASE
//   postgresql://USER@/DATABASE?host=/run/postgresql   (a Unix socket folder; also ?port=N)
//   sqlite:///abs/path/fleet.sqlite, or a plain file path
// The password never appears in displayName() nor in any message made from it; without one, the
// PostgreSQL client's own sources apply (~/.pgpass, PGPASSWORD).
class FleetLocation
{
public:
    enum class Engine { SQLite, PostgreSQL };

    // The default: fleet.sqlite in the per-user data folder shared by the window and tq5000ctl.
    static FleetLocation defaultLocation();
    static FleetLocation sqliteFile(const QString &path);
    // An empty text is the default; nullopt with `error` set for a URL that cannot be used.
    static std::optional<FleetLocation> parse(const QString &text, QString *error);

    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }
    QString path() const { return m_path; } // SQLite
    QString host() const { return m_host; } // PostgreSQL: a host name or a socket folder
    int port() const { return m_port; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }
    QString database() const { return m_database; }

    // How long a writer waits for another (SQLite busy time-out) or for the server to answer a
    // connection (PostgreSQL, whole seconds), in milliseconds.
    int waitMs() const { return m_waitMs; }
    void setWaitMs(int ms) { m_waitMs = ms; }

    // The location without its password, for messages and logs.
    QString displayName() const;

private:
    Engine m_engine = Engine::SQLite;
    QString m_path;
    QString m_host;
    int m_port = 5432;
    QString m_user;
    QString m_password;
    QString m_database;
    int m_waitMs = 3000;
};
