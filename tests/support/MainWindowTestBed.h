#pragma once

#include "SimInstrument.h"
#include "app/AppGlobals.h"
#include "app/TimeSource.h"
#include "config/DefaultSettings.h"
#include "link/uclKdif.h"
#include "support/MessageBoxRecorder.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <functional>
#include <memory>

// What the main-window tests stand on: a fresh start directory for every test, message boxes
// answered by a recorder, the program's globals reset, and main windows in demo mode against the
// in-process simulated instrument. A test class derives from it after QObject and calls setUp and
// tearDown from its own init and cleanup.
class MainWindowTestBed
{
protected:
    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<MessageBoxRecorder> boxes;
    QPointer<frmMain> w;

    // Controls of the open window by object name.
    template <typename T> T *control(const char *name) const
    {
        return w->findChild<T *>(QLatin1String(name));
    }
    QLineEdit *txtONOFF() const { return control<QLineEdit>("txtONOFF"); }
    QPushButton *cmdON() const { return control<QPushButton>("cmdON"); }
    QPushButton *cmdOFF() const { return control<QPushButton>("cmdOFF"); }
    // The message log's text.
    QString log() const { return control<QTextEdit>("rtbLog")->toPlainText(); }

    // Once per test program: no native dialogs; time-outs and clock ticks at a twentieth.
    static void setUpProgram()
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        TimeSource::setScale(0.05);
    }

    void setUp()
    {
        tmp = std::make_unique<QTemporaryDir>();
        boxes = std::make_unique<MessageBoxRecorder>();
        ResetAppGlobals();
        ResetAppConfig();
        StartDirectory = tmp->path();
    }

    // Every window still open is deleted (the password gate counts as passed, so none asks),
    // then the recorder and the globals go.
    void tearDown()
    {
        PasswordAccepted = true;
        QList<QPointer<QWidget>> all;
        for (QWidget *top : QApplication::topLevelWidgets())
            all.append(top);
        for (const QPointer<QWidget> &top : std::as_const(all))
            delete top.data();
        boxes.reset();
        ResetAppGlobals();
        ResetAppConfig();
    }

    // A shown main window in demo mode; `prepare` arms the simulator before its first probe.
    void openMain(const std::function<void(SimInstrument &)> &prepare = {})
    {
        AppStartOptions.simulate = true;
        w = new frmMain;
        if (prepare)
            prepare(*w->simulator());
        w->show();
    }

    // openMain, then wait until the instrument is connected, its alarm state "ON" is shown and the
    // alarm and read commands take input.
    bool openConnected()
    {
        openMain();
        return QTest::qWaitFor(
            [this] {
                return w->link()->Connected() && txtONOFF()->text() == u"ON" && cmdON()->isEnabled() &&
                       w->cmdDown(1)->isEnabled();
            },
            10000);
    }
};
