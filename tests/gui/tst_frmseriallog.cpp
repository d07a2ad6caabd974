// The Serial Log viewer: the exchanges of a log as table rows, the command filter and failures
// only, the log text of the selected exchange, following a log that grows and starts again, and
// opening it from the main window.

#include "support/MainWindowTestBed.h"
#include "support/TestFiles.h"

#include "analysis/LogExchangeText.h"
#include "protocol/Frame.h"
#include "ui/dialogs/LogExchangeModel.h"
#include "ui/dialogs/frmSerialLog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTableView>
#include <QtTest>

namespace {

QByteArray line(int second, const char *direction, const QString &frame)
{
    return LogExchangeText::time(9 * 3600 + second).toLatin1() + ' ' + direction + " : " +
           Frame::visible(frame).toLatin1() + "\r\n";
}

// A clean "VP,R", an "A1,R" whose first answer had a bad checksum, and a "XZ,R" left unanswered.
QByteArray sampleLog()
{
    QString bad = Frame::build(QStringLiteral("A1,R,   10,   20,   30,   40,   50"));
    bad[bad.size() - 2] = bad.at(bad.size() - 2) == u'0' ? u'1' : u'0';
    return line(0, "W", Frame::build(QStringLiteral("VP,R,"))) +
           line(0, "R", Frame::build(QStringLiteral("VP,R,42"))) +
           line(1, "W", Frame::build(QStringLiteral("A1,R,"))) + line(1, "R", bad) +
           "09:00:01 <<< Checksum error >>>\r\n" + line(1, "W", Frame::build(QStringLiteral("A1,R,"))) +
           line(2, "R", Frame::build(QStringLiteral("A1,R,   10,   20,   30,   40,   50"))) +
           line(2, "W", Frame::build(QStringLiteral("XZ,R,")));
}

bool appendFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::Append) && file.write(bytes) == bytes.size();
}

} // namespace

class tst_frmseriallog : public QObject, MainWindowTestBed
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void showsFiltersAndFollows()
    {
        const QString path = tmp->filePath(QStringLiteral("SerialLog.log"));
        QVERIFY(writeFile(path, sampleLog() + "binary \x01\x02 line\r\n"));
        auto *viewer = new frmSerialLog(path);
        viewer->show();
        QTableView *table = viewer->table();
        // Two finished, the last one still open at the end of the log, and the unreadable line.
        QCOMPARE(table->model()->rowCount(), 4);
        QCOMPARE(viewer->unreadableLines(), 1);

        viewer->failuresOnly()->setChecked(true);
        QCOMPARE(table->model()->rowCount(), 2); // the repeated A1 and the bad line (XZ still waits)
        viewer->failuresOnly()->setChecked(false);
        viewer->commandFilter()->setCurrentIndex(viewer->commandFilter()->findData(QStringLiteral("A1,R")));
        QCOMPARE(table->model()->rowCount(), 1);

        // The selected exchange shows its lines of the log and what went wrong.
        table->setCurrentIndex(table->model()->index(0, 0));
        const QString raw = viewer->rawText()->toPlainText();
        QVERIFY2(raw.contains(QStringLiteral("<<< Checksum error >>>")), qPrintable(raw));
        QVERIFY(raw.contains(QStringLiteral("send 1: checksum error")));
        QVERIFY(raw.contains(QStringLiteral("Read warning levels")));

        // The log grows: the open exchange gets its answer and a new one follows.
        viewer->commandFilter()->setCurrentIndex(0);
        QVERIFY(appendFile(path, line(3, "R", Frame::build(QStringLiteral("XZ,R,USER"))) +
                                     line(4, "W", Frame::build(QStringLiteral("IN,R,")))));
        viewer->readMore();
        QCOMPARE(table->model()->rowCount(), 5);
        QCOMPARE(table->model()->index(3, LogExchangeModel::Command).data().toString(),
                 QStringLiteral("XZ,R"));
        QCOMPARE(table->model()->index(3, LogExchangeModel::Answer).data().toString(),
                 QStringLiteral("data"));

        // A new run's log (rotated at start): read from its beginning.
        QVERIFY(writeFile(path, line(0, "W", Frame::build(QStringLiteral("RC,R,")))));
        viewer->readMore();
        QCOMPARE(table->model()->rowCount(), 1);
        QCOMPARE(viewer->unreadableLines(), 0);
    }

    // A demo's exchanges say so beside their time, in full; those of a log without the mark do not.
    void demoExchangesSayDemo()
    {
        const QString path = tmp->filePath(QStringLiteral("SerialLog.log"));
        QByteArray demo = line(3, "W", Frame::build(QStringLiteral("VP,R,"))) +
                          line(3, "R", Frame::build(QStringLiteral("VP,R,42")));
        demo.replace(" W : ", " [DEMO] W : ").replace(" R : ", " [DEMO] R : ");
        QVERIFY(writeFile(path, sampleLog().first(sampleLog().indexOf("09:00:01")) + demo));
        frmSerialLog viewer(path);
        viewer.show();
        QTableView *table = viewer.table();
        QCOMPARE(table->model()->rowCount(), 2);
        QCOMPARE(table->model()->index(0, LogExchangeModel::Time).data().toString(),
                 QStringLiteral("09:00:00"));
        const QString demoTime = table->model()->index(1, LogExchangeModel::Time).data().toString();
        QCOMPARE(demoTime, QStringLiteral("09:00:03 DEMO"));
        QVERIFY(table->columnWidth(LogExchangeModel::Time) >
                table->fontMetrics().horizontalAdvance(demoTime));
    }

    void opensFromTheMainWindow()
    {
        QVERIFY(openConnected());
        auto *action = w->findChild<QAction *>(QStringLiteral("actSerialLog"));
        QVERIFY(action);
        QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
        action->trigger();
        auto *viewer = w->findChild<frmSerialLog *>();
        QVERIFY(viewer);
        QCOMPARE(viewer->logPath(), w->link()->LogFile());
        // The connect sequence is in it.
        QTRY_VERIFY(viewer->commandFilter()->findData(QStringLiteral("RC,R")) > 0);
        action->trigger(); // the same viewer again, not a second one
        QCOMPARE(w->findChildren<frmSerialLog *>().size(), 1);
    }
};

QTEST_MAIN(tst_frmseriallog)
#include "tst_frmseriallog.moc"
