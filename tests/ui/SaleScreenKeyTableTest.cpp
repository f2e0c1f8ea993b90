// The sale screen's key table (Ctrl+J) and screen lock (Ctrl+K): a key
// recorded and saved in the table runs its command at once; the lock holds
// until its password is typed again.
#include "checkout/TfrmQTXSPay.h"
#include "devices/TfrmDoubelScreen.h"
#include "sales/TfrmSelectEmployee.h"
#include "operators/TfrmLockScreen.h"
#include "settings/TfrmFunKeySet.h"
#include "ui/SaleScreenFixture.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

using namespace zarel;
using namespace zarel::test;

namespace {

// Finds the first row whose FunName matches exactly, or -1 when there is none. The tests use the
// result both for the table's rows and for the grid's model, so both must keep the same order.
int rowOf(const FuncKeyTable& t, const char* funName)
{
    for (int i = 0; i < t.rows().size(); ++i)
        if (t.rows().at(i).FunName == QLatin1String(funName)) return i;
    return -1;
}

// The target is looked up again on each call, so a run of presses follows the focus as Tab or
// Enter moves it. The window itself gets the key only when nothing in it has the focus.
void pressIn(QWidget& w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, key, mods);
}

// Reads the key back from the database, not from the dialog's own table, so it tells a saved key
// from one that is merely recorded.
QString storedKey(TDMFM& dm, const char* funName)
{
    return scalar(dm.conClient(), QStringLiteral("Select NewKeyString From FuncKeySet Where FunName=:F"),
                  {{QStringLiteral("F"), QString::fromLatin1(funName)}})
        .toString();
}

TEST_F(SaleScreenTest, KeyRecordedAndSavedRunsItsCommandAtOnce)
{
    open();
    scan(kTeeBlackM);
    scan(kTote);
    Modals modals;
    // Registered before Ctrl+J is pressed, because the handler must be in place when the dialog
    // opens. It also has to close the dialog itself.
    modals.on<TfrmFunKeySet>([this](TfrmFunKeySet& w) {
        EXPECT_EQ(s(w.windowTitle()), "自定义按键");
        const int present = rowOf(w.table(), "Present");
        // A failed ASSERT leaves only this lambda; the test body goes on after the press.
        ASSERT_GE(present, 0);
        // Keys are recorded into the current row, so the row is chosen before the first press.
        w.dbgKeys->setCurrentIndex(w.dbgKeys->model()->index(present, 0));
        pressIn(w, Qt::Key_F5, Qt::ShiftModifier);
        EXPECT_EQ(s(w.dbgKeys->model()->index(present, 2).data().toString()), "Shift+F5");
        // Each press replaces the whole text of the row: Shift+F5 gives way to Ctrl when the
        // modifier goes down alone, and that to Ctrl+P when P follows.
        pressIn(w, Qt::Key_Control, Qt::ControlModifier);
        EXPECT_EQ(s(w.table().rows().at(present).NewKeyString), "Ctrl");
        pressIn(w, Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(s(w.table().rows().at(present).NewKeyString), "Ctrl+P");
        EXPECT_EQ(w.dbgKeys->currentIndex().row(), present);
        w.btnOK->click();
        EXPECT_TRUE(w.isVisible()) << "the dialog stays open after saving";
        // OK has already saved, so Cancel merely closes here; the stored key is still Ctrl+P
        // afterwards.
        w.btnCancel->click();
    });
    press(Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    expectBoxes(dir.prompter, {hintOf("保存成功！")}, "save");
    EXPECT_EQ(s(storedKey(dm, "Present")), "Ctrl+P");

    reactivate();
    // Drops the hint of the save, so that the empty list expected below covers just the presses
    // that follow.
    dir.prompter.clear();
    press(Qt::Key_F9);
    EXPECT_EQ(s(line(1, "Memo").toString()), "") << "F9 is no longer the present's key";
    press(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(s(line(1, "Memo").toString()), "[Present]");
    EXPECT_EQ(number(1, "Price"), 0);
    expectBoxes(dir.prompter, {}, "present by its new key");

    // The label still runs its command, whatever its key is now.
    scan(kSocks);
    auto* label = screen->findChild<QWidget*>(QStringLiteral("lblPresent"));
    ASSERT_NE(label, nullptr);
    QTest::mouseClick(label, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(s(line(2, "Memo").toString()), "[Present]");
}

// A key table that gives the payment the shopping guide's F2 and the help a
// text that is no key: one hint when the screen opens names both commands
// and their keys now; F12 pays, F2 is the guide's, F1 the help's.
TEST_F(SaleScreenTest, KeysThatCannotBeTakenFallBackWithOneHint)
{
    // Both rows are changed before the screen is built, because the keys are checked and the hint
    // is raised while it opens.
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='F2' Where FunName='Gathering'"));
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='Ctrl+Hlep!' Where FunName='Help'"));
    screen = std::make_unique<TfrmQTSale>(dm, clock);
    screen->show();
    ASSERT_TRUE(test::activated(screen.get()));
    QApplication::processEvents();
    expectBoxes(dir.prompter,
                {hintOf("The function key table (Ctrl+J) gives some commands a key they can not have:\r\n"
                        "[Open the help file] now has the key F1 (\"Ctrl+Hlep!\" is no key)\r\n"
                        "[Take the payment of the bill] now has the key F12 (F2 is the key of [Choose the shopping "
                        "guide of the bill])")},
                "the opening");
    dir.prompter.clear();

    scan(kTote);
    Modals modals;
    modals.on<TfrmQTXSPay>([](TfrmQTXSPay& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    press(Qt::Key_F12);
    reactivate();
    EXPECT_EQ(modals.driven, 1) << "F12 opens the payment";
    EXPECT_EQ(modals.failSafes, 0);
    // The running count goes on from the payment window, so the guide window brings it to 2.
    modals.on<TfrmSelectEmployee>([](TfrmSelectEmployee& w) { QTest::keyClick(w.suiEdtInput, Qt::Key_Escape); });
    press(Qt::Key_F2);
    reactivate();
    EXPECT_EQ(modals.driven, 2) << "F2 opens the guide window";
    expectBoxes(dir.prompter, {}, "F12 and F2");
}

// By keys alone in the key table: Down moves through the rows and records
// nothing, another command's key is refused with a hint naming it, a free
// key is recorded, Tab and Enter reach and press OK. Back on the sale screen
// the label shows the new key, which holds the bill; F4 is still the card's.
TEST_F(SaleScreenTest, KeyTableMovesByKeysRefusesTakenKeysAndTheLabelsShowTheNewKey)
{
    open();
    Modals modals;
    // Filled while the dialog is open and compared after it has closed, so it lives outside the
    // handler.
    std::string focusAfterTabs;
    modals.on<TfrmFunKeySet>([&](TfrmFunKeySet& w) {
        ASSERT_EQ(w.dbgKeys->currentIndex().row(), 0);
        // Nine steps from row 0 end on row 9, which must be the row of HaltBill. A change in the
        // order of the commands needs another count here.
        for (int i = 0; i < 9; ++i) pressIn(w, Qt::Key_Down);
        EXPECT_EQ(w.dbgKeys->currentIndex().row(), 9) << "Down moves";
        const int halt = rowOf(w.table(), "HaltBill");
        EXPECT_EQ(w.dbgKeys->currentIndex().row(), halt);
        for (const FuncKeyRow& r : w.table().rows()) EXPECT_EQ(s(r.NewKeyString), "") << s(r.FunName);
        // F4 is refused although the loop above found no recorded key in any row: a command with
        // an empty NewKeyString still holds its default key.
        pressIn(w, Qt::Key_F4);
        EXPECT_EQ(s(w.table().rows().at(halt).NewKeyString), "");
        pressIn(w, Qt::Key_Control, Qt::ControlModifier);
        pressIn(w, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(s(w.dbgKeys->model()->index(halt, 2).data().toString()), "Ctrl+H");
        EXPECT_EQ(w.dbgKeys->currentIndex().row(), halt) << "a recorded key does not move";
        pressIn(w, Qt::Key_Tab);
        pressIn(w, Qt::Key_Tab);
        // Read before Enter, to show that two Tabs from the grid reach the button which Enter then
        // presses.
        focusAfterTabs = s(w.focusWidget() ? w.focusWidget()->objectName() : QString());
        pressIn(w, Qt::Key_Return); // presses OK
        EXPECT_TRUE(w.isVisible()) << "the dialog stays open after saving";
        pressIn(w, Qt::Key_Escape);
    });
    press(Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(focusAfterTabs, "btnOK");
    expectBoxes(dir.prompter,
                {hintOf("F4 is already the key of [Put a member card on the bill]!"), hintOf("保存成功！")},
                "key table");
    EXPECT_EQ(s(storedKey(dm, "HaltBill")), "Ctrl+H");
    // Exactly one row has a key of its own, so the refused F4 was not saved and the untouched rows
    // stayed empty.
    EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("Select Count(*) From FuncKeySet Where NewKeyString<>''")).toInt(), 1);

    reactivate();
    EXPECT_EQ(s(screen->findChild<QLabel*>(QStringLiteral("lblHaltBill"))->text()), "Halt bill          [Ctrl+H]");
    EXPECT_EQ(s(screen->findChild<QLabel*>(QStringLiteral("lblMemberCard"))->text()), "Member Card     [F4]");
    EXPECT_EQ(s(screen->findChild<QLabel*>(QStringLiteral("lblPrice"))->text()), "Price       [Right Arrow/F7]");
    EXPECT_EQ(s(screen->findChild<QLabel*>(QStringLiteral("suiEdtGoodsKey"))->text()), "[F5]");
    dir.prompter.clear();
    scan(kTote);
    press(Qt::Key_F10);
    expectBoxes(dir.prompter, {}, "F10 is no longer the hold's key");
    // The answer is set before the press because the question is asked during it. It is No, so the
    // test checks the question alone.
    dir.prompter.answers = {false};
    press(Qt::Key_H, Qt::ControlModifier);
    expectBoxes(dir.prompter, {questionBox("Hint", "Are you sure to halt the bill?")}, "Ctrl+H holds");
}

TEST_F(SaleScreenTest, RestoringDefaultsThenCancelKeepsTheTable)
{
    dm.conClient().exec(QStringLiteral("Update FuncKeySet Set NewKeyString='Ctrl+P' Where FunName='Present'"));
    open();
    Modals modals;
    modals.on<TfrmFunKeySet>([](TfrmFunKeySet& w) {
        // Restoring empties NewKeyString in every row, which stands for the default keys. This
        // changes the dialog's table alone; without OK the stored Ctrl+P remains.
        w.btnRestore->click();
        for (const FuncKeyRow& r : w.table().rows()) EXPECT_TRUE(r.NewKeyString.isEmpty()) << s(r.FunName);
        pressIn(w, Qt::Key_Escape); // the common Esc closes, nothing recorded
    });
    press(Qt::Key_J, Qt::ControlModifier);
    ASSERT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(storedKey(dm, "Present")), "Ctrl+P");
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(SaleScreenTest, LockHoldsUntilItsPasswordIsTypedAgain)
{
    open();
    bool unlockShown = false;
    Modals modals;
    modals.on<TfrmLockScreen>([&](TfrmLockScreen& w) {
        EXPECT_EQ(s(w.windowTitle()), "Lock machine");
        pressIn(w, Qt::Key_Return);
        EXPECT_EQ(w.focusWidget(), w.edtPassword) << "an empty password keeps the focus";
        QTest::keyClicks(w.edtPassword, "Ab1");
        pressIn(w, Qt::Key_Return);
        ASSERT_EQ(w.focusWidget(), w.edtConfirmPassword);
        // Differs from the first entry in case alone and is refused. The refused text is left
        // selected, so typing Ab1 next replaces it; otherwise the field would hold ab1Ab1.
        QTest::keyClicks(w.edtConfirmPassword, "ab1");
        pressIn(w, Qt::Key_Return);
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(s(w.edtConfirmPassword->selectedText()), "ab1");
        QTest::keyClicks(w.edtConfirmPassword, "Ab1");
        pressIn(w, Qt::Key_Return);
        EXPECT_FALSE(w.isVisible());
        // The session already holds the password when the lock window has closed, ready for the
        // unlock window to compare with.
        EXPECT_EQ(s(dm.session.LockPassword), "Ab1");
        modals.on<TfrmOpenLock>([&](TfrmOpenLock& u) {
            unlockShown = true;
            EXPECT_TRUE(u.windowFlags().testFlag(Qt::FramelessWindowHint));
            pressIn(u, Qt::Key_Escape);
            u.close();
            EXPECT_TRUE(u.isVisible()) << "neither Esc nor closing ends the lock";
            // Wrong in case alone, so the window stays and selects the text for the next try to
            // overwrite.
            QTest::keyClicks(u.edtPassword, "AB1");
            pressIn(u, Qt::Key_Return);
            EXPECT_TRUE(u.isVisible()) << "compared exactly";
            EXPECT_EQ(s(u.edtPassword->selectedText()), "AB1");
            QTest::keyClicks(u.edtPassword, "Ab1");
            pressIn(u, Qt::Key_Return);
            EXPECT_FALSE(u.isVisible());
        });
    });
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(unlockShown);
    EXPECT_EQ(modals.failSafes, 0);
    // Unlocking clears the password, so an empty LockPassword means that no lock is set.
    EXPECT_TRUE(dm.session.LockPassword.isEmpty());
    // One hint for each refused Enter, in order: empty, not matching, wrong at unlocking. Esc and
    // close on the unlock window add none.
    expectBoxes(dir.prompter,
                {hintOf("The password can not be empty!"),
                 hintOf("The password is not consistent with the affirmed password!"),
                 hintOf("The password you input is wrong!")},
                "lock");
}

TEST_F(SaleScreenTest, EscOnTheLockWindowLeavesTheTillOpen)
{
    open();
    Modals modals;
    modals.on<TfrmLockScreen>([](TfrmLockScreen& w) {
        QTest::keyClicks(w.edtPassword, "Ab1");
        pressIn(w, Qt::Key_Return);
        QTest::keyClicks(w.edtConfirmPassword, "Ab1");
        // Both entries match, so Enter would set the lock here; Esc leaves without storing the
        // password.
        pressIn(w, Qt::Key_Escape);
    });
    bool unlockShown = false;
    // Should the unlock window appear after all, this handler types the password and records that
    // it was shown.
    modals.on<TfrmOpenLock>([&](TfrmOpenLock& u) {
        unlockShown = true;
        QTest::keyClicks(u.edtPassword, "Ab1");
        pressIn(u, Qt::Key_Return);
    });
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(modals.driven, 1);
    EXPECT_FALSE(unlockShown);
    EXPECT_TRUE(dm.session.LockPassword.isEmpty());
    EXPECT_EQ(modals.failSafes, 0);
}

TEST_F(SaleScreenTest, CtrlDReplacesTheCustomerScreen)
{
    open();
    auto customerScreens = [] {
        // A QPointer turns null when its widget is destroyed, so the list can be checked after the
        // window it names is gone.
        QList<QPointer<QWidget>> found;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmDoubelScreen") && w->isVisible()) found << w;
        return found;
    };
    press(Qt::Key_D, Qt::ControlModifier);
    const QList<QPointer<QWidget>> first = customerScreens();
    ASSERT_EQ(first.size(), 1);
    EXPECT_TRUE(qobject_cast<TfrmDoubelScreen*>(first.first().data()));
    reactivate();
    press(Qt::Key_D, Qt::ControlModifier);
    const QList<QPointer<QWidget>> second = customerScreens();
    ASSERT_EQ(second.size(), 1);
    // Null means deleted; a window that was merely hidden would also be left out of the second
    // list.
    EXPECT_TRUE(first.first().isNull()) << "the first window is gone";
    // Removes the remaining customer window, so that it does not outlast the test.
    qDeleteAll(second);
}

} // namespace
