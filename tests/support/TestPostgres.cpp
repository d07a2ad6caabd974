/*
 * Runs a private PostgreSQL server for a test. The first start() finds the newest installed server
 * and creates a cluster with initdb in the object's temporary folder. It then launches the server
 * with pg_ctl, listening only on a Unix socket in that folder; stop() or the destructor shuts it
 * down. Every server command goes through run(), which switches to the user nobody via runuser
 * when the process is root and keeps the failure text for why(). createDatabase() connects through
 * that socket as user fleet, so it needs start() to have succeeded.
 */
#include "support/TestPostgres.h"

#include "fleet/FleetDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace {

// The newest server the package installed (/usr/lib/postgresql/VERSION/bin).
QString serverBin()
{
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    // Each entry is a version folder name; sorting by numeric value puts "16" before "13". The
    // first one holding initdb wins, and none gives an empty path.
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Newest first.
    std::sort(versions.begin(), versions.end(),
              [](const QString &a, const QString &b) { return a.toDouble() > b.toDouble(); });
    for (const QString &version : versions)
        if (QFile::exists(root.filePath(version + QStringLiteral("/bin/initdb"))))
            return root.filePath(version + QStringLiteral("/bin"));
    return {};
}

bool isRoot()
{
    // /proc/self belongs to the process's own user, so owner 0 means running as root.
    return QFileInfo(QStringLiteral("/proc/self")).ownerId() == 0;
}

} // namespace

TestPostgres::TestPostgres(bool durable) : m_durable(durable) { }

TestPostgres::~TestPostgres()
{
    stop();
}

bool TestPostgres::run(const QStringList &command, int timeoutMs)
{
    QStringList args = command;
    QString program = args.takeFirst();
    // As root, /x/initdb -D DIR becomes runuser -u nobody -- /x/initdb -D DIR.
    if (m_asNobody) {
        args =
            QStringList{QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"), program} + args;
        program = QStringLiteral("runuser");
    }
    QProcess p;
    p.setWorkingDirectory(m_dir.path());
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // A timeout, a crash or a non-zero exit all count as failure; the merged output, named by the
    // command's first element, becomes the text why() reports.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_why = QStringLiteral("%1 failed: %2")
                    .arg(command.first(), QString::fromLocal8Bit(p.readAll()).trimmed());
        if (p.state() != QProcess::NotRunning)
            p.kill();
        return false;
    }
    return true;
}

bool TestPostgres::initialise()
{
    m_bin = serverBin();
    if (m_bin.isEmpty()) {
        m_why =
            QStringLiteral("the postgresql package is not installed (no /usr/lib/postgresql/*/bin/initdb)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_why = QStringLiteral("no temporary folder");
        return false;
    }
    // The server refuses to run as root: hand the folder to "nobody" and run it as that user.
    m_asNobody = isRoot();
    // nobody must own the folder so that initdb, run as nobody, can create the data folder inside
    // it.
    if (m_asNobody) {
        if (QStandardPaths::findExecutable(QStringLiteral("runuser")).isEmpty()) {
            m_why = QStringLiteral("running as root without runuser to start the server as another user");
            return false;
        }
        QProcess chown;
        chown.start(QStringLiteral("chown"), {QStringLiteral("nobody:"), m_dir.path()});
        if (!chown.waitForFinished(10000) || chown.exitCode() != 0) {
            m_why = QStringLiteral("cannot give the temporary folder to nobody");
            return false;
        }
    }
    QDir(m_dir.path()).mkdir(QStringLiteral("socket"));
    if (m_asNobody) {
        QProcess chown;
        chown.start(QStringLiteral("chown"),
                    {QStringLiteral("nobody:"), m_dir.filePath(QStringLiteral("socket"))});
        chown.waitForFinished(10000);
    }
    // The cluster's superuser is fleet and local connections need no password (trust), matching
    // the user location() connects as; --no-sync skips flushing the new files.
    m_initialised =
        run({m_bin + QStringLiteral("/initdb"), QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
             QStringLiteral("-U"), QStringLiteral("fleet"), QStringLiteral("-A"), QStringLiteral("trust"),
             QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
             QStringLiteral("--no-sync")},
            120000);
    return m_initialised;
}

bool TestPostgres::start()
{
    if (m_running)
        return true;
    // A failed initialise() leaves m_initialised false, so a later start() runs it again.
    if (!m_initialised && !initialise())
        return false;
    // An empty listen_addresses turns TCP off, leaving the socket in the test's folder as the only
    // way in.
    QString options =
        QStringLiteral("-k %1 -c listen_addresses=''").arg(m_dir.filePath(QStringLiteral("socket")));
    if (!m_durable)
        options += QStringLiteral(" -c fsync=off -c synchronous_commit=off");
    // pg_ctl -w waits up to its own 60 s for the server; the 90 s limit on run() lets it report
    // before being killed.
    m_running = run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"),
                     m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
                     m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("60"), QStringLiteral("-o"), options, QStringLiteral("start")},
                    90000);
    return m_running;
}

bool TestPostgres::stop()
{
    if (!m_running)
        return true;
    // A failed stop leaves m_running true, so the destructor tries once more.
    m_running =
        !run({m_bin + QStringLiteral("/pg_ctl"), QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")),
              QStringLiteral("-m"), QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
             60000);
    return !m_running;
}

FleetLocation TestPostgres::location(const QString &database) const
{
    QString error;
    return *FleetLocation::parse(QStringLiteral("postgresql://fleet@/%1?host=%2")
                                     .arg(database, m_dir.filePath(QStringLiteral("socket"))),
                                 &error);
}

bool TestPostgres::createDatabase(const QString &name)
{
    const QString connection = QStringLiteral("admin-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = false;
    {
        // The inner block destroys db before removeDatabase(), as Qt wants no QSqlDatabase still
        // holding the connection when it is removed.
        QSqlDatabase db = FleetDb::addConnection(location(QStringLiteral("postgres")), connection);
        // A database name cannot be bound: it is made here from the test's own identifier only.
        ok = db.open() && QSqlQuery(db).exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name));
        if (!ok)
            m_why = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}
