// The member card window and its password dialog, driven by keys on both work
// modes: the demo head office online, the local file offline.
#include "cards/CardTestRows.h"

#include "app/PosSession.h"
#include "cards/TfrmCardPSWInput.h"
#include "cards/TfrmSelectCards.h"
#include "ui/ModalDriver.h"
#include "support/TestHelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::Box;
using zarel::test::expectBoxes;
using zarel::test::Modals;

namespace {

Box hint(const char* text) { return test::hintBox(text); }

const char* const kEmpty = "You have not input the number of the member card!";
const char* const kWrong = "The member card number input is wrong!";
const char* const kStopped = "The number of the member card input can not be used now!";
const char* const kExpired = "The number of the member card input has expired!";
const char* const kWrongPassword = "The  password you input is wrong! ";

// A key pressed where the focus is.
void press(QWidget& window, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    // focusWidget() gives the child that holds the focus within this window, even while the
    // desktop has another window active. It is null when no child has it, and then the window
    // itself gets the key.
    QTest::keyClick(window.focusWidget() ? window.focusWidget() : &window, key, mods);
}

// Where the window's focus is (or goes once the window is active again).
bool focusOn(QWidget& window, const QWidget* control)
{
    // QWidget::hasFocus() would be false while the window is inactive, so the window's own record
    // of its focus is compared instead.
    return window.focusWidget() == control;
}

// Waits until a window the driver got is active, so that keys move the focus
// as they do for the cashier.
void waitActive(QWidget& window)
{
    EXPECT_TRUE(test::activated(&window)) << window.objectName().toStdString();
}

// Types into the code box and presses Enter there.
void lookUp(TfrmSelectCards& w, const char* typed)
{
    // Typing replaces selected text but is added to unselected text. Callers need an empty box or
    // one whose content is selected.
    QTest::keyClicks(w.suiEdtCardCode, QString::fromUtf8(typed));
    QTest::keyClick(w.suiEdtCardCode, Qt::Key_Return);
}

// Everything the window shows of a card.
struct Shown {
    QString cardType, salesType, holder, sendOperator, sendDate, beginDate, discount, amount, points;
    // These three are about visibility and not text: the balance line, the F4 button and the F5
    // button.
    bool balance = false, f4 = false, f5 = false;
};

Shown shown(const TfrmSelectCards& w)
{
    // The values must follow the order of the members of Shown, as they are matched by position.
    // The balance counts as shown when both its caption and its figure are visible.
    return {w.lblCardType->text(),   w.lblSalesType->text(),
            w.lblHolderName->text(), w.lblSendOperator->text(),
            w.lblSendDate->text(),   w.lblBeginDate->text(),
            w.lblDiscount->text(),   w.lblAmount->text(),
            w.lblPointTotal->text(), w.lblAmountCaption->isVisible() && w.lblAmount->isVisible(),
            w.suiBtPoint->isVisible(), w.suiBtAddMoney->isVisible()};
}

// The look of the window while no card is shown: empty texts, and no balance line, F4 or F5. The
// button for changing the password is the exception and stays visible.
void expectCleared(const TfrmSelectCards& w, const std::string& ctx)
{
    const Shown v = shown(w);
    // The amount is checked too, although its label is hidden: a leftover figure would come back
    // with the next saving card.
    for (const QString& t : {v.cardType, v.salesType, v.holder, v.sendOperator, v.sendDate, v.beginDate,
                             v.discount, v.amount, v.points})
        EXPECT_EQ(s(t), "") << ctx;
    EXPECT_FALSE(v.balance) << ctx;
    EXPECT_FALSE(v.f4) << ctx;
    EXPECT_FALSE(v.f5) << ctx;
    EXPECT_TRUE(w.suiBtChangePSW->isVisible()) << ctx;
}

using SelectCardsTest = test::CardTill;

// A refused entry gives one hint, stays in the box for correction and leaves the window open.
// Nothing may reach blnSave or the session. The rows go by code and by telephone, with Enter and
// with the OK button.
TEST_P(SelectCardsTest, RefusalsGiveTheirHintAndKeepTheTextSelected)
{
    static const struct {
        // Taken as plain text, so the row with the quotes is searched for as it stands and finds
        // no card.
        const char* typed;
        const char* hint;
        bool clickOk = false; // the mouse on "OK [F12]" instead of Enter
    } cases[] = {
        {"", kEmpty},
        {"   ", kEmpty},
        {"9999999999", kWrong},
        {"' or '1'='1", kWrong},
        {"9999999999", kWrong, true},
        {" 8800000006 ", kStopped}, // trimmed before the lookup
        {"13900000006", kStopped},  // the same card by telephone
        {"8800000007", kExpired},   // valid until a year ago
        {"8800000008", kExpired},   // valid only until before its issue
        {"8890000008", kExpired},   // the same, with the valid date still ahead
        {"8890000007", kExpired},   // valid until yesterday
        {"8890000007", kExpired, true},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string("\"") + c.typed + "\"" + (c.clickOk ? " by OK" : "") + mode();
        dir.prompter.clear();
        TfrmSelectCards window(dm, clock);
        Modals modals;
        bool open = false, focused = false;
        QString text, selected;
        // The handler runs inside window.exec() and has to be registered first. It copies what it
        // sees into locals, which are checked once the window has closed.
        modals.on<TfrmSelectCards>([&](TfrmSelectCards& w) {
            waitActive(w);
            if (c.clickOk) {
                QTest::keyClicks(w.suiEdtCardCode, QString::fromUtf8(c.typed));
                QTest::mouseClick(w.suiBtOK, Qt::LeftButton);
            } else {
                lookUp(w, c.typed);
            }
            // Read before Esc, so the values describe the window just after the refusal.
            open = w.isVisible();
            focused = focusOn(w, w.suiEdtCardCode);
            text = w.suiEdtCardCode->text();
            selected = w.suiEdtCardCode->selectedText();
            expectCleared(w, ctx);
            press(w, Qt::Key_Escape);
        });
        EXPECT_EQ(window.exec(), QDialog::Rejected) << ctx;
        EXPECT_EQ(modals.failSafes, 0) << ctx;
        expectBoxes(dir.prompter, {hint(c.hint)}, ctx);
        EXPECT_TRUE(open) << ctx;
        EXPECT_TRUE(focused) << ctx;
        // The box keeps the text as typed: " 8800000006 " is trimmed for the lookup and still has
        // its spaces here.
        EXPECT_EQ(s(text), c.typed) << ctx;
        // This compares pointers, which works because the rows use the constant kEmpty itself. For
        // those rows no selection is asked for, as there is no code to correct.
        if (c.hint != kEmpty) {
            EXPECT_EQ(s(selected), c.typed) << ctx;
        }
        EXPECT_FALSE(window.blnSave) << ctx;
        EXPECT_EQ(s(dir.session.CardCode), "") << ctx;
        EXPECT_EQ(dir.session.CardKind, CardKind::None) << ctx;
    }
}

// Follows a found card from the lookup to the session. Names and types are compared with the
// card's row in the shared test data, while the table below gives what the window works out, such
// as a discount of 0 that is shown as 100, or a telephone number that leads to the card's code. A
// card valid until today is still taken.
TEST_P(SelectCardsTest, AFoundCardIsShownAndPutOnTheBill)
{
    static const struct {
        const char* typed;
        const char* code;
        // Kept as text because the labels show text. The same value is later compared with the
        // session's number turned into text.
        const char* discount;
        const char* points;
        // The number behind CardKind. 2 is a saving card, which shows a balance and the F5 button.
        int kind;
        // The number behind BillDiscountMode that the card puts on the session.
        int mode;
        // Does not follow from the kind: the common card with 1500 points has the F4 button, the
        // saving card with 80 points has not.
        bool f4;
    } cases[] = {
        {"8890000014", "8890000014", "95", "1500", 1, 1, true},     // Total consumption, tier 1000-4999
        {"13944444414", "8890000014", "95", "1500", 1, 1, true},    // the same by telephone
        {"8890000015", "8890000015", "100", "150", 1, 1, false},    // Discount 0, no valid date, StopFlag null
        {"8890000009", "8890000009", "85", "120", 1, 1, false},     // unknown card type and concession
        {"8890000010", "8890000010", "100", "130", 1, 1, false},    // "saving card" is a common card
        {"8890000012", "8890000012", "100", "999.5", 2, 1, true},   // saving, between two tiers
        {"8890000016", "8890000016", "100", "80", 2, 2, false},     // saving, at member price
        {"13966666666", "13966666666", "100", "80", 1, 2, false},   // code before another card's telephone
        {"8890000006", "8890000006", "95", "90", 1, 1, false},      // valid until today
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.typed) + mode();
        const auto* row = test::findCardRow(QString::fromUtf8(c.code));
        ASSERT_NE(row, nullptr) << ctx;
        dir.prompter.clear();
        // The rows share one session, and the card taken by the row before would otherwise still
        // be in it.
        dir.session.CardCode.clear();
        TfrmSelectCards window(dm, clock);
        Modals modals;
        Shown v;
        bool okFocused = false, open = false, savedBeforeClosing = false;
        modals.on<TfrmSelectCards>([&](TfrmSelectCards& w) {
            waitActive(w);
            lookUp(w, c.typed);
            v = shown(w);
            // A found card moves the focus to OK, so that a second Enter takes it without the
            // mouse.
            okFocused = focusOn(w, w.suiBtOK);
            open = w.isVisible();
            // Read before the closing Enter, to show that the lookup sets blnSave and not the
            // closing.
            savedBeforeClosing = w.blnSave;
            press(w, Qt::Key_Return); // Enter on "OK [F12]" takes the card
        });
        EXPECT_EQ(window.exec(), QDialog::Accepted) << ctx;
        EXPECT_EQ(modals.failSafes, 0) << ctx;
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << ctx << ": " << s(dir.prompter.texts().join(" | "));
        EXPECT_TRUE(open && okFocused && savedBeforeClosing) << ctx;
        EXPECT_TRUE(window.blnSave) << ctx;

        const bool saving = c.kind == 2;
        EXPECT_EQ(s(v.cardType), row->cardType) << ctx;
        EXPECT_EQ(s(v.salesType), row->salesType) << ctx;
        EXPECT_EQ(s(v.holder), row->holder) << ctx;
        EXPECT_EQ(s(v.sendOperator), row->sendOperator) << ctx;
        // Dates are counted from the fixture's today, so the test does not age: a card issued 30
        // days ago must show today minus 30.
        EXPECT_EQ(s(v.sendDate), s(today.addDays(-row->issuedDaysAgo).toString("yyyy-MM-dd"))) << ctx;
        // lblBeginDate shows the day until which the card is valid. validInDays is optional, and a
        // card without it shows an empty text.
        EXPECT_EQ(s(v.beginDate),
                  row->validInDays ? s(today.addDays(*row->validInDays).toString("yyyy-MM-dd")) : "")
            << ctx;
        EXPECT_EQ(s(v.discount), c.discount) << ctx;
        EXPECT_EQ(s(v.points), c.points) << ctx;
        EXPECT_EQ(v.balance, saving) << ctx;
        if (saving) {
            EXPECT_EQ(s(v.amount), s(QString::number(row->amount))) << ctx;
        }
        EXPECT_EQ(v.f5, saving) << ctx;
        EXPECT_EQ(v.f4, c.f4) << ctx;

        const PosSession& session = dir.session;
        EXPECT_EQ(s(session.CardCode), c.code) << ctx;
        EXPECT_EQ(int(session.CardKind), c.kind) << ctx;
        EXPECT_EQ(s(session.CardPriceType), row->salesType) << ctx;
        EXPECT_EQ(s(QString::number(session.CardDiscount)), c.discount) << ctx;
        EXPECT_EQ(int(session.BillDiscountMode), c.mode) << ctx;
    }
}

// Points and balances summed as binary doubles read as the decimals they are.
TEST_P(SelectCardsTest, FiguresReadAsTheirDecimals)
{
    // 0.1 + 0.2 is stored as 0.30000000000000004. The label must read 0.3, so the figures have to
    // be rounded before they are turned into text.
    dm.current().exec("update QTCards set PointTotal=:Points, Amount=:Amount where CardsCode='8890000012'",
                      {{"Points", 0.1 + 0.2}, {"Amount", 10.1 + 20.2}});
    TfrmSelectCards window(dm, clock);
    Modals modals;
    Shown v;
    modals.on<TfrmSelectCards>([&](TfrmSelectCards& w) {
        waitActive(w);
        lookUp(w, "8890000012");
        v = shown(w);
        press(w, Qt::Key_Return);
    });
    EXPECT_EQ(window.exec(), QDialog::Accepted) << mode();
    EXPECT_EQ(s(v.points), "0.3") << mode();
    EXPECT_EQ(s(v.amount), "30.3") << mode();
}

// A card with a password is tried with a wrong one and then the right one in the same dialog. The
// second row finds its card by telephone and first tries the password of another card, so the
// check must go by the card found. An empty password is wrong as well, and apostrophes are allowed
// in both code and password.
TEST_P(SelectCardsTest, APasswordIsAskedAndCheckedAgainstTheFoundCard)
{
    static const struct {
        const char* typed;
        const char* wrong;
        const char* right;
        const char* code;
        // The expected balance doubles as a flag: a null pointer means that the balance line must
        // be hidden.
        const char* balance; // nullptr: no balance line
    } cases[] = {
        {"8800000004", "1111", "8888", "8800000004", "500"},
        {"13977777777", "3333", "2222", "8890000002", nullptr}, // 3333 is the other card's
        {"13900000009", "", "1234", "8800000009", nullptr},
        {"O'Neil-77", "its", "it's", "O'Neil-77", nullptr},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.typed) + mode();
        dir.prompter.clear();
        dir.session.CardCode.clear();
        TfrmSelectCards window(dm, clock);
        Modals modals;
        QString caption, prompt, startText, dialogCard, selectedAfterWrong;
        // -1 is no echo mode, so the check below fails if the dialog's handler did not run.
        int echo = -1, maskChar = 0;
        bool entryFocused = false, openAfterWrong = false;
        QList<QString> boxesAtWrong;
        // Registered along with the handler of the card window because the two nest: lookUp()
        // there opens this dialog and comes back when it has closed. That is why the card can be
        // read straight after lookUp().
        modals.on<TfrmCardPSWInput>([&](TfrmCardPSWInput& d) {
            waitActive(d);
            caption = d.windowTitle();
            prompt = d.lblMsg->text();
            startText = d.suiEdtInput->text();
            entryFocused = focusOn(d, d.suiEdtInput);
            echo = d.suiEdtInput->echoMode();
            // The masking character comes from the style and is asked for with the entry itself,
            // so a setting made on this entry is seen too.
            maskChar = d.suiEdtInput->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr,
                                                          d.suiEdtInput);
            // The card whose password is asked for. After a lookup by telephone it must be the
            // code of the card and not the number typed.
            dialogCard = d.cardsCode();
            QTest::keyClicks(d.suiEdtInput, QString::fromUtf8(c.wrong));
            press(d, Qt::Key_Return);
            openAfterWrong = d.isVisible();
            // The wrong password is selected, so the right one typed next replaces it and is not
            // added to it.
            selectedAfterWrong = d.suiEdtInput->selectedText();
            boxesAtWrong = dir.prompter.texts();
            QTest::keyClicks(d.suiEdtInput, QString::fromUtf8(c.right)); // replaces the selection
            press(d, Qt::Key_Return);
        });
        Shown v;
        bool okFocused = false;
        modals.on<TfrmSelectCards>([&](TfrmSelectCards& w) {
            waitActive(w);
            lookUp(w, c.typed);
            v = shown(w);
            okFocused = focusOn(w, w.suiBtOK);
            press(w, Qt::Key_Return); // on "OK [F12]": takes the card
        });
        EXPECT_EQ(window.exec(), QDialog::Accepted) << ctx;
        EXPECT_EQ(modals.driven, 2) << ctx;
        EXPECT_EQ(modals.failSafes, 0) << ctx;
        EXPECT_EQ(s(caption), "Input member card password") << ctx;
        EXPECT_EQ(s(prompt), "Password:") << ctx;
        EXPECT_EQ(s(startText), "") << ctx;
        EXPECT_TRUE(entryFocused) << ctx;
        EXPECT_EQ(echo, QLineEdit::Password) << ctx;
        EXPECT_EQ(maskChar, '*') << ctx;
        EXPECT_EQ(s(dialogCard), c.code) << ctx;
        EXPECT_TRUE(openAfterWrong) << ctx;
        EXPECT_EQ(s(selectedAfterWrong), c.wrong) << ctx;
        EXPECT_EQ(boxesAtWrong, QList<QString>{QString::fromUtf8(kWrongPassword)}) << ctx;
        // The same single hint as at the wrong attempt, so the right password raised no box of its
        // own.
        expectBoxes(dir.prompter, {hint(kWrongPassword)}, ctx);

        EXPECT_TRUE(window.blnSave) << ctx;
        EXPECT_TRUE(okFocused) << ctx;
        EXPECT_EQ(s(dir.session.CardCode), c.code) << ctx;
        EXPECT_EQ(s(v.holder), test::findCardRow(QString::fromUtf8(c.code))->holder) << ctx;
        EXPECT_EQ(v.balance, c.balance != nullptr) << ctx;
        if (c.balance) {
            EXPECT_EQ(s(v.amount), c.balance) << ctx;
        }
    }
}

// Giving up on the password must look as if nothing was found: no box, no card data, the code
// still selected and an empty CardCode in the session. The right password is typed but not
// confirmed, so a dialog that took its text on closing would fail here.
TEST_P(SelectCardsTest, LeavingThePasswordDialogEndsTheLookupSilently)
{
    for (const bool cancelButton : {false, true}) {
        const std::string ctx = std::string(cancelButton ? "Cancel" : "Esc") + mode();
        dir.prompter.clear();
        TfrmSelectCards window(dm, clock);
        Modals modals;
        modals.on<TfrmCardPSWInput>([&](TfrmCardPSWInput& d) {
            waitActive(d);
            QTest::keyClicks(d.suiEdtInput, QStringLiteral("8888")); // right, but not confirmed
            if (cancelButton)
                d.suiBtCancel->click();
            else
                press(d, Qt::Key_Escape);
        });
        bool open = false, focused = false;
        QString selected;
        modals.on<TfrmSelectCards>([&](TfrmSelectCards& w) {
            waitActive(w);
            lookUp(w, "8800000004");
            w.activateWindow(); // as the desktop does when the password dialog goes
            waitActive(w);
            open = w.isVisible();
            focused = focusOn(w, w.suiEdtCardCode);
            selected = w.suiEdtCardCode->selectedText();
            expectCleared(w, ctx);
            press(w, Qt::Key_Escape);
        });
        window.exec();
        EXPECT_EQ(modals.driven, 2) << ctx;
        EXPECT_EQ(modals.failSafes, 0) << ctx;
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << ctx << ": " << s(dir.prompter.texts().join(" | "));
        EXPECT_TRUE(open && focused) << ctx;
        EXPECT_EQ(s(selected), "8800000004") << ctx;
        EXPECT_FALSE(window.blnSave) << ctx;
        EXPECT_EQ(s(dir.session.CardCode), "") << ctx;
    }
}

// One window is led through a found card, refused commands, a return to the code box and two
// failed lookups. The card found first must survive them all, since it is replaced by another
// found card and not by a miss.
TEST_P(SelectCardsTest, KeysAndALaterFailedLookupKeepTheCardFoundBefore)
{
    TfrmSelectCards window(dm, clock);
    Modals modals;
    const std::string ctx = mode();
    QStringList log; // what went wrong inside the window, step by step
    // Notes a failed step and goes on, so that the handler still gets to the F12 that closes the
    // window. The steps that failed are then reported together after exec().
    auto check = [&](bool ok, const char* step) {
        if (!ok) log << QString::fromUtf8(step);
    };
    modals.on<TfrmSelectCards>([&](TfrmSelectCards& w) {
        waitActive(w);
        check(w.windowTitle() == "Member Card", "caption");
        check(w.suiBtOK->text() == "OK [F12]" && w.suiBtCancel->text() == "Cancel [Esc]", "OK/Cancel");
        check(w.suiBtPoint->text() == "Offsetting mark [F4]", "F4 caption");
        check(w.suiBtAddMoney->text() == "Add money to saving card [F5]", "F5 caption");
        check(w.suiBtChangePSW->text() == "Change Password [F9]", "F9 caption");
        check(focusOn(w, w.suiEdtCardCode) && w.suiEdtCardCode->text().isEmpty(), "code box focused and empty");
        check(!w.suiBtPoint->isVisible() && !w.suiBtAddMoney->isVisible(), "F4/F5 hidden at first");

        // F12 has two meanings. With no card held it looks up what is in the box, as Enter does.
        // With a card held it closes the window and accepts.
        press(w, Qt::Key_F12); // no card yet: acts as Enter
        check(w.isVisible() && dir.prompter.texts() == QStringList{kEmpty}, "F12 without a card looks up");

        QTest::keyClicks(w.suiEdtCardCode, "8890000012");
        press(w, Qt::Key_F12);
        check(w.isVisible() && w.blnSave && focusOn(w, w.suiBtOK), "F12 found the card");
        check(dir.session.CardCode == "8890000012", "card on the bill");
        check(w.suiBtPoint->isVisible() && w.suiBtAddMoney->isVisible(), "F4/F5 shown");

        // The maintenance commands check the cashier's rights first: none here.
        for (const Qt::Key k : {Qt::Key_F4, Qt::Key_F5, Qt::Key_F9}) press(w, k);
        // Four boxes so far: one for F12 on the empty box and one for each of the three refused
        // commands.
        check(w.isVisible() && dir.prompter.entries.size() == 4 && focusOn(w, w.suiBtOK),
              "F4, F5, F9 refused without their rights");

        press(w, Qt::Key_Tab, Qt::ShiftModifier); // back into the code box
        check(focusOn(w, w.suiEdtCardCode), "Shift+Tab reaches the code box");
        check(w.lblHolderName->text().isEmpty() && w.lblDiscount->text().isEmpty()
                  && w.lblPointTotal->text().isEmpty() && !w.lblAmount->isVisible()
                  && !w.suiBtPoint->isVisible() && !w.suiBtAddMoney->isVisible(),
              "entering the code box clears the card's data");
        // Here the display and the bill part ways: entering the code box clears the labels, while
        // the session and blnSave still hold the card.
        check(dir.session.CardCode == "8890000012" && w.blnSave, "the session keeps the card");

        lookUp(w, "9999999999");
        check(dir.session.CardCode == "8890000012" && dir.session.CardKind == CardKind::Saving && w.blnSave,
              "a failed lookup keeps the card");
        press(w, Qt::Key_F2);
        check(focusOn(w, w.suiEdtCardCode) && w.suiEdtCardCode->text().isEmpty(), "F2 empties the box");
        lookUp(w, "8800000007");
        check(dir.session.CardCode == "8890000012", "an expired card keeps the card");
        // The box now holds the expired code 8800000007, yet F12 does not look it up, because the
        // card found earlier is still held.
        press(w, Qt::Key_F12); // a card is on the bill: closes
    });
    EXPECT_EQ(window.exec(), QDialog::Accepted) << ctx;
    EXPECT_EQ(modals.failSafes, 0) << ctx;
    EXPECT_TRUE(log.isEmpty()) << s(log.join(", ")) << ctx;
    // Six boxes in the order of the steps. The refusal of F4 has a text of its own, F5 and F9
    // share one, and neither F2 nor the closing F12 adds a box.
    expectBoxes(dir.prompter,
                {hint(kEmpty), hint("Soryy,You are not authorized to use this operation!"),
                 hint("You are not authorized to use this operation!"),
                 hint("You are not authorized to use this operation!"), hint(kWrong), hint(kExpired)},
                ctx);
    EXPECT_TRUE(window.blnSave) << ctx;
    EXPECT_EQ(s(dir.session.CardCode), "8890000012") << ctx;

    // Opened again: nothing found yet in this opening, the box empty.
    bool saved = true, emptyAndFocused = false;
    // The same window object is run a second time, so opening it has to reset blnSave and the box.
    // saved starts as true, so a handler that did not run would fail the check below.
    modals.on<TfrmSelectCards>([&](TfrmSelectCards& w) {
        waitActive(w);
        saved = w.blnSave;
        emptyAndFocused = focusOn(w, w.suiEdtCardCode) && w.suiEdtCardCode->text().isEmpty();
        w.suiBtCancel->click();
    });
    EXPECT_EQ(window.exec(), QDialog::Rejected) << ctx;
    EXPECT_FALSE(saved) << ctx;
    EXPECT_TRUE(emptyAndFocused) << ctx;
    EXPECT_FALSE(window.blnSave) << ctx;
}

// Runs the tests above once for each of the two work modes, with the test names built by modeName.
// The failure messages carry mode() to tell them apart.
INSTANTIATE_TEST_SUITE_P(WorkModes, SelectCardsTest, ::testing::Values(false, true), zarel::test::modeName);

} // namespace
