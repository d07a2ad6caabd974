// The full settings dialog: OK carries back only what was edited, Cancel nothing; the parameter
// grid's key filter and limits; compensation commands sent at a click against the in-process
// simulated instrument; the station list's key rules, red marking, counter, and its CSV file.

#include "SimDevice.h"
#include "SimFault.h"
#include "link/SimRig.h"
#include "support/ChangeFlags.h"
#include "support/MessageBoxRecorder.h"

#include "app/AppConfig.h"
#include "app/AppGlobals.h"
#include "app/Messages.h"
#include "app/TimeSource.h"
#include "config/DefaultSettings.h"
#include "config/StationCsv.h"
#include "model/CopySettings.h"
#include "ui/FileDialogs.h"
#include "ui/FormUtils.h"
#include "ui/dialogs/frmFsDialog.h"
#include "ui/grid/TqGrid.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

namespace {

// A link that is not there unless a test says so; it counts what it was asked to send.
struct FakeLink
{
    // False unless a test sets it, so a compensation click sends nothing by default.
    bool connected = false;
    QString model = QStringLiteral("TQ-5000");
    // Every command the dialog asked to send, in order.
    QStringList sent;

    // The lambdas capture `this`, so a test that changes connected or model after building the
    // link still affects the dialog. Reassigning the member in init keeps the same address, so the
    // capture stays valid. sendCompensation always reports success.
    frmFsDialog::Link link()
    {
        frmFsDialog::Link l;
        l.connected = [this] { return connected; };
        l.sendCompensation = [this](const QString &c) {
            sent << c;
            return true;
        };
        l.modelName = [this] { return model; };
        return l;
    }
};

// A model as a read leaves it: values set, no flag raised.
clsInstrument readModel()
{
    // Values chosen so the first grid shows known texts: alarm mode 0 as "Reset", cal check 0 as
    // "Confirm to use", O2 alarm 0 as "H-L", alarm on/off 0 as "Off", cal limit 180.
    clsInstrument m;
    m.setDummySerial(QStringLiteral("SN-0001"));
    m.setSpecNo(QStringLiteral("SPEC1"));
    m.setAlarmMode(0);
    m.setCalLimit(180);
    m.setCalCheck(0);
    m.setAlarmO2(0);
    m.setLcdBackLight(10);
    m.setAlarmOnOff(0);
    m.setConfirmation(1);
    // Station names ST1 to ST128, 1-based as the grid's number column.
    for (int i = 0; i < clsInstrument::Stations; ++i)
        m.setStationList(i, QStringLiteral("ST%1").arg(i + 1));
    // Cleared last, so whatever the setters above raised is gone and every test starts from an
    // empty raisedFlags list.
    ClearAllChangeFlags(m);
    return m;
}

// The open cell editor is the visible QLineEdit child. nullptr means no edit is open.
QLineEdit *lineEditor(TqGrid *g)
{
    for (QLineEdit *e : g->findChildren<QLineEdit *>())
        if (e->isVisible())
            return e;
    return nullptr;
}

// Opens the editor on (row, col) with the focus in the grid.
void startEdit(TqGrid *g, int row, int col)
{
    // The window is made active and the grid focused before editing, so the editor receives the
    // key events sent later.
    QApplication::setActiveWindow(g->window());
    g->setFocus();
    g->selectCell(row, col);
    g->editCurrentCell();
}

// Puts `text` into a cell as a paste would (no key filter) and commits it.
void pasteInto(TqGrid *g, int row, int col, const QString &text)
{
    startEdit(g, row, col);
    // Sets the editor's text directly, bypassing the key filter. That is how slashes, hashes and
    // over-long values reach validation.
    g->setEditText(text);
    g->finishEditing();
}

// Types `text` key by key ("\b" is Backspace); characters beyond ASCII arrive as a keyboard
// layout would send them, as text with no key code.
void typeKeys(QLineEdit *e, const QString &text)
{
    for (QChar c : text) {
        if (c == QLatin1Char('\b')) {
            QTest::keyClick(e, Qt::Key_Backspace);
        } else if (c.unicode() < 0x80) {
            // ASCII goes through keyClicks, so it carries a key code as well as its text.
            QTest::keyClicks(e, QString(c));
        } else {
            // Only a press is sent, with Key_unknown and the character as text. A filter that
            // judges the key code alone would let it through (for example ü, 0xFC, in
            // stationKeys).
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(e, &press);
        }
    }
}

void clickCell(TqGrid *g, int row, int col)
{
    // Scrolls first so the cell's rectangle lies in the viewport before clicking its centre.
    g->scrollToItem(g->item(row, col));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualItemRect(g->item(row, col)).center());
}

QString readFile(const QString &path)
{
    QFile f(path);
    // Read as Latin-1. Returns an empty string if the file cannot be opened.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

// Each test builds its own frmFsDialog on `model` through `fake` or a SimRig link. Message boxes
// and file dialogs are intercepted: boxes records every box and answers yes/no questions with
// yesNoAnswer, and the FileDialogs handler records each request and returns fileAnswer.
class tst_frmfsdialog : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp;
    std::unique_ptr<MessageBoxRecorder> boxes;
    FakeLink fake;
    // The instrument the dialog edits through a pointer; OK writes the edits back into it. It must
    // outlive `dialog`.
    clsInstrument model;
    std::unique_ptr<frmFsDialog> dialog;
    // Returned for every file dialog request; an empty string stands for a cancelled dialog.
    QString fileAnswer;
    QList<FileDialogs::Request> fileRequests;

    frmFsDialog &open(const frmFsDialog::Link &link)
    {
        // make_unique builds the new dialog before the old one is destroyed by the assignment.
        dialog = std::make_unique<frmFsDialog>(link);
        dialog->setInstrument(&model);
        dialog->show();
        return *dialog;
    }
    frmFsDialog &open() { return open(fake.link()); }

    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto &r : boxes->requests)
            t << r.text;
        return t;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        TimeSource::setScale(0.05);
    }

    // Globals and configuration are reset and the start directory is pointed at a fresh temporary
    // dir. The link, the model and the file answers are rebuilt, so no test sees another's
    // leftovers.
    void init()
    {
        tmp = std::make_unique<QTemporaryDir>();
        boxes = std::make_unique<MessageBoxRecorder>();
        ResetAppGlobals();
        ResetAppConfig();
        StartDirectory = tmp->path();
        fake = FakeLink();
        model = readModel();
        fileAnswer.clear();
        fileRequests.clear();
        FileDialogs::setHandler([this](const FileDialogs::Request &r) {
            fileRequests << r;
            return fileAnswer;
        });
    }

    void cleanup()
    {
        // The dialog goes first, while the file handler and the box recorder it may use still
        // exist.
        dialog.reset();
        FileDialogs::setHandler({});
        boxes.reset();
        ResetAppGlobals();
        ResetAppConfig();
    }

    // --- OK and Cancel --------------------------------------------------------------------------

    void firstActivationShowsTheModel()
    {
        frmFsDialog &d = open();
        QVERIFY(d.gridsBuilt());
        QCOMPARE(d.windowTitle(), LoadMessage(Msg::FactorySetting));
        TqGrid *g = d.vfgDatas();
        QCOMPARE(g->cellText(frmFsDialog::RowDummySerial, 1), QStringLiteral("SN-0001"));
        QCOMPARE(g->cellText(frmFsDialog::RowAlarmMode, 1), QStringLiteral("Reset"));
        QCOMPARE(g->cellText(frmFsDialog::RowCalCheck, 1), QStringLiteral("Confirm to use"));
        QCOMPARE(g->cellText(frmFsDialog::RowAlarmO2, 1), QStringLiteral("H-L"));
        QCOMPARE(g->cellText(frmFsDialog::RowCalLimit, 1), QStringLiteral("180"));
        QCOMPARE(g->cellText(frmFsDialog::RowAlarmOnOff, 1), QStringLiteral("Off"));
        // 128 station rows. Column 0 numbers them from 1, so the last row reads "128".
        QCOMPARE(d.vfgStation()->rows(), 128);
        QCOMPARE(d.vfgStation()->cellText(127, 0), QStringLiteral("128"));
        QCOMPARE(d.vfgStation()->cellText(127, 1), QStringLiteral("ST128"));
        QCOMPARE(d.vfgCompensation()->rows(), 65);
        // Showing the dialog leaves its working copy with no raised flags.
        QCOMPARE(raisedFlags(d.WorkingCopy()), QStringList());
    }

    void okWithoutChangeLeavesEveryFlag()
    {
        // Flags raised before the dialog opened must come back unchanged: OK without edits neither
        // clears them nor raises others.
        model.setChange_C8(true);
        model.setChange_StationList(5, true);
        const QStringList before = raisedFlags(model);
        open().cmdOK()->click();
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
        QCOMPARE(raisedFlags(model), before);
    }

    void anEditTravelsWithOnlyItsFlag_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("stored");
        using D = frmFsDialog;
        QTest::newRow("alarm function on") << int(D::RowAlarmOnOff) << "On"
                                           << "AlarmOnOff"
                                           << "1";
        QTest::newRow("alarm pattern latch") << int(D::RowAlarmMode) << "Latch"
                                             << "AlarmMode"
                                             << "1";
        // Texts map to stored numbers by their place in each list, for example "Can't use" to 1
        // and "None" to 2.
        QTest::newRow("cal check can't use") << int(D::RowCalCheck) << "Can't use"
                                             << "CalCheck"
                                             << "1";
        QTest::newRow("cal check none") << int(D::RowCalCheck) << "None"
                                        << "CalCheck"
                                        << "2";
        QTest::newRow("oxygen H-HH") << int(D::RowAlarmO2) << "H-HH"
                                     << "AlarmO2"
                                     << "2";
        QTest::newRow("confirmation off") << int(D::RowConfirmation) << "Off"
                                          << "Confirmation"
                                          << "0";
        QTest::newRow("cal limit") << int(D::RowCalLimit) << "365"
                                   << "CalLimit"
                                   << "365";
        QTest::newRow("backlight time") << int(D::RowLcdBackLight) << "255"
                                        << "LcdBackLight"
                                        << "255";
        // Blanks, hyphen and asterisk are accepted as they are in the manufacture number.
        QTest::newRow("manufacture number") << int(D::RowDummySerial) << "AB 12-*"
                                            << "DummySerial"
                                            << "AB 12-*";
        QTest::newRow("Spec No") << int(D::RowSpecNo) << "X9"
                                 << "SpecNo"
                                 << "X9";
    }

    void anEditTravelsWithOnlyItsFlag()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, flag);
        QFETCH(QString, stored);
        frmFsDialog &d = open();
        // No tooltip before the edit; the unwritten mark and its tooltip appear only after a
        // change.
        QCOMPARE(d.vfgDatas()->cellToolTip(row, 1), QString());
        pasteInto(d.vfgDatas(), row, 1, text);
        QCOMPARE(d.vfgDatas()->cellText(row, 1), text);
        // Changed, the value is marked unwritten as in the main window's grid.
        QCOMPARE(d.vfgDatas()->cellBackColor(row, 1), UnwrittenBackground);
        QCOMPARE(d.vfgDatas()->cellToolTip(row, 1), UnwrittenToolTip());
        d.cmdOK()->click();
        // Exactly the edited row's flag, none other.
        QCOMPARE(raisedFlags(model), QStringList{flag});
        // Each setting read back as text, keyed by flag name, so one comparison checks the stored
        // value of whichever row the data row edited.
        const QMap<QString, QString> values{
            {"AlarmOnOff", QString::number(model.AlarmOnOff())},
            {"AlarmMode", QString::number(model.AlarmMode())},
            {"CalCheck", QString::number(model.CalCheck())},
            {"AlarmO2", QString::number(model.AlarmO2())},
            {"Confirmation", QString::number(model.Confirmation())},
            {"CalLimit", QString::number(model.CalLimit())},
            {"LcdBackLight", QString::number(model.LcdBackLight())},
            {"DummySerial", model.DummySerial()},
            {"SpecNo", model.SpecNo()},
        };
        QCOMPARE(values.value(flag), stored);
    }

    // A value outside its list shows empty and stays as it is unless the row is edited.
    void untouchedUnknownValueStays()
    {
        // -101 is in no list, so the cell is empty. The change flag is cleared explicitly so only
        // the dialog could raise it.
        model.setAlarmO2(-101);
        model.setChange_AlarmO2(false);
        open();
        QCOMPARE(dialog->vfgDatas()->cellText(frmFsDialog::RowAlarmO2, 1), QString());
        dialog->cmdOK()->click();
        // OK keeps the out-of-list value and raises nothing, because the untouched row is not
        // written back.
        QCOMPARE(model.AlarmO2(), qint16(-101));
        QCOMPARE(raisedFlags(model), QStringList());
    }

    void cancelLeavesTheModelUntouched()
    {
        const clsInstrument before = model;
        frmFsDialog &d = open();
        pasteInto(d.vfgDatas(), frmFsDialog::RowAlarmOnOff, 1, QStringLiteral("On"));
        pasteInto(d.vfgStation(), 3, 1, QStringLiteral("NEW"));
        // Yes answers the discard question Cancel asks because there are edits.
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        d.cmdCancel()->click();
        QCOMPARE(boxes->requests.size(), 1); // the edits were asked about
        QCOMPARE(dialog->result(), int(QDialog::Rejected));
        QCOMPARE(raisedFlags(model), QStringList());
        QCOMPARE(model.AlarmOnOff(), before.AlarmOnOff());
        QCOMPARE(model.StationList(3), before.StationList(3));
    }

    // Esc (or Cancel) with edits asks first; No keeps the dialog and its edits, and without edits
    // nothing is asked.
    void escapeWithEditsAsks_data()
    {
        QTest::addColumn<bool>("edited");
        QTest::newRow("edited") << true;
        QTest::newRow("untouched") << false;
    }

    void escapeWithEditsAsks()
    {
        QFETCH(bool, edited);
        frmFsDialog &d = open();
        if (edited)
            pasteInto(d.vfgDatas(), frmFsDialog::RowAlarmOnOff, 1, QStringLiteral("On"));
        QTest::keyClick(&d, Qt::Key_Escape);
        // Only the edited case asks. With the recorder's default answer the dialog stays open and
        // the edit stays in the cell.
        QCOMPARE(boxes->requests.size(), edited ? 1 : 0);
        QCOMPARE(d.isVisible(), edited);
        if (!edited)
            return;
        QVERIFY(boxes->requests.at(0).text.startsWith(QStringLiteral("Discard the unwritten changes?")));
        QVERIFY(boxes->requests.at(0).text.contains(LoadMessage(Msg::AlarmFunction)));
        QCOMPARE(d.vfgDatas()->cellText(frmFsDialog::RowAlarmOnOff, 1), QStringLiteral("On"));
        // Answering Yes to the second Esc discards the edits and closes; the model has no flags.
        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        QTest::keyClick(&d, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(raisedFlags(model), QStringList());
    }

    // A refused value names the setting, the value and the rule (with its range) under the editor
    // and in the main window's log; OK with it still in the editor refuses and says why.
    void refusalIsNamed_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("said");
        using D = frmFsDialog;
        // CalLimit is limited to 1..365 days and LcdBackLight to 1..255 s. The text names the
        // value and the range.
        QTest::newRow("400 days") << int(D::RowCalLimit) << "400"
                                  << "400 refused: 400 is outside 1..365 days.";
        QTest::newRow("0 days") << int(D::RowCalLimit) << "0"
                                << "0 refused: 0 is outside 1..365 days.";
        QTest::newRow("256 s") << int(D::RowLcdBackLight) << "256"
                               << "256 refused: 256 is outside 1..255 s.";
        QTest::newRow("serial slash") << int(D::RowDummySerial) << "AB/C"
                                      << "AB/C refused: \"AB/C\" holds \"/\"";
        QTest::newRow("blank") << int(D::RowSpecNo) << " "
                               << "refused: a value is needed.";
    }

    void refusalIsNamed()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, said);
        QStringList logged;
        frmFsDialog::Link link = fake.link();
        // The log receives the refusal, as the main window's log would.
        link.log = [&logged](const QString &line) { logged << line; };
        frmFsDialog &d = open(link);
        d.SSTab1()->setCurrentIndex(1);
        // The refusal text starts with this caption followed by ": ".
        const QString caption = d.vfgDatas()->cellText(row, 0);
        const QString before = d.vfgDatas()->cellText(row, 1);
        pasteInto(d.vfgDatas(), row, 1, text);
        // A refused paste keeps the editor open for correction.
        QVERIFY(d.vfgDatas()->isEditing());
        const QString shown = d.vfgDatas()->editProblem();
        QVERIFY2(shown.startsWith(caption + QStringLiteral(": ")) && shown.contains(said), qPrintable(shown));
        QCOMPARE(logged, QStringList{shown});

        d.cmdOK()->click();
        QVERIFY(d.isVisible());
        // OK with a refused value open shows one Critical box that wraps the same text. No flag is
        // raised and the cell keeps its previous value.
        QCOMPARE(boxTexts(), QStringList{LoadMessage(Msg::OkRefused, {shown})});
        QCOMPARE(boxes->requests.at(0).icon, MessageBoxes::Icon::Critical);
        QCOMPARE(raisedFlags(model), QStringList());
        QCOMPARE(d.vfgDatas()->cellText(row, 1), before);
    }

    // --- Parameter grid -------------------------------------------------------------------------

    void typedLettersBecomeUpperCase()
    {
        frmFsDialog &d = open();
        d.SSTab1()->setCurrentIndex(1);
        startEdit(d.vfgDatas(), frmFsDialog::RowSpecNo, 1);
        QLineEdit *e = lineEditor(d.vfgDatas());
        QVERIFY(e);
        e->clear();
        QTest::keyClicks(e, QStringLiteral("abc"));
        QTest::keyClick(e, Qt::Key_Return);
        // Return has already committed the edit; finishing again leaves the committed text.
        d.vfgDatas()->finishEditing();
        QCOMPARE(d.vfgDatas()->cellText(frmFsDialog::RowSpecNo, 1), QStringLiteral("ABC"));
    }

    void keyFilter_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("beeps");
        using D = frmFsDialog;
        // The manufacture number holds at most 20 characters, so a 21st is refused with one
        // keyRefused.
        QTest::newRow("21st character")
            << int(D::RowDummySerial) << QString(20, 'A') << "B" << QString(20, 'A') << 1;
        // "/" is refused and the following "C" still goes in: "AB" + "/C" gives "ABC" with one
        // refusal.
        QTest::newRow("slash") << int(D::RowDummySerial) << "AB"
                               << "/C"
                               << "ABC" << 1;
        // The Spec No holds at most 10 characters.
        QTest::newRow("11th Spec No character")
            << int(D::RowSpecNo) << QString(10, '1') << "2" << QString(10, '1') << 1;
        // Number rows take digits only, so "a" after "12" is refused.
        QTest::newRow("letter in a number") << int(D::RowCalLimit) << ""
                                            << "12a"
                                            << "12" << 1;
        QTest::newRow("digits") << int(D::RowLcdBackLight) << ""
                                << "25"
                                << "25" << 0;
        // Backspace is never refused, even at the 20-character limit.
        QTest::newRow("backspace always")
            << int(D::RowDummySerial) << QString(20, 'A') << "\b" << QString(19, 'A') << 0;
    }

    void keyFilter()
    {
        QFETCH(int, row);
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(int, beeps);
        frmFsDialog &d = open();
        d.SSTab1()->setCurrentIndex(1);
        // Each refused key emits keyRefused once, so the spy's count is the number of beeps.
        QSignalSpy refused(&d, &frmFsDialog::keyRefused);
        startEdit(d.vfgDatas(), row, 1);
        QLineEdit *e = lineEditor(d.vfgDatas());
        QVERIFY(e);
        e->setText(start);
        // The cursor goes to the end so typed characters append.
        e->setCursorPosition(int(start.size()));
        typeKeys(e, typed);
        QCOMPARE(e->text(), result);
        QCOMPARE(refused.count(), beeps);
    }

    void validateEdit_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        using D = frmFsDialog;
        QTest::newRow("limit 0") << int(D::RowCalLimit) << "0" << false;
        QTest::newRow("limit 366") << int(D::RowCalLimit) << "366" << false;
        QTest::newRow("limit 12a") << int(D::RowCalLimit) << "12a" << false;
        QTest::newRow("limit 1") << int(D::RowCalLimit) << "1" << true;
        QTest::newRow("limit 365") << int(D::RowCalLimit) << "365" << true;
        // A value too large for the number type is refused, not wrapped.
        QTest::newRow("limit huge") << int(D::RowCalLimit) << "99999999999" << false;
        QTest::newRow("backlight 256") << int(D::RowLcdBackLight) << "256" << false;
        QTest::newRow("backlight 255") << int(D::RowLcdBackLight) << "255" << true;
        QTest::newRow("backlight 0") << int(D::RowLcdBackLight) << "0" << false;
        QTest::newRow("serial blank") << int(D::RowDummySerial) << "   " << false;
        // Pasted text skips the key filter, so the slash must be caught when the value is checked.
        QTest::newRow("serial pasted slash") << int(D::RowDummySerial) << "AB/C" << false;
        QTest::newRow("serial 21 chars") << int(D::RowDummySerial) << QString(21, 'A') << false;
        QTest::newRow("Spec No 10 chars") << int(D::RowSpecNo) << QString(10, 'A') << true;
        QTest::newRow("cal check empty entry") << int(D::RowCalCheck) << "" << false;
    }

    void validateEdit()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        frmFsDialog &d = open();
        const QString before = d.vfgDatas()->cellText(row, 1);
        pasteInto(d.vfgDatas(), row, 1, text);
        // Moving the selection ends the edit. A refused value is dropped and the cell shows what
        // it showed before.
        d.vfgDatas()->selectCell(1, 1); // an edit kept open for correction ends here
        QCOMPARE(d.vfgDatas()->cellText(row, 1), accepted ? text : before);
    }

    // --- Compensation grid ----------------------------------------------------------------------

    void compensationWriteSendsItsValues()
    {
        SimRig rig;
        QVERIFY(rig.connect());
        frmFsDialog::Link link;
        link.connected = [&rig] { return rig.link.Connected(); };
        link.sendCompensation = [&rig](const QString &c) { return rig.link.sendCompensation(c); };
        link.modelName = [] { return QStringLiteral("TQ-5000"); };
        // The member copy gets the simulator's values, but the dialog edits rig.model itself, so
        // the simulated instrument's state is checked there.
        model = rig.model;
        dialog = std::make_unique<frmFsDialog>(link);
        dialog->setInstrument(&rig.model);
        dialog->show();
        dialog->SSTab1()->setCurrentIndex(2);
        TqGrid *g = dialog->vfgCompensation();
        // Row 10's column 1 holds the command that clicking the cell sends.
        QCOMPARE(g->cellText(10, 1), QStringLiteral("C2,W,"));

        // A group with an empty field, or a cell with a comma, never goes out: the field count
        // stays fixed and the reason is named.
        g->setCellText(10, 2, QStringLiteral("1"));
        g->setCellText(10, 3, QStringLiteral("2"));
        clickCell(g, 10, 1);
        QVERIFY(rig.commands.filter(QStringLiteral("C2,W")).isEmpty());
        QCOMPARE(boxes->requests.size(), 1);
        QVERIFY(boxTexts().at(0).contains(QStringLiteral("not a number")));
        boxes->requests.clear();
        startEdit(g, 10, 4);
        g->setEditText(QStringLiteral("abc,9"));
        // A comma would change the field count, so the cell refuses it and editProblem names the
        // value.
        QVERIFY(!g->finishEditing());
        QVERIFY(g->editProblem().contains(QStringLiteral("\"abc,9\" is not a number")));
        // Esc drops the refused edit and the cell stays empty.
        QTest::keyClick(lineEditor(g), Qt::Key_Escape);
        QTRY_VERIFY(!g->isEditing());
        QCOMPARE(g->cellText(10, 4), QString());

        // A whole group is taken and the row shows what the instrument stored.
        rig.commands.clear();
        // Eight fields, columns 2 to 9. They go out as one comma-joined command after "C2,W,".
        const QStringList values{"0", "0101", "1", "1F00", "0", "0202", "1", "1E00"};
        for (int i = 0; i < values.size(); ++i)
            g->setCellText(10, 2 + i, values.at(i));
        clickCell(g, 10, 1);
        QCOMPARE(rig.commands, QStringList{"C2,W," + values.join(',')});
        QCOMPARE(g->cellText(10, frmFsDialog::CompensationResultCol), QStringLiteral("OK"));
        // The simulated instrument stored exactly these fields.
        QCOMPARE(rig.model.CalibFields(QStringLiteral("C2")), values);

        // The read row fetches and shows the instrument's values.
        rig.commands.clear();
        // Row 9 is emptied first, so the values shown afterwards can only have come from the read.
        for (int c = 2; c < 10; ++c)
            g->setCellText(9, c, QString());
        clickCell(g, 9, 1);
        QCOMPARE(rig.commands, QStringList{"C2,R,"});
        QCOMPARE(g->cellText(9, frmFsDialog::CompensationResultCol), QStringLiteral("OK"));
        QCOMPARE(g->cellText(9, 2), values.at(0));
        QCOMPARE(g->cellText(9, 9), values.at(7));
    }

    // An instrument that does not answer, refuses, answers broken or with other values never shows
    // "OK": "Fail" names the group, the command and why, and the row keeps what it showed. An
    // unanswered command is cancelled at once by Esc.
    void compensationFailureShowsFail_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("why");
        QTest::newRow("silent") << int(SimFault::Silence) << false
                                << "the instrument did not answer \"CW,W\"";
        QTest::newRow("silent, cancelled") << int(SimFault::Silence) << true << "cancelled";
        QTest::newRow("refused") << int(SimFault::Nak) << false << "the instrument refused \"CW,W\"";
        QTest::newRow("garbled") << int(SimFault::Garbled) << false
                                 << "the instrument's answer to \"CW,W\" was broken";
        // The instrument echoes 0450 where 0456 was sent, so the write is not counted as taken.
        QTest::newRow("wrong echo") << int(SimFault::WrongEcho) << false
                                    << "the value was not taken: the instrument's answer did not confirm "
                                       "\"CW,W\" (it answered \"CW,W,0123,0450\")";
    }

    void compensationFailureShowsFail()
    {
        QFETCH(int, fault);
        QFETCH(bool, cancel);
        QFETCH(QString, why);
        SimRig rig;
        QVERIFY(rig.connect());
        frmFsDialog::Link link;
        link.connected = [&rig] { return rig.link.Connected(); };
        link.sendCompensation = [&rig](const QString &c) { return rig.link.sendCompensation(c); };
        link.failureText = [&rig] { return rig.link.CompensationFailureText(); };
        link.cancel = [&rig] { rig.link.setCancel(true); };
        // On a TQ-5500 the CO2 rows are open, so row 55's CW write can be clicked.
        link.modelName = [] { return QStringLiteral("TQ-5500"); }; // CO2 blocks open
        // Known CW fields before the failing write, so an unchanged instrument and read row can be
        // checked afterwards.
        rig.model.setCalibFields(QStringLiteral("CW"), {QStringLiteral("0001"), QStringLiteral("0002")});
        dialog = std::make_unique<frmFsDialog>(link);
        dialog->setInstrument(&rig.model);
        dialog->show();
        TqGrid *g = dialog->vfgCompensation();
        // Every CW command now meets the fault.
        rig.sim.injectFault(SimFault(fault), "CW", -1);
        g->setCellText(55, 2, QStringLiteral("0123"));
        g->setCellText(55, 3, QStringLiteral("0456"));
        QString shownWhileSending;
        // Records the result label while the command is in flight. In the cancel case, Esc is
        // queued and runs while the dialog waits for the answer.
        QObject::connect(&rig.sim, &SimInstrument::commandReceived, dialog.get(), [&](const QByteArray &) {
            shownWhileSending = dialog->lblCompensationResult()->text();
            if (cancel)
                QTimer::singleShot(0, dialog.get(), [&] { QTest::keyClick(dialog.get(), Qt::Key_Escape); });
        });
        QElapsedTimer clock;
        clock.start();
        dialog->clickCompensation(55);
        // Under two seconds shows Esc ended the wait rather than a timeout.
        if (cancel)
            QVERIFY2(clock.elapsed() < 2000, "Cancel must end the wait at once");
        QVERIFY(shownWhileSending.startsWith(QStringLiteral("Sending CW,W,0123,0456 ...")));
        QVERIFY(rig.commands.contains(QStringLiteral("CW,W,0123,0456")));
        QVERIFY(dialog->isVisible()); // Esc cancelled the command, not the dialog
        QCOMPARE(g->cellText(55, frmFsDialog::CompensationResultCol), QStringLiteral("Fail"));
        // The same text appears in the box, the result label and the result cell's tooltip: group
        // name, command, "Fail" and the reason.
        const QString text = QStringLiteral("CO2 Hot Zero: CW,W,0123,0456 Fail: %1.").arg(why);
        QCOMPARE(boxTexts(), QStringList{text});
        QCOMPARE(dialog->lblCompensationResult()->text(), text);
        QCOMPARE(g->cellToolTip(55, frmFsDialog::CompensationResultCol), text);
        // The instrument's CW field and the read row 54 still show 0001.
        QCOMPARE(rig.model.CW_sq(), QStringLiteral("0001"));
        QCOMPARE(g->cellText(54, 2), QStringLiteral("0001"));
    }

    void compensationClickIgnored_data()
    {
        QTest::addColumn<bool>("connected");
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("sent");
        QTest::newRow("disconnected") << false << "TQ-5500" << 9 << "";
        // Row 14's command cell is empty, so nothing is sent.
        QTest::newRow("empty command cell") << true << "TQ-5000" << 14 << "";
        QTest::newRow("CO2 on another model") << true << "TQ-5000" << 54 << "";
        QTest::newRow("hot coefficient on another model") << true << "TQ-5000" << 11 << "";
        QTest::newRow("CO2 on TQ-5500") << true << "TQ-5500" << 54 << "CW,R,";
        // The execute row sends its command just as read rows do.
        QTest::newRow("execute row") << true << "TQ-5000" << 8 << "C2,E,";
    }

    void compensationClickIgnored()
    {
        QFETCH(bool, connected);
        QFETCH(QString, model);
        QFETCH(int, row);
        QFETCH(QString, sent);
        fake.connected = connected;
        fake.model = model;
        frmFsDialog &d = open();
        d.SSTab1()->setCurrentIndex(2);
        TqGrid *g = d.vfgCompensation();
        const bool grey = g->cellForeColor(row, 1) == frmFsDialog::Grey;
        // A cell is grey when the model is not TQ-5500 and the row is 11 or 50 and above. TQ-5000
        // at row 54 is grey; TQ-5500 at row 54 is not; row 8 is never grey.
        QCOMPARE(grey, model != u"TQ-5500" && (row == 11 || row >= 50));
        clickCell(g, row, 1);
        // Grey rows and a disconnected link send nothing; otherwise exactly the row's command.
        QCOMPARE(fake.sent, sent.isEmpty() ? QStringList() : QStringList{sent});
    }

    void compensationWriteRowsLockedOnOtherModels()
    {
        // The fake's default model is TQ-5000.
        fake.connected = true;
        frmFsDialog &d = open();
        TqGrid *g = d.vfgCompensation();
        // On TQ-5000 these write rows take the fixed (read-only) background in their first value
        // column.
        for (int row : {13, 34, 37, 40, 52, 55, 58, 61, 64})
            QVERIFY2(g->cellBackColor(row, 2) == g->backColorFixed(), qPrintable(QString::number(row)));
        QVERIFY(g->cellBackColor(10, 2) != g->backColorFixed());
        QVERIFY(g->cellBackColor(9, 2) == g->backColorFixed());  // read rows never
        QVERIFY(g->cellBackColor(19, 3) == g->backColorFixed()); // beyond a one-value group
    }

    // --- Station list ---------------------------------------------------------------------------

    void stationKeys_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("beeps");
        // Letters, digits, blank and "-_/<>" are accepted in a station name without a refusal.
        QTest::newRow("station characters") << ""
                                            << "aZ09 -_/<>"
                                            << "aZ09 -_/<>" << 0;
        QTest::newRow("hash") << "A"
                              << "#"
                              << "A" << 1;
        QTest::newRow("comma") << "A"
                               << ","
                               << "A" << 1;
        // ü arrives as text with no key code and is still refused.
        QTest::newRow("umlaut") << "A" << QString(QChar(0xFC)) << "A" << 1;
        // A station name holds at most 16 characters; backspace at 16 is never refused.
        QTest::newRow("17th character") << QString(16, 'X') << "Y" << QString(16, 'X') << 1;
        QTest::newRow("backspace at 16") << QString(16, 'X') << "\b" << QString(15, 'X') << 0;
    }

    void stationKeys()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(int, beeps);
        frmFsDialog &d = open();
        QSignalSpy refused(&d, &frmFsDialog::keyRefused);
        // Row 0's name column.
        startEdit(d.vfgStation(), 0, 1);
        QLineEdit *e = lineEditor(d.vfgStation());
        QVERIFY(e);
        e->setText(start);
        e->setCursorPosition(int(start.size()));
        typeKeys(e, typed);
        QCOMPARE(e->text(), result);
        QCOMPARE(refused.count(), beeps);
    }

    void pastedNamesAreMarked_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("hash") << "BAD#NAME" << false;
        QTest::newRow("17 characters") << QString(17, 'A') << false;
        QTest::newRow("16 characters") << QString(16, 'A') << true;
        // An empty name is valid.
        QTest::newRow("empty") << "" << true;
    }

    void pastedNamesAreMarked()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        frmFsDialog &d = open();
        const QString before = d.vfgStation()->cellText(6, 1);
        QVERIFY(d.vfgStation()->cellBackColor(6, 1) != UnwrittenBackground);
        pasteInto(d.vfgStation(), 6, 1, text);
        // A valid name that differs from the instrument's is marked unwritten until OK and a write.
        QCOMPARE(d.vfgStation()->cellBackColor(6, 1), valid ? UnwrittenBackground : frmFsDialog::Red);
        QCOMPARE(d.vfgStation()->cellToolTip(6, 1), valid ? UnwrittenToolTip() : QString());
        int bad = -1;
        // StationListValid reports the zero-based index of the invalid row in `bad`; the message
        // says "row 7" for index 6.
        QCOMPARE(d.StationListValid(&bad), valid);
        if (valid) {
            // Pasting the original name back removes the mark: the cell turns white.
            pasteInto(d.vfgStation(), 6, 1, before); // back as it was: no mark
            QCOMPARE(d.vfgStation()->cellBackColor(6, 1), frmFsDialog::White);
            return;
        }
        QCOMPARE(bad, 6);
        // OK refuses, names the row, and writes nothing back.
        d.cmdOK()->click();
        QVERIFY(d.isVisible());
        QCOMPARE(boxes->requests.size(), 1);
        QVERIFY(
            boxes->requests.at(0).text.startsWith(QStringLiteral("Improper data found  ( Station List )")));
        QVERIFY(boxes->requests.at(0).text.contains(QStringLiteral("row 7")));
        QCOMPARE(boxes->requests.at(0).title, LoadMessage(Msg::SetupProgramTitle));
        QCOMPARE(raisedFlags(model), QStringList());
        // Export refuses too, before asking for a file.
        d.cmdStationExport()->click();
        QCOMPARE(boxes->requests.size(), 2);
        QVERIFY(fileRequests.isEmpty());
        // Corrected, the mark goes and OK goes through.
        pasteInto(d.vfgStation(), 6, 1, QStringLiteral("GOOD"));
        QCOMPARE(d.vfgStation()->cellBackColor(6, 1), UnwrittenBackground);
        d.cmdOK()->click();
        QCOMPARE(model.StationList(6), QStringLiteral("GOOD"));
        // Only the corrected row's flag is raised.
        QCOMPARE(raisedFlags(model), QStringList{"StationList(6)"});
    }

    void leftSpaceCounter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("label");
        // Counts the blanks at the start of the name: "   AB" gives 3, four blanks give 4.
        QTest::newRow("three blanks") << "   AB"
                                      << "(Left space 3)";
        QTest::newRow("no blank") << "AB"
                                  << "(Left space 0)";
        QTest::newRow("empty") << ""
                               << "(Left space 0)";
        QTest::newRow("all blanks") << "    "
                                    << "(Left space 4)";
    }

    void leftSpaceCounter()
    {
        QFETCH(QString, name);
        QFETCH(QString, label);
        model.setStationList(2, name);
        frmFsDialog &d = open();
        QApplication::setActiveWindow(&d);
        d.vfgStation()->setFocus();
        d.vfgStation()->selectCell(2, 1);
        QCOMPARE(d.lblSpaceCount()->text(), label);
        // While typing, the counter follows the editor.
        d.vfgStation()->editCurrentCell();
        QLineEdit *e = lineEditor(d.vfgStation());
        QVERIFY(e);
        e->setCursorPosition(0);
        QTest::keyClick(e, Qt::Key_Space);
        // A blank typed at position 0 adds one. The number is cut from the label after the 12
        // characters of "(Left space " and before ")", so 3 becomes 4.
        QCOMPARE(d.lblSpaceCount()->text(),
                 QStringLiteral("(Left space %1)").arg(label.mid(12).chopped(1).toInt() + 1));
        // Outside the name column the label is empty.
        d.vfgStation()->finishEditing();
        // Column 0 holds the row number, not a name, so the counter is blank there.
        d.vfgStation()->setCurrentCell(2, 0);
        QCOMPARE(d.lblSpaceCount()->text(), QString());
    }

    void importGoodFileFillsItsRows()
    {
        const QString path = tmp->filePath(QStringLiteral("in.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Lines fill rows in file order: "12,  NORTH" goes to row 0, not row 11. Leading blanks
        // are kept, and an empty name is taken as empty.
        f.write("12,  NORTH\r\n2,SOUTH\r\n3,\r\n");
        f.close();
        fileAnswer = path;
        frmFsDialog &d = open();
        d.cmdStationImport()->click();
        QCOMPARE(boxes->requests.size(), 0);
        QCOMPARE(fileRequests.size(), 1);
        QCOMPARE(fileRequests.at(0).mode, FileDialogs::Mode::Open);
        TqGrid *g = d.vfgStation();
        QCOMPARE(g->cellText(0, 1), QStringLiteral("  NORTH"));
        QCOMPARE(g->cellText(1, 1), QStringLiteral("SOUTH"));
        QCOMPARE(g->cellText(2, 1), QString());
        // Rows past the file's three lines are left alone, and row 3 raises no flag.
        QCOMPARE(g->cellText(3, 1), QStringLiteral("ST4"));
        QVERIFY(d.WorkingCopy().Change_StationList(2));
        QVERIFY(!d.WorkingCopy().Change_StationList(3));
        d.cmdOK()->click();
        QCOMPARE(model.StationList(0), QStringLiteral("  NORTH"));
        QCOMPARE(raisedFlags(model), (QStringList{"StationList(0)", "StationList(1)", "StationList(2)"}));
    }

    void importBadFileChangesNothing()
    {
        const QString path = tmp->filePath(QStringLiteral("bad.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("1,GOOD\r\n2,BAD#\r\n3,OK\r\n4,SEVENTEEN_CHARS_X\r\n");
        f.close();
        fileAnswer = path;
        frmFsDialog &d = open();
        d.cmdStationImport()->click();
        QCOMPARE(boxes->requests.size(), 1);
        QVERIFY(boxes->requests.at(0).text.contains(QStringLiteral("rows 2 and 4")));
        // A file with any bad line imports nothing, not even its good lines.
        QCOMPARE(d.vfgStation()->cellText(0, 1), QStringLiteral("ST1"));
        QCOMPARE(d.vfgStation()->cellText(1, 1), QStringLiteral("ST2"));
        QCOMPARE(raisedFlags(d.WorkingCopy()), QStringList());
        QVERIFY(d.StationListValid());

        // A file that cannot be read is reported too.
        fileAnswer = tmp->filePath(QStringLiteral("missing.csv"));
        d.cmdStationImport()->click();
        QCOMPARE(boxes->requests.size(), 2);
        QVERIFY(boxes->requests.at(1).text.contains(QStringLiteral("missing.csv")));
    }

    void exportRoundTripKeepsLeadingBlanks()
    {
        for (int i = 0; i < clsInstrument::Stations; ++i)
            model.setStationList(i, QString(i % 4, ' ') + QStringLiteral("N%1").arg(i));
        model.setStationList(9, QString());
        ClearAllChangeFlags(model);
        fileAnswer = tmp->filePath(QStringLiteral("Station.csv"));
        open().cmdStationExport()->click();
        QCOMPARE(boxTexts(), QStringList{QStringLiteral("Export Complete")});
        QCOMPARE(fileRequests.at(0).mode, FileDialogs::Mode::Save);
        QCOMPARE(fileRequests.at(0).selectedFilter, QStringLiteral("Comma separated (*.csv)"));
        const QString text = readFile(fileAnswer);
        QCOMPARE(text.count(QStringLiteral("\r\n")), 128);
        // Each line is the 1-based row number, a comma, then the name with its blanks kept. Row 10
        // holds the empty name.
        QVERIFY(text.startsWith(QStringLiteral("1,N0\r\n2, N1\r\n3,  N2\r\n")));
        QVERIFY(text.contains(QStringLiteral("\r\n10,\r\n")));
        QVERIFY(text.endsWith(QStringLiteral("128,   N127\r\n")));

        // Read back into a dialog on other names: every name comes back as it was.
        const clsInstrument exported = model;
        model = readModel();
        dialog.reset();
        // fileAnswer still points at the exported file, so the import reads it back into a dialog
        // built on a fresh readModel.
        open().cmdStationImport()->click();
        for (int i = 0; i < clsInstrument::Stations; ++i)
            QCOMPARE(dialog->vfgStation()->cellText(i, 1), exported.StationList(i));
    }

    void exportFailureIsReported()
    {
        // The folder does not exist, so the write fails with a Critical box and no file is left.
        fileAnswer = tmp->filePath(QStringLiteral("no-such-folder/Station.csv"));
        open().cmdStationExport()->click();
        QCOMPARE(boxes->requests.size(), 1);
        QCOMPARE(boxes->requests.at(0).icon, MessageBoxes::Icon::Critical);
        QVERIFY(boxes->requests.at(0).text.contains(QStringLiteral("could not be written")));
        QVERIFY(!QFile::exists(fileAnswer));
        // A cancelled dialog does nothing at all.
        fileAnswer.clear();
        dialog->cmdStationExport()->click();
        QCOMPARE(boxes->requests.size(), 1);
    }

    // --- From the main window -------------------------------------------------------------------

    // The whole road: read, change in the dialog, OK, then "Update" writes the parameter and
    // "Update2" the station name.
    void factorySettingEditsReachTheInstrument()
    {
        // The main window runs against the simulated instrument.
        AppStartOptions.simulate = true;
        QPointer<frmMain> w = new frmMain;
        w->show();
        auto *button = w->findChild<QPushButton *>(QStringLiteral("cmdFactorySetting"));
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        // Waits up to 10 s for the link and for the read button to be enabled.
        QVERIFY(
            QTest::qWaitFor([&w] { return w->link()->Connected() && w->cmdDown(1)->isEnabled(); }, 10000));
        w->cmdDown(1)->click();
        clsInstrument &m = w->instrument();
        QVERIFY(m.CommFlags() != 0);
        QCOMPARE(m.AlarmOnOff(), qint16(1));
        // Flags from the read are cleared, so only the dialog's edits raise any.
        ClearAllChangeFlags(m);
        QStringList heard;
        // Every command text the simulator receives, to show what OK sends and what Update sends.
        connect(w->simulator(), &SimInstrument::commandReceived, w,
                [&heard](const QByteArray &text) { heard << QString::fromLatin1(text); });

        bool seen = false;
        // Runs inside the dialog's modal loop started by the button click. seen stays false if no
        // frmFsDialog is active.
        QTimer::singleShot(0, w, [&seen] {
            auto *d = qobject_cast<frmFsDialog *>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = d->gridsBuilt();
            pasteInto(d->vfgDatas(), frmFsDialog::RowAlarmOnOff, 1, QStringLiteral("Off"));
            pasteInto(d->vfgStation(), 6, 1, QStringLiteral("  GATE"));
            d->cmdOK()->click();
        });
        button->click();
        QVERIFY(seen);
        QCOMPARE(m.AlarmOnOff(), qint16(0));
        QCOMPARE(raisedFlags(m), (QStringList{"AlarmOnOff", "StationList(6)"}));
        // OK only changes the model; nothing reaches the instrument until Update.
        QVERIFY(heard.isEmpty()); // OK itself sends nothing

        boxes->yesNoAnswer = MessageBoxes::Answer::Yes;
        w->cmdOption(0)->click();
        // Update sends the alarm function as 0.
        QVERIFY(heard.contains(QStringLiteral("AF,W,0")));
        heard.clear();
        w->cmdOption(7)->click();
        // Update2 sends the station number as four digits and the name with its leading blanks,
        // padded with blanks to 16 characters: 2 + 4 + 10.
        QVERIFY(heard.contains(QStringLiteral("XS,W,0006,  GATE          ")));
        QCOMPARE(w->simulator()->device().station(6).left(6), QByteArray("  GATE"));
        QCOMPARE(w->simulator()->device().field("AF"), QByteArray("0"));
        delete w.data();
    }
};

QTEST_MAIN(tst_frmfsdialog)
#include "tst_frmfsdialog.moc"
