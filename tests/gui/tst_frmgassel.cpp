#include "app/AppConfig.h"
#include "model/clsInstrument.h"
#include "ui/dialogs/frmGasSel.h"

#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

// The gas selection dialog: which options it offers, their layout, and how it is answered.
class tst_frmgassel : public QObject
{
    Q_OBJECT

    static QList<int> visibleOptions(const frmGasSel &d)
    {
        QList<int> shown;
        for (int i = 0; i < frmGasSel::Options; ++i) {
            if (!d.optGasList(i)->isHidden())
                shown << i;
        }
        return shown;
    }

    static void enableTableEntries(int kind, const QList<int> &entries)
    {
        for (int e : entries) {
            CombustibleGas &g = Config.CombustibleGases[kind][e];
            g.enabled = true;
            g.name = QStringLiteral("GAS%1").arg(e);
            g.unit = QStringLiteral("ppm");
            g.fullScale = 100;
        }
    }

private Q_SLOTS:
    void init() { ResetConfig(); }
    void cleanup() { ResetConfig(); }

    // The table's enabled entries, the first eight only; two columns from five entries on.
    void tableList()
    {
        enableTableEntries(2, {0, 1, 3, 5, 7, 9});
        clsInstrument m;
        frmGasSel d(m, false);
        d.setGasNo(2);
        QCOMPARE(visibleOptions(d), (QList<int>{0, 1, 3, 5, 7}));
        QCOMPARE(d.optGasList(3)->text(), QStringLiteral("GAS3(100ppm)"));
        QCOMPARE(d.layoutCols(), 2);
        QCOMPARE(d.layoutRows(), 3);
    }

    // Nothing enabled: an empty list in one column; OK then answers with no option ticked.
    void emptyListOk()
    {
        clsInstrument m;
        frmGasSel d(m, false);
        d.setGasNo(3);
        QVERIFY(visibleOptions(d).isEmpty());
        QCOMPARE(d.layoutCols(), 1);
        d.show();
        d.cmdGasSel(0)->click();
        QVERIFY(d.Flags());
        QCOMPARE(d.SelNum(), -1);
    }

    // Channel 4: the instrument's entries 16..30 and its special gas as the sixteenth option.
    void instrumentListChannel4()
    {
        clsInstrument m;
        for (int e = 16; e <= 30; ++e)
            m.setLI_Name(e, e == 20 ? QStringLiteral("-----") : QStringLiteral("LI%1").arg(e));
        m.setLI_Name(3, QStringLiteral("CH0ONLY"));
        m.setLI_Unit(17, QStringLiteral("VOL%"));
        m.setLI_FullScale(17, 100);
        m.setLS_Name(1, QStringLiteral("SPECIAL"));
        frmGasSel d(m, true);
        d.setGasNo(4);
        QList<int> expected;
        for (int i = 0; i < 15; ++i) {
            if (i != 4)
                expected << i;
        }
        expected << 15;
        QCOMPARE(visibleOptions(d), expected);
        QCOMPARE(d.optGasList(1)->text(), QStringLiteral("LI17(100VOL%)"));
        QVERIFY(d.optGasList(15)->text().startsWith(QLatin1String("SPECIAL")));
        QCOMPARE(d.layoutRows(), 4);
        QCOMPARE(d.layoutCols(), 4);

        // Already listed: no sixteenth option.
        m.setLS_Name(1, QStringLiteral(" LI18 "));
        d.setGasNo(4);
        QVERIFY(d.optGasList(15)->isHidden());
    }

    // The keyboard alone: an arrow key ticks the next option, Enter answers OK.
    void keyboardChoice()
    {
        enableTableEntries(1, {0, 1, 2});
        clsInstrument m;
        frmGasSel d(m, false);
        d.setGasNo(1);
        QTimer::singleShot(0, &d, [&d] {
            QApplication::setActiveWindow(&d);
            QWidget *first = d.optGasList(0);
            first->setFocus();
            QTest::keyClick(first, Qt::Key_Space);
            QTest::keyClick(first, Qt::Key_Down);
            QTest::keyClick(d.optGasList(1), Qt::Key_Return);
        });
        d.exec();
        QVERIFY(d.Flags());
        QCOMPARE(d.SelNum(), 1);
    }

    // Escape and the close box both answer Cancel.
    void cancelWays()
    {
        enableTableEntries(1, {0});
        clsInstrument m;
        frmGasSel d(m, false);
        d.setGasNo(1);
        QTimer::singleShot(0, &d, [&d] {
            d.optGasList(0)->click();
            QTest::keyClick(&d, Qt::Key_Escape);
        });
        d.exec();
        QVERIFY(!d.Flags());

        d.setGasNo(1);
        QTimer::singleShot(0, &d, [&d] {
            d.optGasList(0)->click();
            d.close();
        });
        d.exec();
        QVERIFY(!d.Flags());
    }
};

QTEST_MAIN(tst_frmgassel)
#include "tst_frmgassel.moc"
