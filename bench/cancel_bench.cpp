// Time from a click on Cancel to a main window that takes input again, for each long command of the
// main window, against the built-in simulated instrument that stays busy (or silent: DateTime, Write
// Check Data, and FRAM DUMP waiting for its first frame; at 9600 baud for Download, Update and
// Update2), offscreen, in real time. Cancel is pressed a moment after the command's busy wait
// began, so it lands inside a poll pause, an answer's time-out, a dump block or a run of settings
// writes (which stop between two groups).
//
//   cancel_bench [RUNS]      RUNS defaults to 5
#include "SimDevice.h"
#include "SimInstrument.h"
#include "app/AppGlobals.h"
#include "link/uclKdif.h"
#include "ui/MessageBoxes.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmUpload.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

struct Command
{
    const char *name;
    const char *trigger; // Cancel follows this command's arrival at the instrument
    const char *silent;  // never answered ("": none)
    int baud;            // 0: unpaced
};

const Command Commands[] = {
    {"Clear Log Data", "XC,C", "", 0},   {"Clear Power Log", "XY,C", "", 0},
    {"Default Set", "UX,C", "", 0},      {"Compare Data", "XC,C", "", 0},
    {"DateTime", "HC,W", "HC,W", 0},     {"Write Check Data", "XH,E", "XH,E", 0},
    {"Download", "EP,R,0002", "", 9600}, {"Instruments", "A1,R", "A1,R", 0},
    {"Update", "BS,W", "", 9600},        {"Update2", "XS,W,0002", "", 9600},
    {"FRAM DUMP", "EF,R", "EF,R", 0},
};

QPushButton *button(frmMain &w, const QString &name)
{
    for (QPushButton *b : w.findChildren<QPushButton *>()) {
        if (b->text().remove(u'&') == name)
            return b;
    }
    return nullptr;
}

frmUpload *progressWindow()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (auto *u = qobject_cast<frmUpload *>(top); u && u->isVisible())
            return u;
    }
    return nullptr;
}

// One run: milliseconds from the Cancel click to the enabled window, or -1.
double cancelOnce(frmMain &w, const Command &c)
{
    SimInstrument &sim = *w.simulator();
    if (w.instrument().CommFlags() == 0)
        w.cmdDown(1)->click(); // a cancelled read leaves nothing to write
    sim.clearFaults();
    sim.device().setBusyPolls(1000000);
    sim.setBaudRate(c.baud);
    if (*c.silent)
        sim.injectFault(SimFault::Silence, c.silent, -1);
    QElapsedTimer clock;
    bool armed = false;
    const QMetaObject::Connection watch =
        QObject::connect(&sim, &SimInstrument::commandReceived, &w, [&](const QByteArray &text) {
            if (armed || !text.startsWith(c.trigger))
                return;
            armed = true;
            // Half a second later: inside the pause, the time-out or the block.
            QTimer::singleShot(500, &w, [&clock] {
                if (frmUpload *u = progressWindow()) {
                    clock.start();
                    u->cmdUpload()->click();
                }
            });
        });
    QPushButton *b = button(w, QString::fromLatin1(c.name));
    b->click(); // returns when the command is over and the window enabled again
    const double ms = clock.isValid() && b->isEnabled() ? clock.nsecsElapsed() / 1e6 : -1;
    QObject::disconnect(watch);
    sim.clearFaults();
    sim.setBaudRate(0);
    sim.device().setBusyPolls(2);
    return ms;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    bool ok = true;
    const int runs = args.size() > 1 ? args.at(1).toInt(&ok) : 5;
    if (!ok || runs < 1) {
        std::fprintf(stderr, "usage: cancel_bench [RUNS]\n");
        return 2;
    }
    QTemporaryDir tmp;
    StartDirectory = tmp.path();
    DebugMode = true; // every command shows
    AppStartOptions.simulate = true;
    MessageBoxes::setHandler([](const MessageBoxes::Request &r) {
        return r.buttons == MessageBoxes::Buttons::Ok ? MessageBoxes::Answer::Ok : MessageBoxes::Answer::Yes;
    });
    frmMain w;
    w.show();
    if (!QTest::qWaitFor([&w] { return w.link()->Connected() && w.cmdDown(1)->isEnabled(); }, 20000)) {
        std::fprintf(stderr, "the simulated instrument did not connect\n");
        return 1;
    }
    w.cmdDown(1)->click();
    QFile reference(StartDirectoryFile(QStringLiteral("TQ5500_5600_5700_Check.DAT")));
    if (!reference.open(QIODevice::WriteOnly) || reference.write(w.simulator()->device().flashImage()) < 0)
        return 1;
    reference.close();

    std::printf("%d runs each, offscreen, built-in simulated instrument, real time\n", runs);
    for (const Command &c : Commands) {
        QList<double> ms;
        for (int i = 0; i < runs; ++i) {
            const double one = cancelOnce(w, c);
            if (one < 0) {
                std::fprintf(stderr, "%s: Cancel did not end the command\n", c.name);
                return 1;
            }
            ms.append(one);
        }
        std::sort(ms.begin(), ms.end());
        std::printf("%-18s Cancel to enabled window: median %7.1f ms (min %.1f, max %.1f)\n", c.name,
                    ms.at(ms.size() / 2), ms.first(), ms.last());
    }
    MessageBoxes::setHandler({});
    return 0;
}
