#include "support/MessageBoxRecorder.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "ui/FontPropagation.h"
#include "ui/dialogs/frmPassword.h"
#include "ui/main/Startup.h"
#include "ui/main/UsbConverterFinder.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

// The start-up steps as the program runs them, and the shared font reaching every control.
class tst_startup : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    std::unique_ptr<MessageBoxRecorder> boxes;

    QString lockPath() const { return tmp.filePath(QStringLiteral("instance.lock")); }

    static frmMain *openMainWindow()
    {
        const QWidgetList all = QApplication::topLevelWidgets();
        for (QWidget *w : all) {
            if (auto *m = qobject_cast<frmMain *>(w); m && m->isVisible())
                return m;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void init() { boxes = std::make_unique<MessageBoxRecorder>(); }

    void cleanup()
    {
        PasswordAccepted = true; // windows still open close without asking
        // Deleting a window also deletes the top-level pop-ups it owns (combo box lists).
        QList<QPointer<QWidget>> all;
        for (QWidget *w : QApplication::topLevelWidgets())
            all.append(w);
        for (const QPointer<QWidget> &w : std::as_const(all))
            delete w.data();
        boxes.reset();
        ResetAppGlobals();
    }

    // Switches are read, the gate shown; the right password opens the main window and the gate
    // closes without the "End ?" question.
    void passwordOpensMainWindow()
    {
        Startup startup({QStringLiteral("-seizo"), QStringLiteral("--dir"), tmp.path()}, lockPath());
        QCOMPARE(startup.run(), Startup::Continue);
        QVERIFY(FactoryMode);
        QVERIFY(!DebugMode);
        QCOMPARE(QDir(StartDirectory), QDir(tmp.path()));
        QCOMPARE(AppPassword, QStringLiteral("vordu"));
        QCOMPARE(AppFont().pointSize(), 9);

        QPointer<frmPassword> gate = startup.passwordDialog();
        QVERIFY(gate && gate->isVisible());
        QVERIFY(!openMainWindow());

        auto *txtPass = gate->findChild<QLineEdit *>("txtPass");
        QTest::keyClicks(txtPass, QStringLiteral("VORDU"));
        QTest::keyClick(txtPass, Qt::Key_Return);

        QVERIFY(boxes->requests.isEmpty());
        frmMain *main = openMainWindow();
        QVERIFY(main);
        QCOMPARE(main->windowTitle(), AppTitle());
        QTRY_VERIFY(gate.isNull());
    }

    // The variables that drive the test host mean nothing to the program: the gate waits for a
    // typed password, and a question is a real box that waits for its answer.
    void testVariablesAreIgnored()
    {
        qputenv("TQ_AUTOPASSWORD", "1");
        qputenv("TQ_BENCH_EXIT_AT", "password");
        qputenv("TQ_MESSAGEBOX_ANSWER", "yes");
        const auto unset = qScopeGuard([] {
            qunsetenv("TQ_AUTOPASSWORD");
            qunsetenv("TQ_BENCH_EXIT_AT");
            qunsetenv("TQ_MESSAGEBOX_ANSWER");
        });
        Startup startup({QStringLiteral("--dir"), tmp.path()}, lockPath());
        QCOMPARE(startup.run(), Startup::Continue);
        QPointer<frmPassword> gate = startup.passwordDialog();
        QTest::qWait(200); // what start-up queues has run
        QVERIFY(gate && gate->isVisible());
        QVERIFY(gate->findChild<QLineEdit *>("txtPass")->text().isEmpty());
        QVERIFY(!PasswordAccepted);
        QVERIFY(!openMainWindow());

        boxes.reset(); // no handler: the boxes the user sees
        QString asked;
        QTimer answer; // looks for the box from inside its own event loop
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            answer.stop();
            asked = box->text();
            box->button(QMessageBox::No)->click();
        });
        answer.start();
        QVERIFY(!MessageBoxes::askYesNo(QStringLiteral("Go on?"), AppTitle()));
        QCOMPARE(asked, QStringLiteral("Go on?"));
    }

    // A second copy (same lock) says so and ends; the first copy's gate stays as it was.
    void secondCopyIsRefused()
    {
        Startup first({}, lockPath());
        QCOMPARE(first.run(), Startup::Continue);
        first.passwordDialog()->findChild<QLineEdit *>("txtPass")->setText(QStringLiteral("vor"));

        Startup second({QStringLiteral("-debug")}, lockPath());
        QCOMPARE(second.run(), Startup::ExitAlreadyRunning);
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().text, QStringLiteral("It has already started."));
        QCOMPARE(boxes->requests.first().title, AppTitle());
        QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Critical);
        QVERIFY(!second.passwordDialog());
        QVERIFY(!DebugMode); // the refused copy changed nothing

        QVERIFY(first.passwordDialog()->isVisible());
        QCOMPARE(first.passwordDialog()->findChild<QLineEdit *>("txtPass")->text(), QStringLiteral("vor"));
    }

    // The menu entry's --user-data: the start directory is the per-user data folder, made when
    // missing.
    void userDataFolderIsTheStartDirectory()
    {
        QStandardPaths::setTestModeEnabled(true);
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        QVERIFY(folder.startsWith(QDir::homePath()));
        QDir(folder).removeRecursively();

        Startup startup({QStringLiteral("--user-data")}, lockPath());
        QCOMPARE(startup.run(), Startup::Continue);
        QCOMPARE(StartDirectory, folder);
        QVERIFY(QDir(folder).exists());
        QVERIFY(boxes->requests.isEmpty());
        QStandardPaths::setTestModeEnabled(false);
    }

    void usageErrorEndsTheRun_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--port") << QStringList{"--port"};
        QTest::newRow("--dir missing folder") << QStringList{"--dir", "/no/such/folder/here"};
    }
    void usageErrorEndsTheRun()
    {
        QFETCH(QStringList, args);
        Startup startup(args, lockPath());
        QCOMPARE(startup.run(), Startup::ExitUsage);
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Critical);
        QVERIFY(!startup.passwordDialog());
    }

    // Every widget of a form, however deep, gets every attribute of AppFont; non-widget children
    // (a timer) are passed over without harm.
    void fontReachesEveryControl()
    {
        QFont &font = AppFont();
        font.setFamily(QStringLiteral("DejaVu Serif"));
        font.setPointSize(13);
        font.setItalic(true);
        font.setUnderline(true);
        font.setStrikeOut(true);
        font.setWeight(QFont::DemiBold);

        QWidget form;
        auto *frame = new QGroupBox(&form);
        new QLabel(QStringLiteral("a"), frame);
        new QPushButton(QStringLiteral("b"), frame);
        auto *edit = new QLineEdit(frame);
        edit->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 20, QFont::Bold));
        new QTimer(&form);
        PropagateAppFont(&form);

        QList<QWidget *> widgets = form.findChildren<QWidget *>();
        widgets.append(&form);
        QCOMPARE(widgets.size(), 5);
        for (const QWidget *w : std::as_const(widgets)) {
            const QFont f = w->font();
            QCOMPARE(f.family(), font.family());
            QCOMPARE(f.pointSize(), 13);
            QVERIFY(f.italic());
            QVERIFY(f.underline());
            QVERIFY(f.strikeOut());
            QCOMPARE(f.weight(), QFont::DemiBold);
        }
    }

    // None: port 0 and silence; one: its number; several: one message, port 0.
    void converterFinderMessage_data()
    {
        QTest::addColumn<int>("converters");
        QTest::addColumn<int>("commNum");
        QTest::addColumn<int>("messages");
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("one") << 1 << 1 << 0;
        QTest::newRow("two") << 2 << 0 << 1;
        QTest::newRow("three") << 3 << 0 << 1;
    }
    void converterFinderMessage()
    {
        QFETCH(int, converters);
        QList<UsbSerialFinder::Port> ports{{"ttyS0", "/dev/ttyS0", false, 0, 0}};
        for (int i = 0; i < converters; ++i)
            ports.append({QStringLiteral("ttyUSB%1").arg(i), QStringLiteral("/dev/ttyUSB%1").arg(i), true,
                          0x10C4, 0xEA60});

        const int found = FindUsbSerialPortWithMessage(ports);
        QTEST(found, "commNum");
        QTEST(int(IrCommNum), "commNum");
        QTEST(int(boxes->requests.size()), "messages");
        if (!boxes->requests.isEmpty()) {
            QCOMPARE(boxes->requests.first().text,
                     QStringLiteral("More than one USB Serial Converter is connected"));
            QCOMPARE(boxes->requests.first().title, QStringLiteral("module finder error"));
            QCOMPARE(boxes->requests.first().icon, MessageBoxes::Icon::Critical);
        }
    }

    void passwordGateUsesAppFont()
    {
        AppFont().setPointSize(15);
        frmPassword gate(nullptr);
        QCOMPARE(gate.findChild<QLineEdit *>("txtPass")->font().pointSize(), 15);
        QCOMPARE(gate.findChild<QPushButton *>("cmdOK")->font().pointSize(), 15);
    }
};

QTEST_MAIN(tst_startup)
#include "tst_startup.moc"
