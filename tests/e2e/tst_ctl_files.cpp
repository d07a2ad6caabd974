// tq5000ctl's settings files over a pseudo-terminal: export, import (written, read back,
// confirmed), get-save, and input that must end with exit 2 and nothing sent.

#include "CtlFileTest.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

// Each slot starts its own simulator process with StartPtySim and stops it with StopSim; files are
// named relative to the test folder, and full paths come from path().
class tst_ctl_files : public CtlFileTest
{
    Q_OBJECT

    // The commands the simulator heard, from its statistics (written when it ends).
    QStringList heard() const
    {
        QStringList commands;
        const QList<QByteArray> rows = readFile(QStringLiteral("stats.csv")).split('\n');
        // The first two rows of stats.csv are skipped. Each remaining row is split on double
        // quotes, so a row such as 3,"XT,W,0077,",1 gives the pieces 3, / XT,W,0077, / ,1 and the
        // middle one is kept.
        for (const QByteArray &row : rows.mid(2)) {
            const QList<QByteArray> f = row.split('"');
            // Rows without a quote give a single piece and are dropped, as is the empty piece
            // after the final newline.
            if (f.size() >= 2)
                commands << QString::fromLatin1(f.at(1));
        }
        return commands;
    }

private Q_SLOTS:
    // Export, edit two lines, import: exactly those two are written and confirmed; a second import
    // has nothing to write; a new export gives the edited file.
    void exportEditImport()
    {
        QProcess sim;
        const QString device = StartPtySim(sim, {}, kScale);
        QVERIFY(device.startsWith(QStringLiteral("/dev/")));

        // The export must write 20 lines, each ending in CRLF, which the count below checks.
        CtlRun r = ctl(device, {QStringLiteral("export"), path(QStringLiteral("set.seq"))});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("EXPORT: 20 settings lines written to ")));
        QByteArray file = readFile(QStringLiteral("set.seq"));
        QCOMPARE(file.count("\r\n"), 20);

        // Splitting on '\n' leaves each line's '\r' at its end, so the replacements end in '\r'.
        // Joining with '\n' then restores the CRLF endings, and the final empty piece keeps the
        // trailing newline.
        QList<QByteArray> lines = file.split('\n');
        for (QByteArray &l : lines) {
            // Only the XT and SC lines change, to 0077 and 0030, and every other line stays as
            // exported, so the import must find exactly two differences.
            if (l.startsWith("XT,W,"))
                l = "XT,W,0077,\r";
            else if (l.startsWith("SC,W,"))
                l = "SC,W,0030,\r";
        }
        file = lines.join('\n');
        QVERIFY(writeFile(QStringLiteral("edited.seq"), file));

        r = ctl(device, {QStringLiteral("import"), path(QStringLiteral("edited.seq"))});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("IMPORT: 2 settings lines written and confirmed (XT, SC)\n"));

        // The instrument now holds the edited values, so the same file compares equal line by line
        // and nothing is sent.
        r = ctl(device, {QStringLiteral("import"), path(QStringLiteral("edited.seq"))});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("IMPORT: nothing to write")));

        r = ctl(device, {QStringLiteral("export"), path(QStringLiteral("again.seq"))});
        QCOMPARE(r.status, 0);
        // Byte-for-byte equality expects the export to write the values back in the same
        // four-digit form the edit used.
        QCOMPARE(readFile(QStringLiteral("again.seq")), file);
        StopSim(sim);
    }

    void badInputSendsNothing_data()
    {
        // Each row's content goes into both f.seq and f.csv. args are the tool's arguments with
        // bare file names, and error is a piece the error output must contain.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown line") << QByteArray("AP,W,1,\r\nZZ,W,1,\r\n")
                                      << QStringList{"import", "f.seq"} << "line 2: unknown command";
        QTest::newRow("malformed line") << QByteArray("AP,W,1,\r\nXT,W,0G,\r\n")
                                        << QStringList{"import", "f.seq"} << "line 2: not a hexadecimal";
        QTest::newRow("empty file") << QByteArray() << QStringList{"import", "f.seq"} << "holds no settings";
        // none.seq is never written, so the error must name the file.
        QTest::newRow("missing file") << QByteArray() << QStringList{"import", "none.seq"} << "none.seq";
        // "fifo" is created as a FIFO by the test function and replaced by its full path.
        QTest::newRow("export to a device")
            << QByteArray() << QStringList{"export", "fifo"} << "not a regular file";
        // A suffix containing a slash is refused; no file is involved in this row.
        QTest::newRow("bad suffix") << QByteArray() << QStringList{"get-save", "--suffix", "a/b"}
                                    << "cannot be part of a file name";
        // Judged against the instrument's names (one it holds is not written): after the read.
        QTest::newRow("bad station name")
            << QByteArray("1,OK\r\n2,AB#\r\n") << QStringList{"stations", "import", "f.csv"}
            << "f.csv line 2: \"AB#\" holds \"#\"";
        // The name has 17 characters, one more than the 16 the instrument stores, as the padding
        // in the station export test shows.
        QTest::newRow("station name too long")
            << QByteArray("1,ABCDEFGHIJKLMNOPQ\r\n") << QStringList{"stations", "import", "f.csv"}
            << "was not applied (row 1); nothing was sent";
        QTest::newRow("empty station file")
            << QByteArray() << QStringList{"stations", "import", "f.csv"} << "holds no station lines";
        // Without export or import after "stations", the file name is refused as the verb.
        QTest::newRow("stations without a verb")
            << QByteArray() << QStringList{"stations", "f.csv"} << "stations takes export|import";
        QTest::newRow("dump onto a device")
            << QByteArray() << QStringList{"dump-list", "fifo"} << "fifo is not a regular file";
    }

    // Bad input: exit 2, one line saying why, and no write reaches the instrument.
    void badInputSendsNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QVERIFY(writeFile(QStringLiteral("f.seq"), content));
        QVERIFY(writeFile(QStringLiteral("f.csv"), content));
        // Removing the old statistics first means that the existence check below proves this run's
        // simulator wrote them.
        QFile::remove(path(QStringLiteral("stats.csv")));
        QProcess sim;
        const QString device =
            StartPtySim(sim, {QStringLiteral("--stats"), path(QStringLiteral("stats.csv"))}, kScale);
        // "fifo": something that is no regular file, made here rather than the machine's /dev/null.
        if (args.contains(QStringLiteral("fifo")) && !QFileInfo::exists(path(QStringLiteral("fifo"))) &&
            !makeFifo(path(QStringLiteral("fifo"))))
            QSKIP("cannot make a FIFO here");
        // Bare .seq and .csv names and "fifo" become full paths in the test folder, while other
        // arguments such as the suffix pass unchanged.
        QStringList full = args;
        for (QString &a : full)
            if (a.endsWith(QStringLiteral(".seq")) || a.endsWith(QStringLiteral(".csv")) || a == u"fifo")
                a = path(a);
        const CtlRun r = ctl(device, full);
        // The simulator writes its statistics only when it ends, so it is stopped before they are
        // read.
        StopSim(sim);
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains(error), qPrintable(r.err));
        QVERIFY(QFile::exists(path(QStringLiteral("stats.csv"))));
        // For dump-list, no command at all may reach the simulator.
        if (args.first() == u"dump-list")
            QVERIFY(heard().isEmpty()); // the target is judged before the port opens
        // Only the "bad station name" row is judged after the names are read, so in that row any
        // two-letter read such as "XS,R," may appear. Every other row may have sent only RC,R or
        // AF,R.
        const bool afterRead = QByteArray(QTest::currentDataTag()) == "bad station name";
        for (const QString &c : heard())
            QVERIFY2(afterRead ? c.mid(2, 3) == u",R," || c.startsWith(QStringLiteral("RC,R"))
                               : c.startsWith(QStringLiteral("RC,R")) || c.startsWith(QStringLiteral("AF,R")),
                     qPrintable(c));
    }

    // Station names: export all 128, change two (one with leading blanks), import writes exactly
    // those two and confirms them; trailing blanks the instrument adds do not count as a change.
    void stationsExportEditImport()
    {
        // Stale statistics are removed so that the write count at the end covers this slot only.
        QFile::remove(path(QStringLiteral("stats.csv")));
        QProcess sim;
        const QString device =
            StartPtySim(sim, {QStringLiteral("--stats"), path(QStringLiteral("stats.csv"))}, kScale);
        CtlRun r = ctl(
            device, {QStringLiteral("stations"), QStringLiteral("export"), path(QStringLiteral("st.csv"))});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("STATIONS: 128 station names written to ")));
        QList<QByteArray> lines = readFile(QStringLiteral("st.csv")).split('\n');
        // 128 CRLF-ended lines split on '\n' give 129 pieces, the last of them empty.
        QCOMPARE(lines.size(), 129);
        QVERIFY(lines.at(0).startsWith("1,") && lines.at(127).startsWith("128,"));

        // Index 1 is station 2 and index 6 is station 7; the '\r' is kept so the line stays
        // CRLF-ended after the join.
        lines[1] = "2,   AB\r";
        lines[6] = "7,NEW-7\r";
        QVERIFY(writeFile(QStringLiteral("edited.csv"), lines.join('\n')));
        r = ctl(device,
                {QStringLiteral("stations"), QStringLiteral("import"), path(QStringLiteral("edited.csv"))});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QCOMPARE(r.out, QStringLiteral("STATIONS: 2 station names written and confirmed (2, 7)\n"));

        // The second import must treat station 2 as unchanged, even though the instrument now
        // reports the name padded.
        r = ctl(device,
                {QStringLiteral("stations"), QStringLiteral("import"), path(QStringLiteral("edited.csv"))});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(r.out.startsWith(QStringLiteral("STATIONS: nothing to write")));
        r = ctl(device,
                {QStringLiteral("stations"), QStringLiteral("export"), path(QStringLiteral("again.csv"))});
        QCOMPARE(r.status, 0);
        // The simulator is stopped before heard() is called, because the statistics are written
        // only when it ends.
        StopSim(sim);
        const QList<QByteArray> again = readFile(QStringLiteral("again.csv")).split('\n');
        // "   AB" has 5 characters and is padded with 11 blanks to 16; the leading blanks survive
        // the round trip.
        QCOMPARE(again.at(1), "2," + QByteArray("   AB").leftJustified(16) + "\r"); // stored 16 wide
        // trimmed() drops both the padding and the '\r'.
        QCOMPARE(again.at(6).trimmed(), QByteArray("7,NEW-7"));
        // Across two imports and two exports there are only two XS,W writes, so the second import
        // sent none.
        QStringList writes = heard().filter(QStringLiteral("XS,W,"));
        QCOMPARE(writes.size(), 2);
    }

    // get-save: the record file with its header, then one "Read" row per run.
    void getSave()
    {
        QProcess sim;
        const QString device = StartPtySim(sim, {}, kScale);
        // Two runs with the same suffix must append to one file rather than replace it.
        for (int i = 0; i < 2; ++i) {
            const CtlRun r =
                ctl(device, {QStringLiteral("get-save"), QStringLiteral("--suffix"), QStringLiteral("_7")});
            QVERIFY2(r.status == 0, qPrintable(r.err));
            QVERIFY(r.out.startsWith(QStringLiteral("GET-SAVE: a \"Read\" row appended to ")));
        }
        StopSim(sim);
        // The suffix _7 is placed just before .csv in the record file's name.
        const QList<QByteArray> rows = readFile(QStringLiteral("TQ5500_5600_5700_Setting_7.csv")).split('\n');
        // The four pieces are the header, the two Read rows, and the empty piece after the last
        // newline.
        QCOMPARE(rows.size(), 4);
        QVERIFY(rows.at(0).startsWith("Action,"));
        QVERIFY(rows.at(1).startsWith("Read,") && rows.at(2).startsWith("Read,"));
        // The Read row must carry TQ-5000 as a field of its own.
        QVERIFY(rows.at(1).contains(",TQ-5000,"));
    }
};

QTEST_GUILESS_MAIN(tst_ctl_files)
#include "tst_ctl_files.moc"
