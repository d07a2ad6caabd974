/*
 * Drives the password dialog through Qt Test, with a fresh dialog for each test whose main-window
 * factory only counts its calls, and a recorder that captures every message box instead of showing
 * it. The tests cover the captions, centring and masked input; the comparison rules as a data
 * table; unlimited retries; selection of a refused entry; and the "End ?" query for the close
 * button, Cancel and Escape. Globals are reset before each test so a password set by one data row
 * never reaches the next.
 */
#include "support/MessageBoxRecorder.h"

#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "ui/dialogs/frmPassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

// The password gate: captions, the comparison, the refusal message and the close query.
class tst_frmpassword : public QObject
{
    Q_OBJECT

    std::unique_ptr<MessageBoxRecorder> boxes;
    // QPointer turns null once the dialog deletes itself on close, which is how the tests see it
    // went away; cleanup's delete of a null pointer then does nothing.
    QPointer<frmPassword> dlg;
    // Counts calls of the factory given to the dialog: 1 means the password opened the main
    // window, 0 means it did not.
    int mainWindowsOpened = 0;

    QLineEdit *txtPass() const { return dlg->findChild<QLineEdit *>("txtPass"); }
    QPushButton *button(const char *name) const { return dlg->findChild<QPushButton *>(name); }

    // Clears first because a refused entry stays in the field, so without this a second try would
    // append to the first.
    void enter(const QString &typed)
    {
        txtPass()->clear();
        QTest::keyClicks(txtPass(), typed);
        QTest::mouseClick(button("cmdOK"), Qt::LeftButton);
    }

private Q_SLOTS:
    // Set before any dialog exists, so Qt builds its own dialog widgets rather than the
    // platform's.
    void initTestCase() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

    void init()
    {
        ResetAppGlobals();
        boxes = std::make_unique<MessageBoxRecorder>();
        mainWindowsOpened = 0;
        // The factory returns nullptr, so no real main window is built; only the count shows the
        // dialog asked for one.
        dlg = new frmPassword([this]() -> QWidget * {
            ++mainWindowsOpened;
            return nullptr;
        });
        // An accepted or confirmed close then destroys the dialog, and the dlg.isNull() checks
        // wait for exactly that.
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->show();
        QVERIFY(QTest::qWaitForWindowExposed(dlg));
    }

    void cleanup()
    {
        PasswordAccepted = true; // let a dialog still open go without asking
        delete dlg;
        boxes.reset();
    }

    void captionsAndMask()
    {
        QCOMPARE(dlg->windowTitle(), AppTitle());
        QCOMPARE(button("cmdOK")->text(), QStringLiteral("OK"));
        QCOMPARE(button("cmdCancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(dlg->findChild<QLabel *>("lblPass")->text(), QStringLiteral("Please input password."));
        QCOMPARE(txtPass()->text(), QString());
        QCOMPARE(txtPass()->echoMode(), QLineEdit::Password);

        const QRect screen = dlg->screen()->geometry();
        // Allows one pixel either way for integer halving, e.g. a 1920 wide screen and a 301 wide
        // dialog give (1920 - 301) / 2 = 809.
        QVERIFY(qAbs(dlg->x() - (screen.width() - dlg->width()) / 2) <= 1);
        QVERIFY(qAbs(dlg->y() - (screen.height() - dlg->height()) / 2) <= 1);
    }

    void compare_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        // The rows show letter case is ignored but spaces and length are not, and that the current
        // AppPassword is compared, not the default.
        QTest::newRow("vordu") << "vordu"
                               << "vordu" << true;
        QTest::newRow("VORDU") << "vordu"
                               << "VORDU" << true;
        QTest::newRow("VoRdU") << "vordu"
                               << "VoRdU" << true;
        QTest::newRow("' vordu'") << "vordu"
                                  << " vordu" << false;
        QTest::newRow("'vordu '") << "vordu"
                                  << "vordu " << false;
        QTest::newRow("vord") << "vordu"
                              << "vord" << false;
        QTest::newRow("vordux") << "vordu"
                                << "vordux" << false;
        QTest::newRow("empty") << "vordu"
                               << "" << false;
        QTest::newRow("replaced password Ab-12") << "Ab-12"
                                                 << "aB-12" << true;
        QTest::newRow("replaced password, old one") << "Ab-12"
                                                    << "vordu" << false;
    }
    void compare()
    {
        QFETCH(QString, password);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        AppPassword = password;
        // Made before typing, so it counts only the signal raised by this entry.
        QSignalSpy acceptedSpy(dlg.data(), &frmPassword::passwordAccepted);

        enter(typed);

        QCOMPARE(PasswordAccepted, accepted);
        QCOMPARE(mainWindowsOpened, accepted ? 1 : 0);
        QCOMPARE(acceptedSpy.count(), accepted ? 1 : 0);
        if (accepted) {
            // Closed without the "End ?" question.
            QVERIFY(boxes->requests.isEmpty());
            // QTRY lets the event loop run the deletion that closing defers.
            QTRY_VERIFY(dlg.isNull());
        } else {
            QCOMPARE(boxes->requests.size(), 1);
            const MessageBoxes::Request &r = boxes->requests.first();
            QCOMPARE(r.text, QStringLiteral("Incorrect Password Entered"));
            QCOMPARE(r.title, QStringLiteral("Password"));
            QCOMPARE(r.icon, MessageBoxes::Icon::Critical);
            QCOMPARE(r.buttons, MessageBoxes::Buttons::Ok);
            QVERIFY(dlg->isVisible());
            // A refused entry is left in the field, not cleared.
            QCOMPARE(txtPass()->text(), typed);
        }
    }

    // No lock-out: any number of wrong tries, then the right one still opens the main window.
    void retriesAreUnlimited()
    {
        // Each refusal raises exactly one box and never locks the field, so five tries give five
        // boxes.
        for (int i = 0; i < 5; ++i)
            enter(QStringLiteral("wrong%1").arg(i));
        QCOMPARE(boxes->requests.size(), 5);
        QCOMPARE(txtPass()->text(), QStringLiteral("wrong4"));

        txtPass()->clear();
        QTest::keyClicks(txtPass(), QStringLiteral("Vordu"));
        // Return works as OK here, and "Vordu" passes because case is ignored.
        QTest::keyClick(txtPass(), Qt::Key_Return);
        QCOMPARE(mainWindowsOpened, 1);
        QCOMPARE(boxes->requests.size(), 5);
        QTRY_VERIFY(dlg.isNull());
    }

    // After a wrong password the typed text is selected, so typing again replaces it.
    void wrongPasswordIsSelected()
    {
        enter(QStringLiteral("vordux"));
        // The whole refused text is selected, so the keyClicks below replace it: the field holds
        // "vordu", not "vorduxvordu".
        QCOMPARE(txtPass()->selectedText(), QStringLiteral("vordux"));
        QTest::keyClicks(txtPass(), QStringLiteral("vordu"));
        QTest::keyClick(txtPass(), Qt::Key_Return);
        QCOMPARE(mainWindowsOpened, 1);
    }

    void closeQuery_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::newRow("close button, No") << "close" << false;
        QTest::newRow("close button, Yes") << "close" << true;
        QTest::newRow("cmdCancel, No") << "cancel" << false;
        QTest::newRow("cmdCancel, Yes") << "cancel" << true;
        QTest::newRow("Escape, No") << "escape" << false;
        QTest::newRow("Escape, Yes") << "escape" << true;
    }
    void closeQuery()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        boxes->yesNoAnswer = yes ? MessageBoxes::Answer::Yes : MessageBoxes::Answer::No;
        // Typed text lets the No rows show that declining keeps the field's content.
        QTest::keyClicks(txtPass(), QStringLiteral("abc"));

        if (how == QLatin1String("close"))
            dlg->close();
        else if (how == QLatin1String("cancel"))
            QTest::mouseClick(button("cmdCancel"), Qt::LeftButton);
        else
            QTest::keyClick(txtPass(), Qt::Key_Escape);

        QCOMPARE(boxes->requests.size(), 1);
        const MessageBoxes::Request &r = boxes->requests.first();
        QCOMPARE(r.text, QStringLiteral("End ?"));
        // Compared exactly, including the trailing space in the title.
        QCOMPARE(r.title, QStringLiteral("TQ-5000 "));
        QCOMPARE(r.icon, MessageBoxes::Icon::Question);
        QCOMPARE(r.buttons, MessageBoxes::Buttons::YesNo);
        // No way of closing opens the main window, whatever the answer.
        QCOMPARE(mainWindowsOpened, 0);
        if (yes) {
            QTRY_VERIFY(dlg.isNull());
        } else {
            QVERIFY(dlg->isVisible());
            QCOMPARE(txtPass()->text(), QStringLiteral("abc"));
        }
    }
};

QTEST_MAIN(tst_frmpassword)
#include "tst_frmpassword.moc"
