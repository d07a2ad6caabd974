#include "fleet/FleetLocation.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

FleetLocation FleetLocation::defaultLocation()
{
    // The generic folder, not the application's own: the window and tq5000ctl have different
    // application names but must share one record.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return sqliteFile(QDir(folder).filePath(QStringLiteral("TQ5000AlarmOnOff/fleet.sqlite")));
}

FleetLocation FleetLocation::sqliteFile(const QString &path)
{
    FleetLocation l;
    l.m_engine = Engine::SQLite;
    l.m_path = path;
    return l;
}

std::optional<FleetLocation> FleetLocation::parse(const QString &text, QString *error)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return defaultLocation();
    if (t.startsWith(QLatin1String("sqlite:"))) {
        const QUrl url(t);
        const QString path =
            url.isLocalFile() || url.scheme() == QLatin1String("sqlite") ? url.path() : QString();
        if (path.isEmpty()) {
            *error = QStringLiteral("no file named in the SQLite location");
            return std::nullopt;
        }
        return sqliteFile(path);
    }
    if (!t.startsWith(QLatin1String("postgresql://")) && !t.startsWith(QLatin1String("postgres://")))
        return sqliteFile(t);

    const QUrl url(t, QUrl::StrictMode);
    if (!url.isValid()) {
        *error = QStringLiteral("not a valid PostgreSQL URL");
        return std::nullopt;
    }
    FleetLocation l;
    l.m_engine = Engine::PostgreSQL;
    const QUrlQuery query(url);
    l.m_host = query.hasQueryItem(QStringLiteral("host"))
                   ? query.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded)
                   : url.host();
    l.m_port = query.hasQueryItem(QStringLiteral("port"))
                   ? query.queryItemValue(QStringLiteral("port")).toInt()
                   : url.port(5432);
    l.m_user = url.userName(QUrl::FullyDecoded);
    l.m_password = url.password(QUrl::FullyDecoded);
    l.m_database = url.path(QUrl::FullyDecoded).mid(1);
    if (l.m_port <= 0 || l.m_port > 65535) {
        *error = QStringLiteral("the PostgreSQL port is not a number from 1 to 65535");
        return std::nullopt;
    }
    if (l.m_database.isEmpty() || l.m_database.contains(u'/')) {
        *error = QStringLiteral("no database named in the PostgreSQL URL (postgresql://user@host/database)");
        return std::nullopt;
    }
    return l;
}

QString FleetLocation::displayName() const
{
    if (m_engine == Engine::SQLite)
        return QDir::toNativeSeparators(m_path);
    const QString user = m_user.isEmpty() ? QString() : m_user + u'@';
    if (m_host.startsWith(u'/'))
        return QStringLiteral("postgresql://%1/%2?host=%3&port=%4").arg(user, m_database, m_host).arg(m_port);
    return QStringLiteral("postgresql://%1%2:%3/%4").arg(user, m_host).arg(m_port).arg(m_database);
}
