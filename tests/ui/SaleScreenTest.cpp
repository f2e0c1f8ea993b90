// The sale screen's entry fields and command keys on a till linked to the
// demo head office: scanning goods, the quantity, price and discount entries
// with their checks, whole-bill and single-line discounts, a member card, the
// guide, presents, deleting the bill, the refusals by right and by state.
#include "app/Prompter.h"
#include "cards/TfrmSelectCards.h"
#include "checkout/TfrmQTXSPay.h"
#include "sales/TfrmRootInput.h"
#include "sales/TfrmSelectEmployee.h"
#include "ui/SaleScreenFixture.h"

#include <QPushButton>

using namespace zarel;
using namespace zarel::test;

namespace {

// Opens the screen and touches nothing, so it reads the resting state that the other tests here
// start from: quantity 1, discount 100, an empty bill and the focus in the goods box. A change to
// that state tends to show up here first and then in the tests that rely on it.
TEST_F(SaleScreenTest, OpensWithItsCaptionsAndAFreshBill)
{
    open();
    EXPECT_EQ(s(screen->windowTitle()), "Sales");
    EXPECT_TRUE(screen->windowState() & Qt::WindowMaximized);
    // The texts of the screen's QLabel children go into one list and are looked up by content, so
    // a caption may move to another label without failing here.
    QStringList captions;
    for (QLabel* l : screen->findChildren<QLabel*>()) captions << l->text();
    // The captions are compared whole, with their runs of spaces and full-width colons, so tidying
    // the spacing on the screen breaks this check. Some are not ASCII, hence the conversion with
    // fromUtf8 below.
    for (const char* c : {"Zarel  Clothes Pos System", "Shop Code:", "Shop Name:", "Bill No.：", "Warehouse：",
                          "Cashier：", "Shopping Guide：", "Goods      :", "Quantity      :", "Price      :",
                          "Discount      :", "(%)", "Member Card:", "Concession method:", "Qty Total:",
                          "Amount Total:", "Amount of up bill:", "Receive of up bill:", "Change of up bill:",
                          "Del Bill     [Ctrl+Del]", "To Tab       [Ctrl+B]", "Del line       [Del]",
                          "Take cash [Ctrl+Q]", "Return[Ctrl+T]", "Dual Scrn[Ctrl+D]", "Member Card     [F4]",
                          "Shopping Guide  [F2]", "Full bill discount [F3]", "Price       [Right Arrow/F7]",
                          "Goods      [F5]", "Quantity [Up Arrow /F6]", "Discount [Down Arrow/F8] ",
                          "Memo    [Ctr+N] ", "Get Halt bill    [F11]", "Present          [F9]",
                          "Halt bill          [F10]", "Gathering        [F12]", "Lock Machine [Ctrl+K ]",
                          "Up-sending Data [Ctrl+S]", "Download Data [Ctrl+X ]", "Switch Work Mode [Ctril+Alt+Z ]",
                          "Exit System [Esc ]", "Help [F1 ]", "定义按键 [Ctrl+J]"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(c))) << c;
    EXPECT_FALSE(screen->findChild<QLabel*>("lblFunKeys")->isVisible());
    EXPECT_EQ(s(screen->btnShowTaskbar->text()), "Show taskbar");
    EXPECT_EQ(s(screen->btnShowTaskbar->toolTip()), "Press Win+M key to show taskbar");

    EXPECT_EQ(label(screen->lblConnectSever), "Linked-Net Sale");
    EXPECT_EQ(label(screen->lblShopCode), "01");
    EXPECT_EQ(label(screen->lblShoName), "Zarel Downtown");
    EXPECT_EQ(label(screen->lblStoreNAme), "Downtown store room");
    EXPECT_EQ(label(screen->lblCarshier), "Tovali");
    EXPECT_FALSE(screen->lblOrderNo->text().isEmpty());
    // The bill number is held twice, in the label and in the bill header, and the two must agree.
    // Its value differs from bill to bill, so the test asks for a non-empty text and not for a
    // fixed number.
    EXPECT_EQ(label(screen->lblOrderNo), s(header("OrderNo")));
    // Compared as text: these start as "00.0", while lblAmount reads "0" on a bill without lines.
    for (QLabel* l : {screen->lblPRealAmount, screen->lblPClientAmount, screen->lblPChangeAmount})
        EXPECT_EQ(label(l), "00.0") << s(l->objectName());
    EXPECT_EQ(shown(screen->suiEdtQuntity), "1");
    EXPECT_EQ(shown(screen->suiEdtDiscount), "100");
    EXPECT_EQ(focusName(), "suiEdtGoods");
    EXPECT_TRUE(screen->blnGoodsFocus);
    EXPECT_EQ(lineCount(), 0);
    // intSerialNo is the number the next line will get, so it stands at 1 while the bill is empty.
    EXPECT_EQ(screen->bill.intSerialNo, 1);
    expectBoxes(dir.prompter, {}, "opening");
}

// After a scan three places must agree: the line rows, the total labels and the grid model. One
// tee at 59 and two totes at 45 make 3 pieces and 59 + 90 = 149.
TEST_F(SaleScreenTest, ScanningAddsLinesAndTotalsThem)
{
    open();
    scan(kTeeBlackM); // a colour/size bar code names its colour and size
    scan(kTote);
    scan(kTote); // the same goods again grows the line it is on
    expectBoxes(dir.prompter, {}, "scans");
    // ASSERT, because the checks below read row 1, which is missing if the second scan added no
    // line. Three scans give two lines, as the second tote joins the first.
    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(s(line(0, "GoodsNAme").toString()), "Classic Crew T-Shirt");
    EXPECT_EQ(s(line(0, "ColorName").toString()), "Black");
    EXPECT_EQ(s(line(0, "SizeName").toString()), "M");
    EXPECT_EQ(number(0, "Quantity"), 1);
    EXPECT_EQ(number(0, "Amount"), 59);
    EXPECT_EQ(s(line(1, "GoodsNAme").toString()), "Canvas Tote Bag");
    // The repeated scan raises the quantity and leaves the serial number of the line as it was.
    EXPECT_EQ(number(1, "SerialNo"), 2);
    EXPECT_EQ(number(1, "Quantity"), 2);
    EXPECT_EQ(number(1, "Amount"), 90);
    EXPECT_EQ(label(screen->lblTotalQty), "3");
    EXPECT_EQ(label(screen->lblAmount), "149");
    // The next scan replaces the text, the entries are reset.
    EXPECT_EQ(focusName(), "suiEdtGoods");
    // The whole code is selected, not just kept. With the selection lost, the next code would be
    // appended and both would be looked up as one long text.
    EXPECT_EQ(s(screen->suiEdtGoods->selectedText()), kTote);
    EXPECT_EQ(shown(screen->suiEdtQuntity), "1");
    EXPECT_EQ(shown(screen->suiEdtPrice), "");
    EXPECT_EQ(shown(screen->suiEdtDiscount), "100");
    // The grid shows the lines with the screen's columns.
    const BillLinesModel& model = screen->linesModel();
    EXPECT_EQ(model.rowCount(), 2);
    // The column is found by its field name through columnOf, so moving the grid's columns around
    // does not upset this check.
    EXPECT_EQ(s(model.data(model.index(1, BillLinesModel::columnOf("Amount"))).toString()), "90");
}

// A failed lookup gives one hint and leaves nothing behind: no line, a total of 0, and the focus
// in the goods box, ready for another scan.
TEST_F(SaleScreenTest, UnknownGoodsAddNothing)
{
    open();
    scan("no such goods 4711");
    expectBoxes(dir.prompter, {hintOf("The goods can not be found!")}, "unknown");
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(focusName(), "suiEdtGoods");
    EXPECT_EQ(label(screen->lblAmount), "0");
}

// A typed quantity waits for the next scan and is used up by it: 3 totes at 45 give 135, then the
// entry falls back to 1 so that the following line is not multiplied as well.
TEST_F(SaleScreenTest, QuantityEntryGivesTheNextLineItsQuantity)
{
    open();
    press(Qt::Key_F6);
    EXPECT_EQ(focusName(), "suiEdtQuntity");
    // The old figure is selected on arrival, so typing 3 replaces the 1 instead of making 13.
    EXPECT_EQ(s(screen->suiEdtQuntity->selectedText()), "1");
    enter("3");
    EXPECT_EQ(focusName(), "suiEdtGoods");
    // blnGoodsFocus is a flag kept beside the real focus. The tests check the two together, since
    // a change that moves one without the other would leave the screen's own idea of the focus
    // wrong.
    EXPECT_TRUE(screen->blnGoodsFocus);
    scan(kTote);
    ASSERT_EQ(lineCount(), 1);
    EXPECT_EQ(number(0, "Quantity"), 3);
    EXPECT_EQ(number(0, "Amount"), 135);
    EXPECT_EQ(shown(screen->suiEdtQuntity), "1");
}

// The same entry of -1 is made by two cashiers. Without the right it is refused and put back to 1.
// With the right the next scan becomes a return line, -1 x 45 = -45, and the sign is carried into
// both totals.
TEST_F(SaleScreenTest, NegativeQuantityNeedsTheRightOfReturn)
{
    for (const bool withRight : {false, true}) {
        const std::string ctx = withRight ? "Tovali" : "Mira (no right 10)";
        // The login comes before open(), so the screen is opened under the rights being tested.
        login(withRight ? "001" : "002");
        open();
        press(Qt::Key_F6);
        enter("-1");
        if (!withRight) {
            expectBoxes(dir.prompter, {hintOf("You do not have the right of return! ")}, ctx);
            EXPECT_EQ(shown(screen->suiEdtQuntity), "1") << ctx;
            EXPECT_EQ(s(screen->suiEdtQuntity->selectedText()), "1") << ctx;
            EXPECT_EQ(focusName(), "suiEdtQuntity") << ctx;
            EXPECT_FALSE(screen->blnGoodsFocus) << ctx;
            // The rest of the body is about an accepted return, while here the focus is still held
            // by the quantity entry.
            continue;
        }
        expectBoxes(dir.prompter, {}, ctx);
        scan(kTote);
        ASSERT_EQ(lineCount(), 1) << ctx;
        EXPECT_EQ(number(0, "Quantity"), -1) << ctx;
        EXPECT_EQ(number(0, "Amount"), -45) << ctx;
        EXPECT_EQ(label(screen->lblTotalQty), "-1") << ctx;
        EXPECT_EQ(label(screen->lblAmount), "-45") << ctx;
    }
}

// Runs bad input through the three entries. A refusal has to show its box, put the entry back to
// its resting value, select that value and keep the focus there, so that the cashier can type
// again straight away.
TEST_F(SaleScreenTest, EntryChecksRefuseAndResetTheirEntry)
{
    static const struct {
        Qt::Key key; // reaches the entry
        const char* entry;
        const char* typed;
        // The whole box is part of the row because its kind differs: hintOf for the quantity,
        // questionBox for price and discount. The discount rows also show the order of the checks:
        // "abc" fails as a figure, while 0.5 gets past that and is stopped by the range 1-100.
        Box box;
        // What the entry holds after a refusal. An empty price means that none was typed, and the
        // next line then takes the price of the goods.
        const char* reset;
    } cases[] = {
        {Qt::Key_F6, "suiEdtQuntity", "abc", hintOf("The quantity you input is not figure!"), "1"},
        {Qt::Key_F6, "suiEdtQuntity", "0", hintOf("The quantity can not be 0!"), "1"},
        {Qt::Key_F7, "suiEdtPrice", "12x", questionBox("Hint", "The unit price you input is not figure!"), ""},
        {Qt::Key_F8, "suiEdtDiscount", "abc", questionBox("Hint", "The discount you input is not integer!"), "100"},
        {Qt::Key_F8, "suiEdtDiscount", "0", questionBox("Hint", "Discount rate must between 1-100!"), "100"},
        {Qt::Key_F8, "suiEdtDiscount", "101", questionBox("Hint", "Discount rate must between 1-100!"), "100"},
        {Qt::Key_F8, "suiEdtDiscount", "0.5", questionBox("Hint", "Discount rate must between 1-100!"), "100"},
    };
    open();
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.entry) + " \"" + c.typed + "\"";
        dir.prompter.clear();
        press(c.key);
        ASSERT_EQ(focusName(), c.entry) << ctx;
        // Selects what is there so that the typed text replaces it. Added to the resting 100, an
        // entry of 101 would be checked as 100101.
        press(Qt::Key_A, Qt::ControlModifier);
        enter(c.typed);
        expectBoxes(dir.prompter, {c.box}, ctx);
        auto* e = screen->findChild<QLineEdit*>(QLatin1String(c.entry));
        EXPECT_EQ(shown(e), c.reset) << ctx;
        EXPECT_EQ(focusName(), c.entry) << ctx << ": the entry keeps the focus";
        EXPECT_EQ(s(e->selectedText()), c.reset) << ctx;
        EXPECT_FALSE(screen->blnGoodsFocus) << ctx;
        // Leaving it by other means runs the same check: now valid.
        press(Qt::Key_F5);
        // This works because the reset value passes the check. Had the bad text stayed in the
        // entry, F5 would be refused and the focus could not leave.
        EXPECT_EQ(focusName(), "suiEdtGoods") << ctx;
    }
    // The refused discounts went through F8 as well, and must not have switched the bill to a
    // discount mode on the way.
    EXPECT_EQ(dir.session.BillDiscountMode, BillDiscountMode::None);
}

// A discount typed after F8 sets the mode NextLine and is spent on the following scan. The tote
// goes from 45 to 36 at 80%, the socks stay at 12.5, and the total is 48.5.
TEST_F(SaleScreenTest, SingleLineDiscountGoesToTheNextLineOnly)
{
    open();
    press(Qt::Key_F8);
    EXPECT_EQ(focusName(), "suiEdtDiscount");
    enter("80");
    EXPECT_EQ(dir.session.BillDiscountMode, BillDiscountMode::NextLine);
    EXPECT_EQ(focusName(), "suiEdtGoods");
    scan(kTote);
    EXPECT_EQ(shown(screen->suiEdtDiscount), "100");
    scan(kSocks);
    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(number(0, "Discount"), 80);
    EXPECT_EQ(number(0, "Amount"), 36);
    EXPECT_EQ(number(1, "Discount"), 100);
    EXPECT_EQ(number(1, "Amount"), 12.5);
    EXPECT_EQ(label(screen->lblAmount), "48.5");
    expectBoxes(dir.prompter, {}, "before F3");

    press(Qt::Key_F3);
    // Once a line has had its own discount, F3 is refused and the focus stays put. F8 remains
    // open, which the next step shows.
    expectBoxes(dir.prompter, {hintOf("Tt is abating all goods of the bill, single goods can not be abated !")}, "F3");
    EXPECT_EQ(focusName(), "suiEdtGoods");
    dir.prompter.clear();
    press(Qt::Key_F8); // another single-line discount is still allowed
    expectBoxes(dir.prompter, {}, "F8 again");
    EXPECT_EQ(focusName(), "suiEdtDiscount");
}

// F3 rewrites the lines already on the bill and stays in force for later ones. At 90% the tee
// becomes 53.1 and the tote 40.5, the belt keeps 129, together 222.6. The socks scanned afterwards
// cost 12.5 x 0.9 = 11.25, which brings the total to 233.85.
TEST_F(SaleScreenTest, WholeBillDiscountTakesEveryLineButNonDiscountGoods)
{
    open();
    scan(kTeeBlackM);
    scan(kTote);
    scan(kBelt);
    ASSERT_EQ(lineCount(), 3);
    EXPECT_EQ(s(line(2, "Memo").toString()), "[Non-Discount]");
    // Drops the boxes recorded up to here, so that the next expectBoxes compares those raised from
    // F3 on.
    dir.prompter.clear();

    press(Qt::Key_F3);
    EXPECT_EQ(focusName(), "suiEdtDiscount");
    EXPECT_FALSE(screen->blnGoodsFocus);
    enter("90");
    // The hint is about the belt and does not stop the discount: the belt is passed over at 100
    // and the other two lines still get their 90.
    expectBoxes(dir.prompter, {hintOf("[Non-Discount]Goods can not be given discount!")}, "F3 90");
    EXPECT_EQ(dir.session.BillDiscountMode, BillDiscountMode::WholeBill);
    EXPECT_EQ(number(0, "Discount"), 90);
    EXPECT_EQ(number(0, "Amount"), 53.1);
    EXPECT_EQ(number(1, "Discount"), 90);
    EXPECT_EQ(number(1, "Amount"), 40.5);
    EXPECT_EQ(number(2, "Discount"), 100);
    EXPECT_EQ(number(2, "Amount"), 129);
    EXPECT_EQ(label(screen->lblAmount), "222.6");
    EXPECT_EQ(focusName(), "suiEdtGoods");
    // Unlike an F8 discount, which returns to 100 after one line, the bill's discount stays in the
    // entry.
    EXPECT_EQ(shown(screen->suiEdtDiscount), "90");

    dir.prompter.clear();
    scan(kSocks); // later lines are given the bill's discount too
    ASSERT_EQ(lineCount(), 4);
    EXPECT_EQ(number(3, "Discount"), 90);
    EXPECT_EQ(number(3, "Amount"), 11.25);
    EXPECT_EQ(label(screen->lblAmount), "233.85");
    EXPECT_EQ(shown(screen->suiEdtDiscount), "90");

    press(Qt::Key_F3);
    press(Qt::Key_F8);
    // The boxes are compared in the order of the key presses. The two refusals differ in their
    // first word, "Tt" for F3 and "It" for F8, so the texts must be kept exactly as they are.
    expectBoxes(dir.prompter,
                {hintOf("Tt is abating all goods of the bill, single goods can not be abated !"),
                 hintOf("It is abating all goods of the bill, single goods can not be abated !")},
                "F3 and F8 after a whole-bill discount");
    EXPECT_EQ(focusName(), "suiEdtGoods");
}

// F4, a card found, Esc: the bill is as it was, without card or discount.
// F4 again, the card found, Enter on "OK [F12]": the card is on the bill.
TEST_F(SaleScreenTest, DiscountCardChosenOnAnEmptyBillDiscountsEveryLine)
{
    open();
    Modals modals;
    // Escape goes first, as its pass has to end with a clean, empty bill for the next one. The
    // Return pass leaves by the break below, with the card still on the bill for the checks after
    // the loop.
    for (const Qt::Key leave : {Qt::Key_Escape, Qt::Key_Return}) {
        // The handler is set before F4 is pressed because the card window is modal: the test goes
        // on after press() once the handler has closed the window.
        modals.on<TfrmSelectCards>([leave](TfrmSelectCards& w) {
            QTest::keyClicks(w.suiEdtCardCode, QStringLiteral("8800000001"));
            QTest::keyClick(w.suiEdtCardCode, Qt::Key_Return);
            // The key where the window's own focus is once the card was
            // found (on OK), not wherever the desktop's focus happens to be
            // on a loaded machine.
            EXPECT_TRUE(QTest::qWaitFor([&w] { return w.blnSave; }, 20000));
            QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, leave);
        });
        press(Qt::Key_F4);
        reactivate();
        if (leave != Qt::Key_Escape) break;
        // The lookup had already succeeded when Esc was pressed, so these checks show the card
        // being taken back from the labels, the bill header, the entry state and the session.
        EXPECT_EQ(label(screen->lblCardCode), "") << "Esc";
        EXPECT_EQ(label(screen->lblPriceType), "") << "Esc";
        EXPECT_EQ(s(header("CardCode")), "") << "Esc";
        EXPECT_EQ(shown(screen->suiEdtDiscount), "100") << "Esc";
        EXPECT_EQ(screen->entry.discountEntryMode, DiscountEntryMode::None) << "Esc";
        EXPECT_EQ(s(dir.session.CardCode), "") << "Esc";
        EXPECT_EQ(dir.session.CardDiscount, 100) << "Esc";
        EXPECT_EQ(dir.session.CardKind, CardKind::None) << "Esc";
        EXPECT_EQ(dir.session.BillDiscountMode, BillDiscountMode::None) << "Esc";
        // A real scan confirms what the fields say: the line is priced at 100, so no discount was
        // left waiting for it.
        scan(kTote);
        EXPECT_EQ(number(0, "Discount"), 100) << "Esc: no card discount";
        // The answer is the yes to the question that Ctrl+Del asks. The tote has to go, because F4
        // refuses a card on a bill with lines and the second pass would not get its window.
        dir.prompter.answers = {true};
        press(Qt::Key_Delete, Qt::ControlModifier); // a fresh bill
        dir.prompter.clear();
    }
    EXPECT_EQ(modals.driven, 2);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(label(screen->lblCardCode), "8800000001");
    EXPECT_EQ(label(screen->lblPriceType), "User-define discount");
    EXPECT_EQ(s(header("CardCode")), "8800000001");
    // The card's discount behaves like 90 typed after F3: the mode is WholeBill, the tote scanned
    // below costs 40.5 and the belt keeps 100.
    EXPECT_EQ(shown(screen->suiEdtDiscount), "90");
    EXPECT_EQ(screen->entry.discountEntryMode, DiscountEntryMode::WholeBill);
    EXPECT_EQ(dir.session.BillDiscountMode, BillDiscountMode::WholeBill);

    dir.prompter.clear();
    scan(kTote);
    scan(kBelt);
    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(number(0, "Discount"), 90);
    EXPECT_EQ(number(0, "Amount"), 40.5);
    EXPECT_EQ(number(1, "Discount"), 100) << "non-discount goods keep 100";
    EXPECT_EQ(shown(screen->suiEdtDiscount), "90");

    press(Qt::Key_F3);
    press(Qt::Key_F8);
    press(Qt::Key_F4); // and no card once the bill has lines
    expectBoxes(dir.prompter,
                {hintOf("Tt is abating all goods of the bill, single goods can not be abated !"),
                 hintOf("It is abating all goods of the bill, single goods can not be abated !"),
                 hintOf("Input the member card code before billing!")},
                "after the card");
    // The count stays at 2, so the third F4 was refused before a window came up.
    EXPECT_EQ(modals.driven, 2) << "no third card window";
}

// From the first line on, F4 gives a hint and no window. No handler is registered here, so the sum
// of the two counters staying at 0 is what shows that nothing opened.
TEST_F(SaleScreenTest, MemberCardIsRefusedOnceTheBillHasLines)
{
    open();
    scan(kTote);
    Modals modals;
    press(Qt::Key_F4);
    expectBoxes(dir.prompter, {hintOf("Input the member card code before billing!")}, "F4");
    EXPECT_EQ(modals.driven + modals.failSafes, 0);
    EXPECT_EQ(label(screen->lblCardCode), "");
}

// One tote is priced by hand for each row and rounded to the shop's decimals. 9.99 x 3 at 85% is
// 25.4745, which gives 25.47 with two decimals. With none, 2.5 becomes 3 and -2.5 becomes -3, so a
// return cancels its sale exactly. 1.0005 has no exact binary form and must still round up to
// 1.001.
TEST_F(SaleScreenTest, LineAmountsRoundToTheShopsDecimals)
{
    static const struct {
        int points;
        const char *price, *quantity, *discount;
        double amount;
        const char* total;
    } cases[] = {
        {2, "9.99", "3", "85", 25.47, "25.47"}, // 25.4745
        {2, "0.125", "1", "100", 0.13, "0.13"}, // a half is rounded away from zero
        {0, "2.5", "1", "100", 3, "3"},
        {0, "2.5", "-1", "100", -3, "-3"},
        {3, "1.0005", "1", "100", 1.001, "1.001"},
    };
    open();
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.price) + " x " + c.quantity + " at " + c.discount + "%, " +
                                std::to_string(c.points) + " decimals";
        // Set after open() and still obeyed by the next scan, so the screen must not hold on to
        // the value it had when it opened.
        dir.session.AmountPoint = c.points;
        dir.prompter.answers = {true};
        press(Qt::Key_Delete, Qt::ControlModifier); // a fresh bill
        // Price, quantity and discount are entered ahead of the goods, as all three wait for the
        // next scanned line.
        press(Qt::Key_F7);
        enter(c.price);
        press(Qt::Key_F6);
        enter(c.quantity);
        // A fresh bill already stands at 100, so the full-price rows leave F8 alone and run
        // without a discount mode. QByteArray makes this a comparison of text and not of pointers.
        if (QByteArray(c.discount) != "100") {
            press(Qt::Key_F8);
            enter(c.discount);
        }
        dir.prompter.clear();
        scan(kTote);
        expectBoxes(dir.prompter, {}, ctx);
        ASSERT_EQ(lineCount(), 1) << ctx;
        // The stored amount is a double, so a difference in the last bits is allowed. The label on
        // the next line has to match to the character.
        EXPECT_DOUBLE_EQ(number(0, "Amount"), c.amount) << ctx;
        EXPECT_EQ(label(screen->lblAmount), c.total) << ctx;
        EXPECT_EQ(shown(screen->suiEdtPrice), "") << ctx << ": the price is for one line";
    }
}

// Tries the commands as a cashier without their rights. A refusal must show its own text, open no
// window and leave the focus in the goods box.
TEST_F(SaleScreenTest, CommandsRefuseWithoutTheirRights)
{
    // Lina Petrov holds rights 1 to 3 only.
    static const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* refusal;
    } cases[] = {
        {Qt::Key_F3, Qt::NoModifier, "You are not authorized to discount!"},
        {Qt::Key_F7, Qt::NoModifier, "Sorry,You are not authorized to modify selling price!"},
        {Qt::Key_F7, Qt::ShiftModifier, "Sorry,You are not authorized to modify selling price!"},
        {Qt::Key_F8, Qt::NoModifier, "Sorry,You are not authorized to discount!"},
        {Qt::Key_F9, Qt::NoModifier, "Sorry,You are not authorized to present!"},
        {Qt::Key_Q, Qt::ControlModifier, "Sorry,You are not authorized to open cash drawer !"},
        {Qt::Key_T, Qt::ControlModifier, "对不起，您没有退货的权限！"},
    };
    login("004");
    open();
    // The line is there so that F9 and the others have something to act on. A refusal then comes
    // from the missing right and not from an empty bill.
    scan(kTote);
    for (const auto& c : cases) {
        const std::string ctx = "key " + std::to_string(c.key) + " mods " + std::to_string(int(c.mods));
        dir.prompter.clear();
        // A new Modals for each row starts the two counters at 0.
        Modals modals;
        press(c.key, c.mods);
        expectBoxes(dir.prompter, {hintOf(c.refusal)}, ctx);
        EXPECT_EQ(modals.driven + modals.failSafes, 0) << ctx;
        EXPECT_EQ(focusName(), "suiEdtGoods") << ctx;
    }
    // Still the price of the goods, so neither F7 nor F9, which would have set it to 0, reached
    // the line.
    EXPECT_EQ(number(0, "Price"), 45);
    EXPECT_EQ(dir.session.BillDiscountMode, BillDiscountMode::None);
}

// These refusals hang on the bill and the work mode, not on rights. A row with nullptr expects
// silence: offline, Ctrl+S draws the refusal, but Ctrl+Shift+S is a different key and must not,
// which shows that the modifiers are matched exactly.
TEST_F(SaleScreenTest, StateRefusalsAndCommandsThatNeedNoLines)
{
    static const struct {
        const char* what;
        bool withLine;
        bool online;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* refusal; // nullptr: nothing at all
    } cases[] = {
        {"F12 on an empty bill", false, true, Qt::Key_F12, Qt::NoModifier, "The empty list can't accept the payment! "},
        {"Ctrl+F12 on an empty bill", false, true, Qt::Key_F12, Qt::ControlModifier,
         "The empty list can't accept the payment! "},
        {"F11 while selling", true, true, Qt::Key_F11, Qt::NoModifier, "It is selling, you can not get the halt bill!"},
        {"F9 on an empty bill", false, true, Qt::Key_F9, Qt::NoModifier, nullptr},
        {"Ctrl+S offline", false, false, Qt::Key_S, Qt::ControlModifier,
         "You should up-sent the data under the [linked-net sale] mode! Switch to the [linked-net sale] mode."},
        {"Ctrl+X offline", false, false, Qt::Key_X, Qt::ControlModifier,
         "You should download the basic data under the [linked-net sale] mode."},
        {"Ctrl+S online", false, true, Qt::Key_S, Qt::ControlModifier, nullptr},
        {"Ctrl+Shift+S is not Ctrl+S", false, false, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, nullptr},
        {"Ctrl+Alt+X is not Ctrl+X", false, false, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier, nullptr},
    };
    open();
    for (const auto& c : cases) {
        // Switched on the session while the screen is open, so the commands have to look at the
        // mode when the key is pressed.
        dir.session.IsOnline = c.online;
        dir.prompter.answers = {true};
        // Clears the bill of the row before, whose line would otherwise decide this one. F5 then
        // puts the focus into the goods box for the scan.
        press(Qt::Key_Delete, Qt::ControlModifier);
        press(Qt::Key_F5);
        if (c.withLine) scan(kTote);
        dir.prompter.clear();
        Modals modals;
        press(c.key, c.mods);
        if (c.refusal)
            expectBoxes(dir.prompter, {hintOf(c.refusal)}, c.what);
        else
            expectBoxes(dir.prompter, {}, c.what);
        EXPECT_EQ(modals.driven + modals.failSafes, 0) << c.what;
        // Neither a refusal nor an ignored key may add or remove a line.
        EXPECT_EQ(lineCount(), c.withLine ? 1 : 0) << c.what;
    }
}

// F12 is pressed with the focus in the quantity entry, so payment must not depend on the goods
// box. Leaving the payment window with Esc keeps the bill, but the header already holds RealAmount
// 45, since the totals are written before anything is paid.
TEST_F(SaleScreenTest, PaymentTotalsTheBillFromAnyEntry)
{
    open();
    scan(kTote);
    press(Qt::Key_F6);
    Modals modals;
    modals.on<TfrmQTXSPay>([](TfrmQTXSPay& w) { QTest::keyClick(&w, Qt::Key_Escape); });
    press(Qt::Key_F12);
    reactivate();
    EXPECT_EQ(modals.driven, 1) << "the payment screen opens and is left with Esc";
    EXPECT_EQ(modals.failSafes, 0);
    expectBoxes(dir.prompter, {}, "F12");
    EXPECT_EQ(focusName(), "suiEdtGoods");
    EXPECT_TRUE(screen->blnGoodsFocus);
    EXPECT_EQ(header("RealAmount").toDouble(), 45);
    EXPECT_EQ(lineCount(), 1) << "the bill stays until it is paid";
}

// Ctrl+Del asks first. No keeps the line and the bill number. Yes empties the lines, totals and
// entries, puts the serial number back to 1 and takes a new bill number.
TEST_F(SaleScreenTest, DeletingTheBillStartsANewOne)
{
    open();
    const QString first = header("OrderNo");
    scan(kTote);
    // Leaves a quantity of 2 and a discount of 50 waiting for the next line, so that the reset has
    // something to undo. On untouched entries the checks for 1 and 100 would prove nothing.
    press(Qt::Key_F6);
    enter("2");
    press(Qt::Key_F8);
    enter("50");

    dir.prompter.answers = {false};
    press(Qt::Key_Delete, Qt::ControlModifier);
    expectBoxes(dir.prompter, {questionBox("Hint", "Are you sure to delete this bill?")}, "No");
    EXPECT_EQ(lineCount(), 1);
    EXPECT_EQ(header("OrderNo"), first);

    dir.prompter.clear();
    dir.prompter.answers = {true};
    press(Qt::Key_Delete, Qt::ControlModifier);
    expectBoxes(dir.prompter, {questionBox("Hint", "Are you sure to delete this bill?")}, "Yes");
    EXPECT_EQ(lineCount(), 0);
    EXPECT_NE(header("OrderNo"), first);
    EXPECT_EQ(label(screen->lblOrderNo), s(header("OrderNo")));
    EXPECT_EQ(label(screen->lblTotalQty), "0");
    EXPECT_EQ(label(screen->lblAmount), "0");
    EXPECT_EQ(shown(screen->suiEdtQuntity), "1");
    EXPECT_EQ(shown(screen->suiEdtDiscount), "100");
    EXPECT_EQ(shown(screen->suiEdtGoods), "");
    EXPECT_EQ(screen->bill.intSerialNo, 1);
    EXPECT_EQ(dir.session.BillDiscountMode, BillDiscountMode::None);
    EXPECT_EQ(label(screen->lblPRealAmount), "00.0");
    // The first line of the new bill has to start at 1 again and carry the new number, so nothing
    // of the deleted bill may still be in use when a line is built.
    scan(kSocks);
    EXPECT_EQ(number(0, "SerialNo"), 1);
    EXPECT_EQ(s(line(0, "OrderNo").toString()), s(header("OrderNo")));
}

// F9 acts on the line scanned last: its price and amount become 0, name and memo get the [Present]
// mark, and the total falls from 104 to 59.
TEST_F(SaleScreenTest, PresentPricesTheCurrentLineAtNothing)
{
    open();
    scan(kTeeBlackM);
    scan(kTote);
    press(Qt::Key_F9);
    expectBoxes(dir.prompter, {}, "F9");
    EXPECT_EQ(s(line(1, "GoodsNAme").toString()), "Canvas Tote Bag[Present]");
    EXPECT_EQ(s(line(1, "Memo").toString()), "[Present]");
    EXPECT_EQ(number(1, "Price"), 0);
    EXPECT_EQ(number(1, "Amount"), 0);
    EXPECT_EQ(number(0, "Amount"), 59) << "only the current line";
    EXPECT_EQ(label(screen->lblAmount), "59");
}

// One visit to the guide window with three tries by Enter: an empty box, code 103, which is not
// found, and 101, which is. The two misses give one box each and keep the window open, hence a
// single driven window.
TEST_F(SaleScreenTest, ShoppingGuideIsLookedUpByItsCode)
{
    open();
    Modals modals;
    QString title, prompt;
    std::vector<std::string> afterWrongCode;
    modals.on<TfrmSelectEmployee>([&](TfrmSelectEmployee& w) {
        title = w.windowTitle();
        prompt = w.lblMsg->text();
        QTest::keyClick(w.suiEdtInput, Qt::Key_Return); // empty
        QTest::keyClicks(w.suiEdtInput, QStringLiteral("103"));
        QTest::keyClick(w.suiEdtInput, Qt::Key_Return); // left the shop
        // No result yet, and the wrong code is selected so that the next typing replaces it.
        // Without the selection the third lookup would be for "103 101".
        afterWrongCode = {s(w.strResult), s(w.suiEdtInput->selectedText())};
        // The spaces around the code are deliberate: they must be trimmed before the lookup.
        QTest::keyClicks(w.suiEdtInput, QStringLiteral(" 101 "));
        QTest::keyClick(w.suiEdtInput, Qt::Key_Return);
    });
    press(Qt::Key_F2);
    reactivate();
    EXPECT_EQ(focusName(), "suiEdtGoods");
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(title), "Choose shopping Guide");
    EXPECT_EQ(s(prompt), "Shopping Guide Code");
    expectBoxes(dir.prompter,
                {{QStringLiteral("Hint"), PromptIcon::Information, QStringLiteral("Please input!")},
                 {QStringLiteral("Hint"), PromptIcon::Information,
                  QStringLiteral("The Shopping guide  can not be found!")}},
                "guide dialog");
    EXPECT_EQ(afterWrongCode, (std::vector<std::string>{"", "103"}));
    EXPECT_EQ(label(screen->lblEmployee), "Anna Berg");
    // A guide has two numbers. 101 is the code the cashier types, 0001 is the EmployeeNo that goes
    // on the bill header, and the session keeps both.
    EXPECT_EQ(s(header("EmployeeNo")), "0001");
    EXPECT_EQ(s(dir.session.EmployeeNo), "0001");
    EXPECT_EQ(s(dir.session.EmployeeCode), "101");
    EXPECT_EQ(s(dir.session.EmployeeName), "Anna Berg");

    // Cancelled: the guide stays.
    modals.on<TfrmSelectEmployee>([](TfrmSelectEmployee& w) { QTest::keyClick(w.suiEdtInput, Qt::Key_Escape); });
    press(Qt::Key_F2);
    reactivate();
    // The counter runs on over the handlers of one Modals, so the cancelled visit makes it 2.
    EXPECT_EQ(modals.driven, 2);
    EXPECT_EQ(label(screen->lblEmployee), "Anna Berg");
    EXPECT_EQ(s(header("EmployeeNo")), "0001");
}

// The amount taken is read back from the database, from the row whose OrderNo is the session's
// OnOverOrderNo. Taking 50 records 50 as GetAmount and, with no sale paid in this test, leaves
// OverAmount at -50.
TEST_F(SaleScreenTest, TakeCashRecordsTheAmountOnTheShift)
{
    open();
    Modals modals;
    QString title;
    modals.on<TfrmRootInput>([&](TfrmRootInput& w) {
        title = w.windowTitle();
        QTest::keyClicks(w.suiEdtInput, QStringLiteral("50"));
        QTest::keyClick(w.suiEdtInput, Qt::Key_Return);
    });
    press(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(s(title), "Take cash fron cash drawer");
    QSqlQuery q = dm.conClient().exec(QStringLiteral("Select GetAmount,OverAmount From QTOnOverOrder Where OrderNo=:No"),
                                    {{QStringLiteral("No"), dir.session.OnOverOrderNo}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toDouble(), 50);
    EXPECT_EQ(q.value(1).toDouble(), -50);
}

// A click on a command label is judged by its effect, which must be that of the key. The order
// matters: lblDelLine empties the bill, and that is what makes lblGathering refuse.
TEST_F(SaleScreenTest, CommandLabelsRunTheirKeys)
{
    open();
    scan(kTote);
    // ASSERT_NE inside the lambda returns from the lambda and not from the test. It keeps
    // mouseClick from a null label, while the checks after the call still run and fail on their
    // own.
    auto click = [this](const char* name) {
        auto* l = screen->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(l, nullptr) << name;
        QTest::mouseClick(l, Qt::LeftButton);
    };
    click("lblQuantity");
    EXPECT_EQ(focusName(), "suiEdtQuntity");
    click("lblGoods");
    EXPECT_EQ(focusName(), "suiEdtGoods");
    click("lblDelLine");
    EXPECT_EQ(lineCount(), 0);
    EXPECT_EQ(label(screen->lblAmount), "0");
    dir.prompter.clear();
    click("lblGathering");
    expectBoxes(dir.prompter, {hintOf("The empty list can't accept the payment! ")}, "Gathering label");
    dir.prompter.clear();
    // The no to the exit question, which keeps the screen open for the last check.
    dir.prompter.answers = {false};
    click("lblExit");
    expectBoxes(dir.prompter, {questionBox("", " Are you sure to exit the Front sales system?")}, "Exit label");
    EXPECT_TRUE(screen->isVisible());
}

} // namespace
