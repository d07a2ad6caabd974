// Opening time and memory of the full settings dialog.
//   fsdialog_bench [RUNS]              offscreen: RUNS times (default 50) construct the dialog on a
//                                      full settings model, show it and let its first activation
//                                      build the three grids; prints median, min and max, and the
//                                      peak resident memory (VmHWM) with a dialog open.
//   fsdialog_bench --screenshot DIR    saves the three tabs as DIR/fsdialog-{station,parameter,
//                                      compensation}.png (runs on the display it is given, for
//                                      example under xvfb-run; offscreen without one).

#include "app/Messages.h"
#include "model/CopySettings.h"
#include "model/clsInstrument.h"
#include "ui/dialogs/frmFsDialog.h"
#include "ui/grid/TqGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Every value the dialog shows is present: 128 names of 16 characters, every compensation group.
clsInstrument fullModel()
{
    clsInstrument m;
    m.setDummySerial(QStringLiteral("SN-00012345"));
    m.setSpecNo(QStringLiteral("STD-01"));
    for (int i = 0; i < clsInstrument::Stations; ++i)
        m.setStationList(
            i, QStringLiteral("  STATION-%1").arg(i + 1, 3, 10, QLatin1Char('0')).leftJustified(16));
    for (const char *code : {"CN", "OG", "VG", "V2", "C1", "C2", "C8", "C5", "CW", "CV", "CB", "CC",
                             "CA", "C3", "C4", "CY", "CX", "CE", "CK", "CF", "CM", "CD", "CL"}) {
        const QString c = QString::fromLatin1(code);
        QStringList fields;
        for (int f = 0; f < clsInstrument::CalibFieldCount(c); ++f)
            fields << QStringLiteral("%1").arg(0x100 * (f + 1), 4, 16, QLatin1Char('0')).toUpper();
        m.setCalibFields(c, fields);
    }
    ClearAllChangeFlags(m);
    return m;
}

frmFsDialog::Link fakeLink()
{
    frmFsDialog::Link link;
    link.connected = [] { return true; };
    link.sendCompensation = [](const QString &) { return true; };
    link.modelName = [] { return QStringLiteral("TQ-5000"); };
    return link;
}

int screenshots(const QString &dir, clsInstrument &model)
{
    frmFsDialog d(fakeLink());
    d.setInstrument(&model);
    d.resize(900, 640);
    d.show();
    d.clickCompensation(9); // "C2,R,": the row's result column shows the outcome
    d.vfgStation()->setFocus();
    d.vfgStation()->selectCell(2, 1);
    const char *names[] = {"station", "parameter", "compensation"};
    for (int tab = 0; tab < 3; ++tab) {
        d.SSTab1()->setCurrentIndex(tab);
        QApplication::processEvents(); // one pass: the tab lays out and paints before the grab
        const QString path =
            QDir(dir).filePath(QStringLiteral("fsdialog-%1.png").arg(QLatin1String(names[tab])));
        if (!d.grab().save(path)) {
            std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}

} // namespace

// The offscreen platform's note about size hints, once per window, is noise here.
QtMessageHandler previousHandler = nullptr;

void quietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

int main(int argc, char **argv)
{
    previousHandler = qInstallMessageHandler(quietHandler);
    const bool screenshot = argc > 2 && qstrcmp(argv[1], "--screenshot") == 0;
    if (!screenshot || qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    clsInstrument model = fullModel();
    if (screenshot)
        return screenshots(QString::fromLocal8Bit(argv[2]), model);

    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 50;
    LoadMessage(Msg::FactorySetting); // the string table is read once per process, not per dialog
    const long rssStart = statusKb("VmRSS:");
    std::vector<double> ms;
    std::unique_ptr<frmFsDialog> open;
    for (int i = 0; i < runs; ++i) {
        open.reset();
        QElapsedTimer t;
        t.start();
        open = std::make_unique<frmFsDialog>(fakeLink());
        open->setInstrument(&model);
        open->show();
        QApplication::processEvents(); // one pass: the show event builds the grids (first activation)
        const double elapsed = double(t.nsecsElapsed()) / 1e6;
        if (!open->gridsBuilt()) {
            std::fprintf(stderr, "the grids were not built\n");
            return 1;
        }
        ms.push_back(elapsed);
    }
    const long rssOpen = statusKb("VmRSS:");
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    std::printf("fsdialog open (construct + show + first activation), %d runs: median %.1f ms, min %.1f ms, "
                "max %.1f ms (first %.1f ms)\n",
                runs, sorted[sorted.size() / 2], sorted.front(), sorted.back(), ms.front());
    std::printf("memory: VmRSS before %ld kB, with the dialog open %ld kB; VmHWM %ld kB\n", rssStart, rssOpen,
                statusKb("VmHWM:"));
    return 0;
}
