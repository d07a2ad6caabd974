#include "link/SerialLog.h"
#include "link/uclKdif.h"
#include "protocol/Frame.h"
#include "support/FakeTransport.h"

#include <QtTest>

#include <csignal>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

} // namespace

class tst_seriallog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the link writes for a frame it sends and one it receives.
    void framesAsSeenInTheLog()
    {
        QTemporaryDir dir;
        uclKdif link;
        link.setTimerEnabled(false);
        link.setLogDirectory(dir.path());
        link.setTransport(std::make_unique<FakeTransport>());
        link.setPortOpen(true);

        link.DataSend(Frame::build(QStringLiteral("RC,R,")), true);
        link.AddLog(QStringLiteral("R : ") + Frame::visible(QStringLiteral("\x1F")));

        const QString text = QString::fromLatin1(readAll(SerialLog::filePath(dir.path())));
        static const QRegularExpression expected(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d W : \\[STX\\]0001RC,R,\\[ETX\\]FB\\[EOT\\]\r\n"
                           "\\d\\d:\\d\\d:\\d\\d R : \\[1F\\]\r\n$"));
        QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));
    }

    // A demo's lines carry the mark after their time stamp, held or written at once, and lose it
    // when the link is given another transport.
    void demoLinesAreMarked()
    {
        QTemporaryDir dir;
        uclKdif link;
        link.setTimerEnabled(false);
        link.setLogDirectory(dir.path());
        link.setTransport(std::make_unique<FakeTransport>());
        link.setDemo(true);
        link.AddLog(QStringLiteral("at once"));
        SerialLog held(dir.path());
        held.setDemo(true);
        held.hold();
        held.addLine(QStringLiteral("held"));
        QVERIFY(held.flush());
        link.setTransport(std::make_unique<FakeTransport>());
        QVERIFY(!link.isDemo());
        link.AddLog(QStringLiteral("a detector again"));

        const QString text = QString::fromLatin1(readAll(SerialLog::filePath(dir.path())));
        static const QRegularExpression expected(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\[DEMO\\] at once\r\n"
                           "\\d\\d:\\d\\d:\\d\\d \\[DEMO\\] held\r\n"
                           "\\d\\d:\\d\\d:\\d\\d a detector again\r\n$"));
        QVERIFY2(expected.match(text).hasMatch(), qPrintable(text));
    }

    void latin1Bytes()
    {
        QTemporaryDir dir;
        SerialLog log(dir.path());
        QVERIFY(log.addLine(QString(QChar(0xE9))));
        QVERIFY(readAll(log.filePath()).endsWith("\xE9\r\n"));
    }

    void rotationKeepsNineGenerations()
    {
        QTemporaryDir dir;
        writeFile(SerialLog::filePath(dir.path()), "current");
        for (int n = 1; n <= 9; ++n)
            writeFile(SerialLog::filePath(dir.path(), n), "gen" + QByteArray::number(n));

        QVERIFY(SerialLog::rotate(dir.path()));
        QVERIFY(SerialLog::clear(dir.path()));

        QVERIFY(!QFile::exists(SerialLog::filePath(dir.path())));
        QCOMPARE(readAll(SerialLog::filePath(dir.path(), 1)), QByteArray("current"));
        for (int n = 2; n <= 9; ++n)
            QCOMPARE(readAll(SerialLog::filePath(dir.path(), n)), "gen" + QByteArray::number(n - 1));
        QVERIFY(!QFile::exists(SerialLog::filePath(dir.path(), 10)));
    }

    void rotationWithGaps()
    {
        QTemporaryDir dir;
        writeFile(SerialLog::filePath(dir.path()), "current");
        writeFile(SerialLog::filePath(dir.path(), 3), "gen3");
        QVERIFY(SerialLog::rotate(dir.path()));
        QCOMPARE(readAll(SerialLog::filePath(dir.path(), 1)), QByteArray("current"));
        QCOMPARE(readAll(SerialLog::filePath(dir.path(), 4)), QByteArray("gen3"));
        QVERIFY(!QFile::exists(SerialLog::filePath(dir.path(), 3)));
    }

    void clearingWithoutRotation()
    {
        QTemporaryDir dir;
        writeFile(SerialLog::filePath(dir.path()), "current");
        writeFile(SerialLog::filePath(dir.path(), 1), "gen1");
        QVERIFY(SerialLog::clear(dir.path()));
        QVERIFY(!QFile::exists(SerialLog::filePath(dir.path())));
        QCOMPARE(readAll(SerialLog::filePath(dir.path(), 1)), QByteArray("gen1"));
        QVERIFY(SerialLog::clear(dir.path())); // nothing to clear is fine
    }

    // The log keeps its file open between lines: rotation and clearing must still start a new
    // file, and nothing written after them may land in the generation moved away.
    void openLogFollowsRotationAndClearing()
    {
        QTemporaryDir dir;
        SerialLog log(dir.path());
        QVERIFY(log.addLine(QStringLiteral("first run")));
        QVERIFY(log.isOpen());
        QVERIFY(SerialLog::rotate(dir.path()));
        QVERIFY(SerialLog::clear(dir.path()));
        QVERIFY(log.addLine(QStringLiteral("second run")));

        const QByteArray previous = readAll(SerialLog::filePath(dir.path(), 1));
        const QByteArray current = readAll(SerialLog::filePath(dir.path()));
        QVERIFY2(previous.endsWith(" first run\r\n") && !previous.contains("second"), previous.constData());
        QVERIFY2(current.endsWith(" second run\r\n") && !current.contains("first"), current.constData());

        QVERIFY(SerialLog::clear(dir.path()));
        QVERIFY(log.addLine(QStringLiteral("third")));
        QVERIFY(readAll(SerialLog::filePath(dir.path())).endsWith(" third\r\n"));
    }

    // A failed line closes the file; once the folder can be written again the log goes on.
    void logRecoversAfterAnError()
    {
        QTemporaryDir dir;
        const QString later = dir.filePath(QStringLiteral("later"));
        SerialLog log(later);
        QVERIFY(!log.addLine(QStringLiteral("lost")));
        QVERIFY(QDir().mkpath(later));
        QVERIFY(log.addLine(QStringLiteral("kept")));
        const QByteArray text = readAll(SerialLog::filePath(later));
        QVERIFY2(text.endsWith(" kept\r\n") && !text.contains("lost"), text.constData());
    }

    // Held lines stay in memory, in order with the lines around them, until flush(); a line that
    // does not fit the room writes what is held first; closing and moving to another file flush.
    void heldLinesKeepTheirOrder()
    {
        QTemporaryDir dir;
        SerialLog log(dir.path());
        const QString path = log.filePath();
        QVERIFY(log.addLine(QStringLiteral("before")));
        log.hold();
        QVERIFY(log.isHeld());
        QVERIFY(log.addLine(QStringLiteral("held 1")));
        QVERIFY(log.addLatin1Line("held 2"));
        QVERIFY(!readAll(path).contains("held"));
        QVERIFY(log.flush());
        QVERIFY(!log.isHeld());
        QVERIFY(log.addLine(QStringLiteral("after")));
        static const QRegularExpression order(
            QStringLiteral("^\\d\\d:\\d\\d:\\d\\d before\r\n\\S+ held 1\r\n\\S+ held 2\r\n\\S+ after\r\n$"));
        QVERIFY2(order.match(QString::fromLatin1(readAll(path))).hasMatch(), readAll(path).constData());

        // Room runs out: the held lines go first, the big line is held after them.
        log.hold();
        const QByteArray big(SerialLog::HeldCapacity / 2, 'x');
        QVERIFY(log.addLatin1Line(big));
        QVERIFY(log.addLatin1Line("y" + big));
        QCOMPARE(readAll(path).count(big), 1);
        // A line larger than the room is written at once, behind what was held.
        const QByteArray huge(SerialLog::HeldCapacity + 10, 'z');
        QVERIFY(log.addLatin1Line(huge));
        QVERIFY(readAll(path).endsWith(huge + "\r\n"));
        QVERIFY(readAll(path).indexOf("y" + big) < readAll(path).indexOf(huge));

        log.addLine(QStringLiteral("closed"));
        log.close();
        QVERIFY(readAll(path).endsWith(" closed\r\n"));

        log.hold();
        log.addLine(QStringLiteral("old file"));
        log.setFile(dir.filePath(QStringLiteral("other.log")));
        QVERIFY(readAll(path).endsWith(" old file\r\n"));
    }

    // A crash while lines are held still writes them: a helper process holds two lines and ends
    // by a signal; the file must hold them whole, once, and the signal must still end the process.
    void heldLinesSurviveACrash_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("signal");
        QTest::newRow("abort") << "abort" << int(SIGABRT);
        QTest::newRow("segmentation fault") << "segv" << int(SIGSEGV);
        QTest::newRow("terminated") << "term" << int(SIGTERM);
    }

    void heldLinesSurviveACrash()
    {
#ifdef Q_OS_UNIX
        QFETCH(QString, how);
        QFETCH(int, signal);
        QTemporaryDir dir;
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("handle_segv=0:handle_abort=0"));
        helper.setProcessEnvironment(env);
        helper.start(QStringLiteral(TQ_CRASH_HELPER), {dir.path(), how});
        QVERIFY(helper.waitForFinished(10000));
        QCOMPARE(helper.exitStatus(), QProcess::CrashExit);
        QCOMPARE(helper.exitCode(), signal); // the signal took its course
        const QByteArray text = readAll(SerialLog::filePath(dir.path()));
        QVERIFY2(text.contains(" written\r\n") && text.count(" R : answer\r\n") == 1 &&
                     text.endsWith(" held too\r\n"),
                 text.constData());
#else
        QSKIP("lines are not held without POSIX signals");
#endif
    }

    // A log that cannot be written is skipped; the link goes on sending.
    void unwritableLogNeverStopsTheLink()
    {
        QTemporaryDir dir;
        const QString missing = dir.filePath(QStringLiteral("no/such/folder"));
        SerialLog log(missing);
        QVERIFY(!log.addLine(QStringLiteral("x")));
        QVERIFY(!log.addLine(QStringLiteral("y")));

        uclKdif link;
        link.setTimerEnabled(false);
        link.setLogDirectory(missing);
        auto fake = std::make_unique<FakeTransport>();
        FakeTransport *wire = fake.get();
        link.setTransport(std::move(fake));
        link.setPortOpen(true);
        link.DataSend(Frame::build(QStringLiteral("RC,R,")), true);
        QCOMPARE(wire->written().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_seriallog)
#include "tst_seriallog.moc"
