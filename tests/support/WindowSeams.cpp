// Linked only into TQ5000AlarmOnOff-testhost (with ProcessSeams.cpp): the window program's own
// main() driven through its code seams (MessageBoxes::setHandler, Startup::setHooks) from the
// environment, for the end-to-end tests, the benchmarks and scripts/screenshot.sh. The released
// program reads none of these variables.
//
//   TQ_MESSAGEBOX_ANSWER=V   no box is shown: each is written as one line to stderr
//                              [message box] critical "<title>" "<text>"
//                            and answered at once; "no" answers No to a Yes/No box, any other value
//                            the first button (OK or Yes)
//   TQ_AUTOPASSWORD=1        the password gate is answered with the password once the loop runs
//   TQ_BENCH_EXIT_AT=password  prints "TQ_BENCH password-shown" once the gate is on screen and the
//                            loop runs, and ends with status 0
//   TQ_BENCH_EXIT_AT=onoff   prints "TQ_BENCH onoff-shown ms=<time since the password was accepted>"
//                            when the instrument's alarm state is first shown, and ends
//   TQ_BENCH_EXIT_AT=read    reads the instrument then and prints
//                            "TQ_BENCH read-done ok=<0|1> VmHWM=<kB>", and ends
//   TQ_SCREENSHOT=PATH       reads the instrument then, enlarges the window to show every panel,
//                            saves it as a PNG (the clocks shown pinned to one time) and ends
//   TQ_SCREENSHOT_SIZE=WxH   the window's size for TQ_SCREENSHOT ("full": the whole screen)
//   TQ_SCREENSHOT_WINDOW=batch  with TQ_SCREENSHOT: the batch window instead, in the middle of a
//                            batch on a simulated bench (demo mode only): saved while the fourth
//                            instrument's steps run, and the program ends
//   TQ_SCREENSHOT_WINDOW=update  with TQ_SCREENSHOT: the whole screen while Update writes its
//                            third settings group on a slow line, its progress window over the
//                            full window (demo mode only; Update's question answered Yes)
//   TQ_SNAPSHOT=PATH         saves the window as it stands after TQ_SNAPSHOT_MS milliseconds
//                            (default 3000; the small window while it waits, say) and ends
#include "SimBench.h"
#include "SimInstrument.h"
#include "app/AppGlobals.h"
#include "batch/BatchSession.h"
#include "ui/MessageBoxes.h"
#include "ui/dialogs/frmBatch.h"
#include "ui/dialogs/frmPassword.h"
#include "ui/main/Startup.h"
#include "ui/main/frmMain.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

MessageBoxes::Answer answerOnStderr(const MessageBoxes::Request &request, const QString &value)
{
    const QByteArray line = QStringLiteral("[message box] %1 \"%2\" \"%3\"\n")
                                .arg(MessageBoxes::iconName(request.icon), request.title, request.text)
                                .toLocal8Bit();
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
    if (request.buttons == MessageBoxes::Buttons::Ok)
        return MessageBoxes::Answer::Ok;
    return value.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0 ? MessageBoxes::Answer::No
                                                                        : MessageBoxes::Answer::Yes;
}

// Peak resident set of this process in kB, from /proc; 0 where there is none.
long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// The clocks the window shows (the PC's and the instrument's) as one fixed time, so that a picture
// of the same window comes out the same pixel for pixel whenever it is taken.
void pinShownClocks(QWidget *window)
{
    // lblOption(5): the PC's clock, lblOption(6): the instrument's.
    for (const char *name : {"lblOption(5)", "lblOption(6)"}) {
        if (auto *label = window->findChild<QLabel *>(QString::fromLatin1(name)))
            label->setText(QStringLiteral("1 Jan 2027 09:00:00"));
    }
    // Lay the labels out for the pinned text, as they would be for any text they showed before.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void saveAndExit(QWidget *window, const QString &path)
{
    const bool saved = window->grab().save(path, "PNG");
    std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "could not save", qPrintable(path));
    std::fflush(saved ? stdout : stderr);
    QCoreApplication::exit(saved ? 0 : 1);
}

// From the accepted password (or, typed by hand, from the main window's making) to "ON"/"OFF".
QElapsedTimer &sincePassword()
{
    static QElapsedTimer clock;
    return clock;
}

void onGateShown(frmPassword &gate)
{
    if (qEnvironmentVariable("TQ_AUTOPASSWORD") == QLatin1String("1")) {
        QPointer<frmPassword> shown = &gate;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shown] {
                if (!shown)
                    return;
                shown->findChild<QLineEdit *>(QStringLiteral("txtPass"))->setText(AppPassword);
                sincePassword().start();
                shown->findChild<QPushButton *>(QStringLiteral("cmdOK"))->click();
            },
            Qt::QueuedConnection);
    }
    if (qEnvironmentVariable("TQ_BENCH_EXIT_AT") == QLatin1String("password")) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                std::fputs("TQ_BENCH password-shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::exit(0);
            },
            Qt::QueuedConnection);
    }
}

// The whole screen once Update's third settings group went out at 9600 baud: the full window with
// the progress window in front.
void screenshotUpdate(frmMain *window, const QString &path)
{
    SimInstrument *sim = window->simulator();
    if (!sim) {
        std::fputs("TQ_SCREENSHOT_WINDOW=update needs --demo\n", stderr);
        QCoreApplication::exit(1);
        return;
    }
    MessageBoxes::setHandler([](const MessageBoxes::Request &r) {
        return r.buttons == MessageBoxes::Buttons::Ok ? MessageBoxes::Answer::Ok : MessageBoxes::Answer::Yes;
    });
    window->ReadInstrument();
    window->showServicePanels(true);
    window->resize(window->fullLayoutSize());
    pinShownClocks(window);
    sim->setBaudRate(9600);
    auto writes = std::make_shared<int>(0);
    QObject::connect(sim, &SimInstrument::commandReceived, window,
                     [window, path, writes](const QByteArray &text) {
                         if (!text.contains(",W,") || ++*writes != 3)
                             return;
                         QTimer::singleShot(100, window, [window, path] {
                             const bool saved = window->screen()->grabWindow(0).save(path, "PNG");
                             std::fprintf(saved ? stdout : stderr, "%s %s\n",
                                          saved ? "saved" : "could not save", qPrintable(path));
                             std::fflush(saved ? stdout : stderr);
                             QCoreApplication::exit(saved ? 0 : 1);
                         });
                     });
    QTimer::singleShot(300, window, [window] { window->cmdOption(0)->click(); });
}

// Once the alarm state is first shown: the benchmark's figure, or the screenshot.
void onAlarmStateShown(frmMain *window, const QString &benchExit, const QString &screenshot)
{
    if (benchExit == QLatin1String("onoff")) {
        std::printf("TQ_BENCH onoff-shown ms=%.1f\n", sincePassword().nsecsElapsed() / 1e6);
        std::fflush(stdout);
        QCoreApplication::exit(0);
        return;
    }
    if (benchExit == QLatin1String("read")) {
        const bool ok = window->ReadInstrument();
        std::printf("TQ_BENCH read-done ok=%d VmHWM=%ld\n", ok ? 1 : 0, peakResidentKb());
        std::fflush(stdout);
        QCoreApplication::exit(ok ? 0 : 1);
        return;
    }
    if (qEnvironmentVariable("TQ_SCREENSHOT_WINDOW") == QLatin1String("update")) {
        screenshotUpdate(window, screenshot);
        return;
    }
    // Every panel with the settings read, at the size asked for ("800x600", "full": the screen's
    // available room) or at the size the panels need.
    window->ReadInstrument();
    window->showServicePanels(true);
    const QString size = qEnvironmentVariable("TQ_SCREENSHOT_SIZE");
    const QStringList wh = size.split(u'x');
    if (size == QLatin1String("full") && window->screen())
        window->setGeometry(window->screen()->availableGeometry());
    else if (wh.size() == 2)
        window->resize(wh.at(0).toInt(), wh.at(1).toInt());
    else
        window->resize(window->fullLayoutSize());
    QTimer::singleShot(300, window, [window, screenshot] {
        pinShownClocks(window);
        saveAndExit(window, screenshot);
    });
}

// A batch on a bench of five instruments (the second refusing the switch), the alarm function
// switched off and the clock set; the batch window is saved once three instruments are through and
// the fourth one's steps run.
void screenshotBatch(frmMain *window, const QString &path)
{
    if (!window->simulator()) {
        std::fputs("TQ_SCREENSHOT_WINDOW=batch needs --demo\n", stderr);
        QCoreApplication::exit(1);
        return;
    }
    auto *bench = new SimBench(window->simulator(), window);
    QList<SimBench::Entry> entries = SimBench::numbered(5);
    bench->setEntries(entries);
    bench->setRefusing({entries.at(1).serial});
    bench->setPresentMs(5000);
    bench->setGapMs(800);
    bench->start();
    window->openBatch();
    frmBatch *batch = window->batchWindow();
    batch->resize(900, 640);
    batch->alarmOff()->setChecked(true);
    batch->clockStep()->setChecked(true);
    if (!batch->start()) {
        QCoreApplication::exit(1);
        return;
    }
    QObject::connect(batch->session(), &BatchSession::stepStarted, batch, [batch, path] {
        if (batch->session()->results().size() == 3)
            QTimer::singleShot(150, batch, [batch, path] { saveAndExit(batch, path); });
    });
}

void onMainWindowOpened(frmMain &w)
{
    frmMain *window = &w;
    if (!sincePassword().isValid())
        sincePassword().start();
    // A hook that ends the loop leaves the window open: deleted then (the line is closed, and a
    // leak checker sees nothing left), as it is when the user closes it.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                     QCoreApplication::instance(),
                     [open = QPointer<frmMain>(window)] { delete open.data(); });

    const QString snapshot = qEnvironmentVariable("TQ_SNAPSHOT");
    if (!snapshot.isEmpty()) {
        const int ms = qEnvironmentVariableIntValue("TQ_SNAPSHOT_MS");
        QTimer::singleShot(ms > 0 ? ms : 3000, window, [window, snapshot] { saveAndExit(window, snapshot); });
    }
    const QString screenshot = qEnvironmentVariable("TQ_SCREENSHOT");
    if (!screenshot.isEmpty() && qEnvironmentVariable("TQ_SCREENSHOT_WINDOW") == QLatin1String("batch")) {
        QTimer::singleShot(0, window, [window, screenshot] { screenshotBatch(window, screenshot); });
        return;
    }
    const QString benchExit = qEnvironmentVariable("TQ_BENCH_EXIT_AT");
    if (screenshot.isEmpty() && benchExit != QLatin1String("onoff") && benchExit != QLatin1String("read"))
        return;

    auto *state = window->findChild<QLineEdit *>(QStringLiteral("txtONOFF"));
    auto fired = std::make_shared<bool>(false);
    QObject::connect(state, &QLineEdit::textChanged, window,
                     [window, screenshot, benchExit, fired](const QString &text) {
                         if (*fired || text.isEmpty())
                             return;
                         *fired = true;
                         // Let the exchange that showed the state finish before going on.
                         QTimer::singleShot(0, window, [window, screenshot, benchExit] {
                             onAlarmStateShown(window, benchExit, screenshot);
                         });
                     });
}

// Runs before main().
struct WindowSeams
{
    WindowSeams()
    {
        // The program's own name (not the file's), so its per-user folders are the program's.
        QCoreApplication::setApplicationName(QStringLiteral("TQ5000AlarmOnOff"));
        const QString answer = qEnvironmentVariable("TQ_MESSAGEBOX_ANSWER");
        if (!answer.isEmpty())
            MessageBoxes::setHandler(
                [answer](const MessageBoxes::Request &request) { return answerOnStderr(request, answer); });
        Startup::setHooks({onGateShown, onMainWindowOpened});
    }
};

[[maybe_unused]] const WindowSeams installed;

} // namespace
