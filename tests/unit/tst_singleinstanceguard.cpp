#include "app/SingleInstanceGuard.h"

#include <QtTest>

// The lock that keeps a second copy of the program from running.
class tst_singleinstanceguard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondCopyIsRefusedUntilTheFirstEnds()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("instance.lock");
        auto first = std::make_unique<SingleInstanceGuard>(path);
        QCOMPARE(first->tryAcquire(), SingleInstanceGuard::Result::Acquired);
        QCOMPARE(first->tryAcquire(), SingleInstanceGuard::Result::Acquired);

        SingleInstanceGuard second(path);
        QCOMPARE(second.tryAcquire(), SingleInstanceGuard::Result::HeldByOther);

        first.reset();
        QCOMPARE(second.tryAcquire(), SingleInstanceGuard::Result::Acquired);
    }

    // A lock left by a copy that crashed names a process that no longer runs: it is taken over.
    void lockOfAVanishedProcessIsTakenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("instance.lock");
        QFile stale(path);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(std::numeric_limits<int>::max()) + "\nTQ5000AlarmOnOff\n" +
                    QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();

        SingleInstanceGuard guard(path);
        QCOMPARE(guard.tryAcquire(), SingleInstanceGuard::Result::Acquired);
    }

    void missingFolderIsReportedAsUnavailable()
    {
        QTemporaryDir dir;
        SingleInstanceGuard guard(dir.filePath("no/such/folder/instance.lock"));
        QCOMPARE(guard.tryAcquire(), SingleInstanceGuard::Result::Unavailable);
    }

    // Only code moves the lock (the test hosts do, for parallel runs); the environment does not.
    void lockPathIsMovedOnlyInCode()
    {
        qputenv("TQ_INSTANCE_LOCK", "/tmp/x/env.lock");
        QVERIFY(SingleInstanceGuard::defaultLockPath().endsWith("/TQ5000AlarmOnOff.lock"));
        SingleInstanceGuard::setDefaultLockPath(QStringLiteral("/tmp/x/own.lock"));
        QCOMPARE(SingleInstanceGuard::defaultLockPath(), QStringLiteral("/tmp/x/own.lock"));
        SingleInstanceGuard::setDefaultLockPath({});
        QVERIFY(SingleInstanceGuard::defaultLockPath().endsWith("/TQ5000AlarmOnOff.lock"));
        qunsetenv("TQ_INSTANCE_LOCK");
    }
};

QTEST_GUILESS_MAIN(tst_singleinstanceguard)
#include "tst_singleinstanceguard.moc"
