/*
 * Exercises the frmUpload progress dialog through its public accessors: a test sets the global
 * CommandState, builds the dialog and checks the title, label text, Cancel button, size and screen
 * position that result. The cancel tests drive the button, the close box and Esc. They watch the
 * cancelRequested and addLog signals, and a MessageBoxRecorder captures the yes/no question
 * instead of showing it. The remaining tests cover height changing with the button's visibility,
 * the animation movie and the interval timer stopping on close. Each test starts and ends with
 * ResetAppGlobals, so CommandState set by one test never reaches the next.
 */
#include "app/AppGlobals.h"
#include "support/MessageBoxRecorder.h"
#include "ui/main/frmUpload.h"

#include <QLabel>
#include <QMovie>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <cmath>

// The progress dialog: texts by CommandState, its size rule and centring, the cancel button and
// the animation.
class tst_frmupload : public QObject
{
    Q_OBJECT

    static int expectedHeight(const frmUpload &dlg, double labels)
    {
        // Height is 64 pixels plus a multiple of the label's own height, rounded; e.g. a 20-pixel
        // label gives 64 + 40 = 104 for 2.0 and 64 + 52 = 116 for 2.6.
        return 64 + int(std::lround(labels * dlg.lblUpload()->height()));
    }

private Q_SLOTS:
    // CommandState is a global the dialog reads when built, so it is cleared before and after
    // every test.
    void init() { ResetAppGlobals(); }
    void cleanup() { ResetAppGlobals(); }

    // One row per command state: the text expected in both title and label, and whether Cancel is
    // shown.
    void textsFollowCommandState_data()
    {
        QTest::addColumn<RunningCommand>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cancelShown");
        // Idle shows the same text as Download.
        QTest::newRow("0 download") << RunningCommand::Idle << "Now Downloading" << false;
        // Transfer is the only state in these rows whose dialog shows the Cancel button.
        QTest::newRow("1 upload with cancel") << RunningCommand::Transfer << "Now Uploading" << true;
        QTest::newRow("2 upload") << RunningCommand::Upload << "Now Uploading" << false;
        QTest::newRow("3 zero") << RunningCommand::ZeroUpload << "Adjusting Zero" << false;
        QTest::newRow("4 span") << RunningCommand::SpanUpload << "Adjusting Span Settings." << false;
        QTest::newRow("5 download") << RunningCommand::Download << "Now Downloading" << false;
        QTest::newRow("6 writing") << RunningCommand::MemoryCheck << "Now Writing" << false;
    }

    void textsFollowCommandState()
    {
        QFETCH(RunningCommand, state);
        QFETCH(QString, text);
        QFETCH(bool, cancelShown);
        // Set before the dialog is constructed, since the texts checked below are those it picks
        // for this state.
        CommandState = state;
        frmUpload dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), text);
        QCOMPARE(dlg.lblUpload()->text(), text);
        // The button exists in every state; only its visibility depends on the state, while its
        // caption is always "Cancel".
        QCOMPARE(dlg.cmdUpload()->isVisible(), cancelShown);
        QCOMPARE(dlg.cmdUpload()->text(), QStringLiteral("Cancel"));
        QVERIFY(!dlg.Canceled());

        // Width grows with horizontal DPI: at 96 dpi 240 × 96 / 1440 = 16, so the dialog is 288 +
        // 16 = 304 pixels wide.
        const int widthPx = 288 + int(std::lround(240.0 * dlg.logicalDpiX() / 1440.0));
        // With the button shown the height allows 2.6 label heights instead of 2.0.
        QCOMPARE(dlg.size(), QSize(widthPx, expectedHeight(dlg, cancelShown ? 2.6 : 2.0)));
        const QRect label = dlg.lblUpload()->geometry();
        // Layout order from top to bottom is animation, label, then the button, all inside the
        // window.
        QVERIFY(label.top() > dlg.amnUpload()->geometry().bottom());
        QVERIFY(label.bottom() < dlg.height());
        if (cancelShown) {
            const QRect button = dlg.cmdUpload()->geometry();
            QVERIFY(button.top() > label.bottom());
            QVERIFY(button.height() > 0);
            QVERIFY(button.bottom() < dlg.height());
        }

        // Centred on the screen.
        const QRect screen = dlg.screen()->geometry();
        // A tolerance of one pixel allows for halving an odd difference between screen and window
        // size.
        QVERIFY(qAbs(dlg.x() - (screen.width() - dlg.width()) / 2) <= 1);
        QVERIFY(qAbs(dlg.y() - (screen.height() - dlg.height()) / 2) <= 1);
    }

    void cancelAsksOnceAndLogs()
    {
        CommandState = RunningCommand::Transfer;
        frmUpload dlg;
        QStringList seen;
        // Both signals are recorded in one list so the order of the cancel request and the log
        // line can be checked.
        connect(&dlg, &frmUpload::cancelRequested, &dlg, [&] { seen << QStringLiteral("cancel"); });
        connect(&dlg, &frmUpload::addLog, &dlg, [&](const QString &line) { seen << line; });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        QTest::mouseClick(dlg.cmdUpload(), Qt::LeftButton);
        // The cancel request is emitted before the "= User Cancel =" log line.
        QCOMPARE(seen, QStringList({"cancel", "= User Cancel ="}));
        QCOMPARE(dlg.lblUpload()->text(), QStringLiteral("Now Cancel Processing"));
        QVERIFY(dlg.Canceled());
        QVERIFY(!dlg.cmdUpload()->isEnabled());

        // The button is now disabled, so a second click adds nothing and the list stays at two
        // entries.
        QTest::mouseClick(dlg.cmdUpload(), Qt::LeftButton);
        QCOMPARE(seen.size(), 2);
    }

    // While Cancel is offered the close box and Esc ask first and never close the window; "No"
    // lets the command run on. The progress text keeps "Now Cancel Processing" once cancelled.
    void closeOffersCancel_data()
    {
        // True sends Esc, false calls close() as the close box would.
        QTest::addColumn<bool>("escape");
        QTest::newRow("close box") << false;
        QTest::newRow("Esc") << true;
    }
    void closeOffersCancel()
    {
        QFETCH(bool, escape);
        MessageBoxRecorder boxes;
        frmUpload dlg;
        // The question is built from the window title, "Cancel " + title + "?".
        dlg.setWindowTitle(QStringLiteral("Clear Log Data"));
        dlg.setCancellable(true);
        int cancels = 0;
        connect(&dlg, &frmUpload::cancelRequested, &dlg, [&cancels] { ++cancels; });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // void(...) gives both ternary branches type void so either action can be chosen per row.
        const auto stop = [&] { escape ? QTest::keyClick(&dlg, Qt::Key_Escape) : void(dlg.close()); };

        // Left at the recorder's default answer, the question is asked but nothing is cancelled
        // and the window stays.
        stop();
        QCOMPARE(boxes.requests.size(), 1);
        QCOMPARE(boxes.requests.first().text, QStringLiteral("Cancel Clear Log Data?"));
        QCOMPARE(cancels, 0);
        QVERIFY(dlg.isVisible());

        // A Yes answer emits cancelRequested, yet the window still stays open.
        boxes.yesNoAnswer = MessageBoxes::Answer::Yes;
        stop();
        QCOMPARE(cancels, 1);
        QVERIFY(dlg.isVisible());
        // Once cancelled, a later activity update does not replace the cancel text.
        dlg.showActivity(QStringLiteral("Clearing the data log"), QStringLiteral("5 s of at most 120 s"));
        QCOMPARE(dlg.lblUpload()->text(), QStringLiteral("Now Cancel Processing"));
        stop();
        QCOMPARE(boxes.requests.size(), 2); // asked no more once cancelled
    }

    void showingTheButtonLaterGrowsTheWindow()
    {
        frmUpload dlg;
        dlg.show();
        QCOMPARE(dlg.height(), expectedHeight(dlg, 2.0));
        // Showing or hiding the button resizes the window at once, between 2.0 and 2.6 label
        // heights.
        dlg.cmdUpload()->show();
        QCOMPARE(dlg.height(), expectedHeight(dlg, 2.6));
        QVERIFY(dlg.cmdUpload()->geometry().bottom() < dlg.height());
        dlg.cmdUpload()->hide();
        QCOMPARE(dlg.height(), expectedHeight(dlg, 2.0));
    }

    void animationPlaysAndAMissingFileShowsNone()
    {
        frmUpload dlg;
        QVERIFY(dlg.amnUpload()->movie());
        QCOMPARE(dlg.amnUpload()->movie()->state(), QMovie::Running);
        QVERIFY(dlg.amnUpload()->movie()->frameCount() > 1);

        // A failed open returns false and leaves no movie, and the dialog can still be shown
        // without one.
        QVERIFY(!dlg.openAnimation(QStringLiteral("/nonexistent/Filemove.avi")));
        QVERIFY(!dlg.amnUpload()->movie());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    }

    void closeStopsTheTimer()
    {
        frmUpload dlg;
        dlg.show();
        // The interval timer runs while the dialog is shown and close() stops it.
        QVERIFY(dlg.tmrInter()->isActive());
        QVERIFY(dlg.close());
        QVERIFY(!dlg.tmrInter()->isActive());
        QVERIFY(!dlg.isVisible());
    }
};

QTEST_MAIN(tst_frmupload)
#include "tst_frmupload.moc"
