// Memory dumps: the raw flash image and the memory listing.

#include "SimRig.h"
#include "support/TestFiles.h"

#include "app/TimeSource.h"
#include "link/LinkGlobals.h"
#include "protocol/Frame.h"
#include "support/FakeTransport.h"

#include <QtTest>

namespace {

constexpr qint64 ImageBytes = 524288;

QStringList lines(const QString &path)
{
    return QString::fromLatin1(readFile(path)).split(QStringLiteral("\r\n"));
}

} // namespace

class tst_kdifdumps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TimeSource::setScale(0.05); }
    void init() { InstrumentModel.clear(); }

    // A full dump over an old image gives the instrument's flash byte for byte.
    void fullFlashDump()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        const QString image = rig.path(QStringLiteral("flash.bin"));
        QVERIFY(writeFile(image, QByteArray(1000, 'x')));
        QSignalSpy beeps(&rig.link, &uclKdif::Beep);

        QVERIFY(rig.link.GetBinDump(image, 0, 1023));
        QCOMPARE(readFile(image), rig.sim.device().flashImage());
        QCOMPARE(rig.commands.size(), 1024);
        QCOMPARE(rig.commands.at(10), QStringLiteral("EP,R,000A"));
        QCOMPARE(rig.commands.last(), QStringLiteral("EP,R,03FF"));
        QVERIFY(!QFile::exists(image + QStringLiteral(".part")));
        QCOMPARE(beeps.count(), 0);
        QCOMPARE(rig.link.BinDumpPath(), image);
    }

    // A partial dump changes only its own blocks of an existing image.
    void partialDumpUpdatesInPlace()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        const QString image = rig.path(QStringLiteral("flash.bin"));
        const QByteArray old(ImageBytes, '\0');
        QVERIFY(writeFile(image, old));

        QVERIFY(rig.link.GetBinDump(image, 5, 5));
        QCOMPARE(rig.commands, QStringList{QStringLiteral("EP,R,0005")});
        const QByteArray now = readFile(image);
        QCOMPARE(now.size(), old.size());
        QCOMPARE(now.left(2560), old.left(2560));
        QCOMPARE(now.mid(2560, 512), rig.sim.device().flashImage().mid(2560, 512));
        QCOMPARE(now.mid(3072), old.mid(3072));
    }

    // A block without answer stops the dump: BinaryRetry tells it was a time-out, the beep
    // sounds, and a full dump leaves the old image untouched.
    void failedFullDumpKeepsOldImage()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        const QString image = rig.path(QStringLiteral("flash.bin"));
        const QByteArray old(ImageBytes, 'g');
        QVERIFY(writeFile(image, old));
        rig.sim.injectFault(SimFault::Silence, "EP,R,0003", -1);
        QSignalSpy beeps(&rig.link, &uclKdif::Beep);

        QVERIFY(!rig.link.GetBinDump(image, 0, 1023));
        QVERIFY(rig.link.BinaryRetry());
        QCOMPARE(beeps.count(), 1);
        QCOMPARE(rig.commands.last(), QStringLiteral("EP,R,0003"));
        QCOMPARE(readFile(image), old);
        QVERIFY(!QFile::exists(image + QStringLiteral(".part")));
    }

    // A new image keeps the blocks that arrived; the rest stays erased.
    void failedNewDumpKeepsBlocksStored()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        const QString image = rig.path(QStringLiteral("new.bin"));
        rig.sim.injectFault(SimFault::Silence, "EP,R,0002", -1);
        QVERIFY(!rig.link.GetBinDump(image, 0, 7));
        const QByteArray now = readFile(image);
        QCOMPARE(now.size(), ImageBytes);
        QCOMPARE(now.left(1024), rig.sim.device().flashImage().left(1024));
        QCOMPARE(now.mid(1024), QByteArray(ImageBytes - 1024, '\xFF'));
        QCOMPARE(rig.link.Status(), uclKdif::XchgIdle);
    }

    void badRange_data()
    {
        QTest::addColumn<int>("sb");
        QTest::addColumn<int>("eb");
        QTest::newRow("-1..3") << -1 << 3;
        QTest::newRow("0..1024") << 0 << 1024;
        QTest::newRow("9..8") << 9 << 8;
    }

    void badRange()
    {
        QFETCH(int, sb);
        QFETCH(int, eb);
        SimRig rig;
        QVERIFY(rig.connect());
        QVERIFY(!rig.link.GetBinDump(rig.path(QStringLiteral("x.bin")), sb, eb));
        QVERIFY(rig.commands.isEmpty());
        QVERIFY(!QFile::exists(rig.path(QStringLiteral("x.bin"))));
    }

    // The simulated listing: eight frames (seven acknowledged), four printed blocks.
    void listingFromInstrument()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        rig.sim.device().setListingBytes(1000);
        const QString file = rig.path(QStringLiteral("DumpEF.dat"));
        QSignalSpy messages(&rig.link, &uclKdif::DumpMessage);

        QVERIFY(rig.link.GetRomDump2(file));
        int acks = 0;
        for (const SimInstrument::Exchange &x : rig.sim.exchanges())
            acks += x.command.startsWith(char(Frame::ACK));
        QCOMPARE(acks, 7);

        const QStringList l = lines(file);
        QCOMPARE(l.at(0), QStringLiteral(";\tTQ-5000  Data Logger Program"));
        QVERIFY(l.at(1).startsWith(QStringLiteral(";\tFlush ROM Dump (EF) List ")));
        QCOMPARE(l.at(2), QStringLiteral(";\tTovel Varda Co.,Ltd."));
        QCOMPARE(l.at(3), QString());
        QCOMPARE(l.at(4), QStringLiteral(
                              "Adrs   +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F   List Of ASCII   "));
        QCOMPARE(l.at(5), QString(74, u'-'));
        QCOMPARE(l.at(6), QStringLiteral(
                              "000000 54 51 2D 35 30 30 30 20  46 4C 41 53 48 20 49 4D   TQ-5000 FLASH IM"));
        QCOMPARE(l.count(QStringLiteral(
                     "Adrs   +0 +1 +2 +3 +4 +5 +6 +7  +8 +9 +A +B +C +D +E +F   List Of ASCII   ")),
                 4);
        // Block 4: bytes up to 999 (0x3E7), then erased padding.
        const int block4 = 4 + 3 * 19;
        QVERIFY(l.at(block4 + 2 + 14).startsWith(QStringLiteral("0003E0 ")));
        QVERIFY(l.at(block4 + 2 + 14).contains(QStringLiteral(" FF FF FF FF FF FF FF FF   ")));
        QCOMPARE(
            l.at(block4 + 2 + 15),
            QStringLiteral("0003F0 FF FF FF FF FF FF FF FF  FF FF FF FF FF FF FF FF   ................"));
        QVERIFY(l.at(l.size() - 2).startsWith(QStringLiteral(";\tTotal Download Time = 00:00:")));
        QCOMPARE(l.last(), QString()); // the file ends with CR LF
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Get Dump 000300-0003FF"));
    }

    // One frame for block 2 with 40 hex digits: a line at 0x80 and a padded one at 0x90; the block
    // is completed with erased lines and printed when the listing ends.
    void listingFrameOf40Digits()
    {
        QTemporaryDir dir;
        uclKdif link;
        link.setLogDirectory(dir.path());
        link.setRetry(3);
        link.setTimeout(1);
        auto t = std::make_unique<FakeTransport>();
        t->setLinesOnAtOpen(false);
        t->setResponder([](FakeTransport &w, const QString &) {
            w.reply(Frame::build(QStringLiteral("EF,R,000080,2,20,4142434445464748494A4B4C4D4E4F5051525354"))
                        .toLatin1());
        });
        link.setTransport(std::move(t));
        link.setPortOpen(true);
        QSignalSpy messages(&link, &uclKdif::DumpMessage);

        const QString file = dir.filePath(QStringLiteral("DumpEF.dat"));
        QVERIFY(link.GetRomDump2(file));
        const QStringList l = lines(file);
        QCOMPARE(l.at(6), QStringLiteral(
                              "000080 41 42 43 44 45 46 47 48  49 4A 4B 4C 4D 4E 4F 50   ABCDEFGHIJKLMNOP"));
        QCOMPARE(l.at(7), QStringLiteral(
                              "000090 51 52 53 54 FF FF FF FF  FF FF FF FF FF FF FF FF   QRST............"));
        QVERIFY(l.at(8).startsWith(QStringLiteral("0000A0 FF FF")));
        QVERIFY(l.at(21).startsWith(QStringLiteral("000170 FF FF")));
        QCOMPARE(l.at(22), QString());
        QCOMPARE(l.at(23), QString());
        QVERIFY(l.at(24).startsWith(QStringLiteral(";\tTotal Download Time = ")));
        QCOMPARE(messages.last().at(0).toString(), QStringLiteral("Get Dump 000080-00017F"));
    }

    // A listing that is not answered, refused, cut by a lost line or cancelled fails and leaves
    // the earlier listing as it was; without an earlier one no file is left behind.
    void failedListingKeepsEarlier_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("no answer") << "silence";
        QTest::newRow("NAK") << "nak";
        QTest::newRow("lost line") << "unplug";
        QTest::newRow("cancel") << "cancel";
    }

    void failedListingKeepsEarlier()
    {
        QFETCH(QString, how);
        SimRig rig;
        QVERIFY(rig.connect());
        rig.sim.device().setListingBytes(5000);
        if (how == u"silence")
            rig.sim.injectFault(SimFault::Silence, "EF,R", -1);
        else if (how == u"nak")
            rig.sim.injectFault(SimFault::Nak, "EF,R", -1);
        QObject::connect(&rig.link, &uclKdif::DumpMessage, &rig.link, [&rig, how] {
            if (how == u"unplug")
                rig.sim.unplug();
            else if (how == u"cancel")
                rig.link.setCancel(true);
        });
        const QString file = rig.path(QStringLiteral("DumpEF.dat"));
        const QString fresh = rig.path(QStringLiteral("fresh.dat"));
        const QByteArray earlier("an earlier listing\r\n");
        QVERIFY(writeFile(file, earlier));

        QVERIFY(!rig.link.GetRomDump2(file));
        QCOMPARE(readFile(file), earlier);
        QCOMPARE(rig.link.Status(), uclKdif::XchgIdle);
        QVERIFY(rig.log().contains(QStringLiteral("is not replaced")));
        if (how == u"unplug")
            return; // nobody left to ask
        QVERIFY(!rig.link.GetRomDump2(fresh));
        QVERIFY(!QFile::exists(fresh));
    }

    // A dump onto a device node, a folder or into a missing folder is refused before anything is
    // sent, with the reason.
    void dumpTargetRefused_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("reason");
        QTest::newRow("FIFO") << "fifo"
                              << "is not a regular file";
        QTest::newRow("folder") << "."
                                << "is not a regular file";
        QTest::newRow("missing folder") << "no/such/dir/x.dat"
                                        << "does not exist";
    }

    void dumpTargetRefused()
    {
        QFETCH(QString, target);
        QFETCH(QString, reason);
        SimRig rig;
        QVERIFY(rig.connect());
        const QString path = rig.path(target);
        if (target == u"fifo" && !makeFifo(path))
            QSKIP("cannot make a FIFO here");
        QVERIFY(!rig.link.GetRomDump2(path));
        QVERIFY2(rig.link.DumpError().contains(reason), qPrintable(rig.link.DumpError()));
        QVERIFY(!rig.link.GetBinDump(path, 0, 1023));
        QVERIFY2(rig.link.DumpError().contains(reason), qPrintable(rig.link.DumpError()));
        QVERIFY(!rig.link.GetBinDump(path, 3, 3));
        QVERIFY(rig.commands.isEmpty());
        if (target == u"fifo")
            QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
    }

    // A garbled block (noise in front of it) and a lost one are asked for again; the image is
    // whole.
    void badBlockAskedAgain_data()
    {
        QTest::addColumn<int>("fault");
        QTest::newRow("garbled") << int(SimFault::Garbage);
        QTest::newRow("lost") << int(SimFault::Silence);
        QTest::newRow("cut short") << int(SimFault::LoneCr);
    }

    void badBlockAskedAgain()
    {
        QFETCH(int, fault);
        SimRig rig;
        QVERIFY(rig.connect());
        rig.sim.injectFault(SimFault(fault), "EP,R,0005", 1);
        const QString image = rig.path(QStringLiteral("flash.bin"));
        QVERIFY(rig.link.GetBinDump(image, 0, 1023));
        QCOMPARE(readFile(image), rig.sim.device().flashImage());
        QCOMPARE(rig.commands.size(), 1025);
        QCOMPARE(rig.commands.count(QStringLiteral("EP,R,0005")), 2);
        QVERIFY(!rig.link.BinaryRetry());
    }

    // Every try of a block fails: the dump stops after Retry more tries, and no noise reaches the
    // image: the blocks before keep what arrived, the garbled one stays erased.
    void blockFailingEveryTryStops()
    {
        SimRig rig(2);
        QVERIFY(rig.connect());
        rig.sim.injectFault(SimFault::Garbage, "EP,R,0001", -1);
        const QString image = rig.path(QStringLiteral("new.bin"));
        QVERIFY(!rig.link.GetBinDump(image, 0, 3));
        QCOMPARE(rig.commands.count(QStringLiteral("EP,R,0001")), 3);
        QVERIFY(!rig.commands.contains(QStringLiteral("EP,R,0002")));
        QVERIFY(!rig.link.BinaryRetry()); // garbled, not timed out
        const QByteArray now = readFile(image);
        QCOMPARE(now.left(512), rig.sim.device().flashImage().left(512));
        QCOMPARE(now.mid(512, 512), QByteArray(512, '\xFF'));
    }

    // The next block is asked for as soon as one is whole. A modal loop opened by a slot between
    // the two (here on the progress text of block 0) lets the next block arrive before the dump
    // takes its command over: it is kept and stored, not asked for again or taken for noise.
    void blockSentAheadArrivingUnderModalLoop()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        bool opened = false;
        QObject::connect(&rig.link, &uclKdif::DumpMessage, &rig.link, [&opened](const QString &text) {
            if (!text.endsWith(QStringLiteral("0000")) || std::exchange(opened, true))
                return;
            QEventLoop modal;
            QTimer::singleShot(TimeSource::interval(3000), &modal, &QEventLoop::quit);
            modal.exec();
        });
        const QString image = rig.path(QStringLiteral("new.bin"));
        QVERIFY(rig.link.GetBinDump(image, 0, 3));
        QVERIFY(opened);
        QCOMPARE(rig.commands, (QStringList{QStringLiteral("EP,R,0000"), QStringLiteral("EP,R,0001"),
                                            QStringLiteral("EP,R,0002"), QStringLiteral("EP,R,0003")}));
        QCOMPARE(readFile(image).left(2048), rig.sim.device().flashImage().left(2048));
        // The log gives each command and then the line of its block, in the order they left.
        QStringList log;
        for (const QString &line : rig.log().split(QStringLiteral("\r\n"))) {
            if (line.contains(QStringLiteral("EP,R,")) || line.contains(QStringLiteral("Download Finished")))
                log.append(line);
        }
        QCOMPARE(log.size(), 8);
        for (qsizetype i = 0; i < 4; ++i) {
            QVERIFY2(log.at(2 * i).contains(QStringLiteral("W : [STX]0001EP,R,000%1").arg(i)),
                     qPrintable(log.at(2 * i)));
            QVERIFY2(log.at(2 * i + 1).contains(QStringLiteral("Download Finished")),
                     qPrintable(log.at(2 * i + 1)));
        }
    }
};

QTEST_GUILESS_MAIN(tst_kdifdumps)
#include "tst_kdifdumps.moc"
