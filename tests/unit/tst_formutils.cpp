/*
 * Tests for widget helpers: filling one row of a QTableWidget, the enabled, disabled and unwritten
 * looks of an input field, finding a form by object name, widget size in twips, and the OS version
 * code. The look tests compare palette colours with the application palette, so they hold whatever
 * style is active. The unwritten mark and the enable look act on the same palette, and
 * unwrittenLook checks that they may be set in either order. A QApplication is needed because real
 * widgets are built.
 */
#include "ui/FormUtils.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

namespace {

// Missing cells read as empty strings, so a row never filled compares equal to QStringList(n),
// which holds n empty strings.
QStringList rowTexts(const QTableWidget &grid, int row)
{
    QStringList texts;
    for (int c = 0; c < grid.columnCount(); ++c)
        texts << (grid.item(row, c) ? grid.item(row, c)->text() : QString());
    return texts;
}

} // namespace

class tst_formutils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A 4-column grid whose row 1 holds "o0".."o3" before the fill.
    void fillGridRow_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("clearRest");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all four") << 0 << false << QStringList{"a", "b", "c", "d"}
                                  << QStringList{"a", "b", "c", "d"};
        QTest::newRow("too many values")
            << 2 << false << QStringList{"a", "b", "c"} << QStringList{"o0", "o1", "a", "b"};
        QTest::newRow("keep rest") << 1 << false << QStringList{"a"} << QStringList{"o0", "a", "o2", "o3"};
        QTest::newRow("clear rest") << 1 << true << QStringList{"a"} << QStringList{"o0", "a", "", ""};
        // With clearRest, columns after the written values are blanked even when no values are
        // given.
        QTest::newRow("no values, clear") << 2 << true << QStringList{} << QStringList{"o0", "o1", "", ""};
        // A start at or past the column count writes and clears nothing.
        QTest::newRow("start past end")
            << 4 << true << QStringList{"a"} << QStringList{"o0", "o1", "o2", "o3"};
    }
    void fillGridRow()
    {
        QFETCH(int, start);
        QFETCH(bool, clearRest);
        QFETCH(QStringList, values);
        QFETCH(QStringList, expected);
        QTableWidget grid(3, 4);
        for (int c = 0; c < 4; ++c)
            grid.setItem(1, c, new QTableWidgetItem(QStringLiteral("o%1").arg(c)));
        // The red foreground marks the old item, so the check below fails if the cell's item is
        // replaced instead of having only its text changed.
        grid.item(1, 2)->setForeground(Qt::red);

        FillGridRow(&grid, 1, start, clearRest, values);
        QCOMPARE(rowTexts(grid, 1), expected);
        QCOMPARE(grid.item(1, 2)->foreground().color(), QColor(Qt::red)); // item kept, only text changed
        QCOMPARE(rowTexts(grid, 0), QStringList(4));                      // other rows untouched
    }

    void fillGridRowOutsideGridDoesNothing()
    {
        // Row 2 is past the end of a two-row grid, row -1 is before it, and a null grid must be
        // ignored; none of these calls may touch any cell.
        QTableWidget grid(2, 2);
        FillGridRow(&grid, 2, 0, true, {QStringLiteral("a")});
        FillGridRow(&grid, -1, 0, true, {QStringLiteral("a")});
        FillGridRow(nullptr, 0, 0, true, {QStringLiteral("a")});
        QCOMPARE(rowTexts(grid, 0), QStringList(2));
        QCOMPARE(rowTexts(grid, 1), QStringList(2));
    }

    void enableLook()
    {
        QLineEdit edit;
        const QPalette system = QApplication::palette();
        EnableLook(&edit, false);
        QVERIFY(!edit.isEnabled());
        // A disabled field takes the system button colour as its background while keeping the
        // system disabled text colour.
        QCOMPARE(edit.palette().color(QPalette::Disabled, QPalette::Base), system.color(QPalette::Button));
        QCOMPARE(edit.palette().color(QPalette::Disabled, QPalette::Text),
                 system.color(QPalette::Disabled, QPalette::Text));
        EnableLook(&edit, true);
        QVERIFY(edit.isEnabled());
        // Enabling restores the system base and text colours for the active group.
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Base), system.color(QPalette::Base));
        QCOMPARE(edit.palette().color(QPalette::Active, QPalette::Text), system.color(QPalette::Text));
    }

    // The unwritten mark shows on a field that is on, never turns a grey field white or on, and
    // outlasts a later enable rule.
    void unwrittenLook()
    {
        QWidget panel;
        auto *edit = new QLineEdit(&panel);
        const QPalette system = QApplication::palette();
        // On a field that is on, the mark sets the unwritten background and its tooltip.
        SetUnwrittenLook(edit, true);
        QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Base), UnwrittenBackground);
        QCOMPARE(edit->toolTip(), UnwrittenToolTip());
        EnableLook(edit, false);
        // A disabled field shows the disabled look, not the unwritten background, while marked.
        QCOMPARE(edit->palette().color(QPalette::Disabled, QPalette::Base), system.color(QPalette::Button));
        panel.setEnabled(false); // a panel switched off leaves the field's own state alone
        SetUnwrittenLook(edit, false);
        // While the panel is off, isEnabled() reads false for the field whatever its own state, so
        // toggling the mark here must not read or change that state.
        SetUnwrittenLook(edit, true);
        panel.setEnabled(true);
        // The field that EnableLook disabled earlier stays disabled after the panel comes back.
        QVERIFY(!edit->isEnabled());
        EnableLook(edit, true);
        // Enabling the field while it is still marked brings the unwritten background back.
        QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Base), UnwrittenBackground);
        panel.setEnabled(false);
        SetUnwrittenLook(edit, false);
        panel.setEnabled(true);
        // Removing the mark while the panel is off must not leave the field disabled when the
        // panel returns.
        QVERIFY(edit->isEnabled());
        QCOMPARE(edit->palette().color(QPalette::Active, QPalette::Base), system.color(QPalette::Base));
        // Removing the mark also clears the tooltip.
        QVERIFY(edit->toolTip().isEmpty());
    }

    void findForm()
    {
        QWidget a, b;
        a.setObjectName(QStringLiteral("frmMain"));
        b.setObjectName(QStringLiteral("frmUpload"));
        // Both widgets are parentless and are found by object name; the match is case-sensitive,
        // and an unknown name gives nullptr.
        QCOMPARE(FindForm(QStringLiteral("frmUpload")), &b);
        QCOMPARE(FindForm(QStringLiteral("frmMain")), &a);
        QCOMPARE(FindForm(QStringLiteral("frmmain")), nullptr); // exact match only
        QCOMPARE(FindForm(QStringLiteral("frmCalib")), nullptr);
    }

    void clientSizeTwips()
    {
        QWidget w;
        w.resize(200, 100);
        const QSize twips = ClientSizeTwips(&w);
        // A twip is 1/1440 inch, so 200 pixels at 96 dpi give 200 * 1440 / 96 = 3000 twips. The
        // expected values use the widget's own logical dpi.
        QCOMPARE(twips.width(), qRound(200 * 1440.0 / w.logicalDpiX()));
        QCOMPARE(twips.height(), qRound(100 * 1440.0 / w.logicalDpiY()));
        // A null widget gives an empty size.
        QCOMPARE(ClientSizeTwips(nullptr), QSize());
    }

    void osVersionCode_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("code");
        // Platform 1 with major 4 gives codes 1, 2 and 4 for minor versions 0, 10 and 90.
        QTest::newRow("95") << 1 << 4 << 0 << 1;
        QTest::newRow("98") << 1 << 4 << 10 << 2;
        QTest::newRow("ME") << 1 << 4 << 90 << 4;
        // Platform 2 gives 3 for 4.0, 5 for 5.0 and 6 for 5.1, while majors 6 and 10 give 0.
        QTest::newRow("NT4") << 2 << 4 << 0 << 3;
        QTest::newRow("2000") << 2 << 5 << 0 << 5;
        QTest::newRow("XP") << 2 << 5 << 1 << 6;
        QTest::newRow("Vista") << 2 << 6 << 0 << 0;
        QTest::newRow("10") << 2 << 10 << 0 << 0;
    }
    void osVersionCode()
    {
        QFETCH(int, platform);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, code);
        QCOMPARE(OsVersionCode(platform, major, minor), qint16(code));
    }

    void osVersionCodeOfThisSystem()
    {
#ifdef Q_OS_LINUX
        // The form without arguments must give 0 on Linux; other systems run no check here.
        QCOMPARE(OsVersionCode(), qint16(0));
#endif
    }
};

// QTEST_MAIN creates a full application object, which the widget tests need.
QTEST_MAIN(tst_formutils)
#include "tst_formutils.moc"
