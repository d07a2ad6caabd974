#include "support/MainWindowTestBed.h"

#include "SimInstrument.h"
#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "model/SettingsCatalogue.h"
#include "ui/FormUtils.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

// The main window as a technician meets it: refused values named where they were typed, unwritten
// edits marked and asked about, the way to the service panels and back, the keyboard's way through
// them and the size the window keeps.
class tst_frmmain_window : public QObject, MainWindowTestBed
{
    Q_OBJECT

    TqGrid *grid() const { return w->findChild<TqGrid *>(QStringLiteral("vfgOption")); }
    QLineEdit *editor() const
    {
        for (QLineEdit *e : grid()->findChildren<QLineEdit *>())
            if (e->isVisible())
                return e;
        return nullptr;
    }

    bool openAndRead()
    {
        DebugMode = true;
        if (!openConnected())
            return false;
        w->showServicePanels(true);
        w->cmdDown(1)->click();
        return w->instrument().CommFlags() != 0;
    }

    void type(int row, int col, const QString &text, Qt::Key key = Qt::Key_Return)
    {
        TqGrid *g = grid();
        QApplication::setActiveWindow(w);
        g->setFocus();
        g->setCurrentCell(row, col);
        g->editCurrentCell();
        QLineEdit *e = editor();
        QVERIFY(e);
        e->clear();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, key);
    }

    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto &r : boxes->requests)
            t << r.text;
        return t;
    }

private Q_SLOTS:
    void initTestCase() { setUpProgram(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // A refused value keeps the editor open with the setting, the channel (number, gas, unit),
    // the value and the rule under it and in the log; the model keeps the old value.
    void gridRefusalIsNamed_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("col");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("H2S alarm over full scale") << 2 << 3 << "600"
                                                   << "Alarm of CH3 H2S ppm: 600 refused: 600 is outside 0..";
        QTest::newRow("CO STEL over full scale") << 3 << 4 << "600"
                                                 << "STEL of CH4 CO ppm: 600 refused: 600 is outside 0..500";
        QTest::newRow("not a number") << 2 << 2 << "abc"
                                      << "Warning of CH3 H2S ppm: abc refused: \"abc\" is not a number";
        QTest::newRow("negative") << 3 << 2 << "-5"
                                  << "Warning of CH4 CO ppm: -5 refused: -5 is negative";
        QTest::newRow("combustible alarm over 60%")
            << 0 << 3 << "70"
            << "Alarm of CH1 CH4 %LEL: 70 refused: 70 is above 60% of the full scale";
        QTest::newRow("span gas below warning") << 2 << 6 << "1"
                                                << "Auto Cal. of CH3 H2S ppm: 1 refused: 1 does not reach";
    }

    void gridRefusalIsNamed()
    {
        QFETCH(int, channel);
        QFETCH(int, col);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QVERIFY(openAndRead());
        const clsInstrument before = w->instrument();
        type(2 + channel, col, typed);
        QVERIFY(grid()->isEditing());
        QVERIFY2(grid()->editProblem().startsWith(said), qPrintable(grid()->editProblem()));
        QVERIFY(editor()->toolTip() == grid()->editProblem());
        QVERIFY(log().contains(grid()->editProblem()));
        QCOMPARE(w->instrument().Warning(channel), before.Warning(channel));
        QCOMPARE(w->instrument().Alarm(channel), before.Alarm(channel));
        QCOMPARE(w->instrument().AutoCalib(channel), before.AutoCalib(channel));
        // Tab does not take it either; Escape drops it.
        QTest::keyClick(editor(), Qt::Key_Tab);
        QVERIFY(grid()->isEditing());
        QCOMPARE(log().count(grid()->editProblem()), 1);
        QTest::keyClick(editor(), Qt::Key_Escape);
        QTRY_VERIFY(!grid()->isEditing());
    }

    // A pair in the wrong order shows red with the rule as the cells' tool tip.
    void redCellsAreExplained()
    {
        QVERIFY(openAndRead());
        type(2, 2, QStringLiteral("55")); // CH4 warning above its alarm of 50
        QTRY_VERIFY(!grid()->isEditing());
        QCOMPARE(grid()->cellForeColor(2, 3), QColor(255, 0, 0));
        QVERIFY(grid()->cellToolTip(2, 3).contains(QStringLiteral("warning 55 is above the alarm 50")));
        QVERIFY(grid()->cellToolTip(4, 2).isEmpty());
    }

    // An accepted edit is marked until a write takes it to the instrument; a read shows no mark.
    void unwrittenCellsAreMarked()
    {
        QVERIFY(openAndRead());
        TqGrid *g = grid();
        const QColor plain = g->cellBackColor(4, 2);
        for (int row = 2; row <= 6; ++row)
            for (int col = 1; col <= 6; ++col)
                QVERIFY2(!g->cellToolTip(row, col).contains(LoadMessage(Msg::NotYetWritten)),
                         qPrintable(QStringLiteral("%1,%2").arg(row).arg(col)));
        QVERIFY(!w->hasUnwrittenEdits());

        type(4, 2, QStringLiteral("6"));
        QTRY_VERIFY(!g->isEditing());
        QVERIFY(g->cellBackColor(4, 2) != plain);
        QVERIFY(g->cellToolTip(4, 2).contains(LoadMessage(Msg::NotYetWritten)));
        QVERIFY(w->hasUnwrittenEdits());

        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        w->cmdOption(0)->click(); // Update
        QTRY_VERIFY(!w->hasUnwrittenEdits());
        QCOMPARE(g->cellBackColor(4, 2), plain);
        QVERIFY(!g->cellToolTip(4, 2).contains(LoadMessage(Msg::NotYetWritten)));
    }

    // The identifier fields, the station and the interval are marked like the grid's cells once
    // edited, count for the question before closing, and lose the mark when the write of their kind
    // (Update2 for the identity, Update for the interval) is confirmed; an Update leaves an edited
    // identity marked.
    void unwrittenFieldsAreMarked_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::newRow("serial number") << "txtOption(0)"
                                       << "SerialNo";
        QTest::newRow("station typed") << "txtOption(1)"
                                       << "StationID";
        QTest::newRow("user") << "txtOption(2)"
                              << "UserID";
        QTest::newRow("station chosen") << "cmbStation"
                                        << "StationID";
        QTest::newRow("interval") << "cmbInterval"
                                  << "Intervals";
    }
    void unwrittenFieldsAreMarked()
    {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QVERIFY(openAndRead());
        auto *widget = w->findChild<QWidget *>(field);
        QVERIFY(widget);
        const auto marked = [widget] {
            return widget->palette().color(QPalette::Base) == UnwrittenBackground &&
                   widget->toolTip() == LoadMessage(Msg::NotYetWritten);
        };
        QVERIFY(!marked());
        QApplication::setActiveWindow(w);
        if (auto *edit = qobject_cast<QLineEdit *>(widget)) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, QStringLiteral("NEW 7"));
            w->cmdDown(1)->setFocus(); // leaving the field stores it
        } else {
            auto *box = qobject_cast<QComboBox *>(widget);
            const int other = (box->currentIndex() + 1) % box->count();
            box->setCurrentIndex(other);
            emit box->activated(other);
        }
        QTRY_VERIFY(marked());
        QVERIFY(w->hasUnwrittenEdits());
        boxes->yesNoAnswer = MessageBoxes::Answer::No;
        QVERIFY(!w->close());
        QVERIFY(boxes->requests.last().text.contains(SettingsCatalogue::caption(key)));

        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        const bool identity = key != u"Intervals";
        if (identity) {
            w->cmdOption(0)->click(); // Update: the identity is not written
            QVERIFY(marked());
            QVERIFY(w->hasUnwrittenEdits());
        }
        w->cmdOption(identity ? 7 : 0)->click();
        QVERIFY(!marked());
        QVERIFY(!w->hasUnwrittenEdits());
    }

    // Closing or reading again with unwritten edits asks first; No keeps them.
    void unwrittenEditsAreAskedAbout_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("consequence");
        QTest::newRow("close") << "close" << int(Msg::DiscardCloses);
        QTest::newRow("read again") << "read" << int(Msg::DiscardRereads);
    }

    void unwrittenEditsAreAskedAbout()
    {
        QFETCH(QString, action);
        QFETCH(int, consequence);
        QVERIFY(openAndRead());
        type(4, 2, QStringLiteral("6"));
        QTRY_VERIFY(!grid()->isEditing());
        boxes->requests.clear();
        boxes->yesNoAnswer = MessageBoxes::Answer::No;
        auto act = [&] {
            if (action == QLatin1String("close"))
                w->close();
            else
                w->cmdDown(1)->click();
        };
        act();
        QCOMPARE(boxes->requests.size(), 1);
        QVERIFY(boxes->requests.at(0).text.startsWith(QStringLiteral("Discard the unwritten changes?")));
        QVERIFY(boxes->requests.at(0).text.contains(LoadMessage(static_cast<Msg>(consequence))));
        QVERIFY(w->isVisible());
        QCOMPARE(w->instrument().Warning(2), 6.0f);

        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        act();
        if (action == QLatin1String("close")) {
            QTRY_VERIFY(!w || !w->isVisible());
        } else {
            QVERIFY(!w->hasUnwrittenEdits());
            QVERIFY(w->instrument().Warning(2) != 6.0f);
        }
    }

    // The alarm panel alone at first; the button and the View menu's F6 show the service panels
    // and take them away again. Hidden panels take no focus.
    void servicePanelsAreReachable()
    {
        QVERIFY(openConnected());
        auto *toggle = control<QPushButton>("cmdServicePanels");
        QVERIFY(toggle && toggle->isVisible());
        QVERIFY(toggle->text().contains(u'&'));
        QVERIFY(!w->servicePanelsShown());
        QVERIFY(!w->cmdDown(1)->isVisible());
        toggle->click();
        QVERIFY(w->servicePanelsShown());
        QTRY_VERIFY(w->cmdDown(1)->isVisible());
        QVERIFY(w->width() > control<QWidget>("fraAlarmOnOff")->width());
        auto *action = w->findChild<QAction *>(QStringLiteral("actServicePanels"));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F6));
        QVERIFY(action->isChecked());
        action->trigger();
        QVERIFY(!w->servicePanelsShown());
        QCOMPARE(w->centralWidget()->size(), control<QWidget>("fraAlarmOnOff")->size());
        QVERIFY(!w->cmdDown(1)->isVisible());
    }

    // Every button carries an underlined letter; the main commands keep theirs.
    void everyButtonHasAMnemonic()
    {
        QVERIFY(openConnected());
        QCOMPARE(w->cmdOption(0)->shortcut(), QKeySequence(QStringLiteral("Alt+U")));
        QCOMPARE(cmdOFF()->shortcut(), QKeySequence(QStringLiteral("Alt+F")));
        QCOMPARE(control<QPushButton>("cmdExit")->shortcut(), QKeySequence(QStringLiteral("Alt+X")));
        for (QPushButton *b : w->findChildren<QPushButton *>()) {
            const QString text = b->text();
            if (text.isEmpty())
                continue;
            const qsizetype at =
                QString(text).replace(QStringLiteral("&&"), QStringLiteral("__")).indexOf(u'&');
            QVERIFY2(at >= 0 && at + 1 < text.size(), qPrintable(text));
        }
    }

    // Tab walks the full window's controls and comes back to ON: it never stays inside the grid
    // and never reaches a control the small window does not show.
    void tabOrderNeverTraps_data()
    {
        QTest::addColumn<bool>("full");
        QTest::newRow("alarm panel alone") << false;
        QTest::newRow("full window") << true;
    }

    void tabOrderNeverTraps()
    {
        QFETCH(bool, full);
        QVERIFY(openAndRead());
        w->showServicePanels(full);
        QApplication::setActiveWindow(w);
        w->activateWindow();
        QTRY_VERIFY(w->isActiveWindow());
        cmdON()->setFocus();
        QSet<QWidget *> visited;
        bool gridSeen = false;
        for (int i = 0; i < 400; ++i) {
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus);
            QVERIFY2(focus->isVisible(), qPrintable(focus->objectName()));
            gridSeen = gridSeen || focus == grid();
            QTest::keyClick(focus, Qt::Key_Tab);
            if (QApplication::focusWidget() == cmdON())
                break;
            visited.insert(QApplication::focusWidget());
        }
        QCOMPARE(QApplication::focusWidget(), cmdON());
        QCOMPARE(gridSeen, full);
        QCOMPARE(visited.contains(w->cmdDown(1)), full);
    }

    // The full window's size and place go into "Size Values" and come back with the next start.
    void sizeIsRemembered()
    {
        QVERIFY(openConnected());
        w->showServicePanels(true);
        w->setGeometry(QRect(QPoint(40, 30), QSize(700, 520)));
        QTRY_COMPARE(w->size(), QSize(700, 520));
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        w->close();
        QTRY_VERIFY(!w->isVisible());
        QVERIFY(Config.ServicePanels);
        QCOMPARE(qRound(Config.WindowWidth * w->logicalDpiX() / 1440.0), 700);
        delete w.data();

        ResetAppConfig();
        openConnected();
        QVERIFY(w->servicePanelsShown());
        QTRY_COMPARE(w->size(), QSize(700, 520));
        QCOMPARE(w->geometry().topLeft(), QPoint(40, 30));
        QVERIFY(!control<QScrollArea>("scrollBody")->verticalScrollBar()->isVisible() ||
                control<QScrollArea>("scrollBody")->verticalScrollBar()->maximum() > 0);
    }

    // Below the panels' size the full window scrolls; nothing is cut off.
    void smallFullWindowScrolls()
    {
        QVERIFY(openConnected());
        w->showServicePanels(true);
        w->resize(600, 450);
        auto *scroll = control<QScrollArea>("scrollBody");
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0 ||
                    scroll->horizontalScrollBar()->maximum() > 0);
        QVERIFY(control<QWidget>("canvas")->width() >= control<QWidget>("body")->minimumSizeHint().width());
        scroll->ensureWidgetVisible(w->cmdDown(1));
        QVERIFY(w->cmdDown(1)->visibleRegion().boundingRect().size() == w->cmdDown(1)->size());
    }
};

QTEST_MAIN(tst_frmmain_window)
#include "tst_frmmain_window.moc"
