// The sale screen's grid of bill lines: its columns, the editing modes the
// arrow keys, Ctrl+B and Ctrl+N open, the grid's own F7, F8, Tab and Del, and
// what leaving the grid does.
#include "ui/SaleScreenFixture.h"

#include <QHeaderView>

using namespace zarel;
using namespace zarel::test;

namespace {

// Drives the bill grid by key presses on an open sale screen and checks what they leave behind:
// the focus, the current column, the fields the model lets be edited, the line values and the
// total labels. Where a test needs lines, it scans goods first, since the grid keys do nothing on
// an empty bill. The cashier logged in through the fixture decides which columns open, so login
// comes before the key under test. Totals are read only after the grid has been left by Tab or F5,
// apart from one check that they have not moved yet.
std::string currentField(const TfrmQTSale& screen)
{
    return s(BillLinesModel::fieldAt(screen.dbgDetail->currentIndex().column()));
}

// The order here is the order of the text editableFields builds, such as
// "Quantity,Price,Discount". A field outside this list could become editable without these tests
// noticing.
const char* const kEditable[] = {"Quantity", "Price", "Discount", "Memo"};

// Asks the model, not the view, about each field in kEditable and joins the editable ones with
// commas; an empty text means none can be edited.
std::string editableFields(const BillLinesModel& model)
{
    std::string out;
    for (const char* f : kEditable)
        if (model.isEditable(QLatin1String(f))) out += std::string(out.empty() ? "" : ",") + f;
    return out;
}

TEST_F(SaleScreenTest, GridShowsTheLineColumnsInOrder)
{
    open();
    const BillLinesModel& model = screen->linesModel();
    QStringList visible, hidden;
    // The loop runs over the model's columns, hidden ones included, so both lists come in model
    // order; a header section moved in the view would not show here.
    for (int c = 0; c < model.columnCount(); ++c) {
        const QString caption = model.headerData(c, Qt::Horizontal).toString();
        (screen->dbgDetail->isColumnHidden(c) ? hidden : visible) << caption;
    }
    EXPECT_EQ(s(visible.join('|')), "Item|Bar Code|ColorName|SizeName|Goods Name|Unit|Price|Qty|Disc.|Amount|Memo");
    EXPECT_EQ(s(hidden.join('|')), "Good Code|参考价|Model");
    EXPECT_TRUE(screen->dbgDetail->alternatingRowColors());
    EXPECT_EQ(screen->dbgDetail->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(SaleScreenTest, KeysOpenTheGridForEditingByRight)
{
    // Cashier 002 lacks rights 8 and 9, yet the key still moves the grid to that column; only the
    // editable text stays empty. So gridReadOnly() being false does not mean that a field can be
    // edited.
    static const struct {
        const char* cashier;
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        const char* column; // the column the grid is focused on
        const char* editable;
    } cases[] = {
        {"001", Qt::Key_Up, Qt::NoModifier, "Quantity", "Quantity"},
        {"001", Qt::Key_Right, Qt::NoModifier, "Price", "Price"},
        {"001", Qt::Key_Down, Qt::NoModifier, "Discount", "Discount"},
        {"001", Qt::Key_N, Qt::ControlModifier, "Memo", "Memo"},
        {"001", Qt::Key_B, Qt::ControlModifier, "GoodsNAme", "Quantity"}, // the column stays
        {"001", Qt::Key_Up, Qt::ShiftModifier, "Quantity", "Quantity"},
        {"002", Qt::Key_Right, Qt::NoModifier, "Price", ""},       // no right 9
        {"002", Qt::Key_Down, Qt::NoModifier, "Discount", ""},     // no right 8
        {"002", Qt::Key_Up, Qt::NoModifier, "Quantity", "Quantity"},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.cashier) + " key " + std::to_string(c.key);
        login(c.cashier);
        // Each case gets a new screen and a new bill, opened after its cashier is logged in, so no
        // editing mode carries over.
        open();
        scan(kTote);
        press(c.key, c.mods);
        // No box is expected even where the right is missing: these keys enter the grid silently,
        // unlike F7 and F8 pressed inside it.
        expectBoxes(dir.prompter, {}, ctx);
        EXPECT_EQ(focusName(), "dbgDetail") << ctx;
        EXPECT_FALSE(screen->blnGoodsFocus) << ctx;
        EXPECT_EQ(currentField(*screen), c.column) << ctx;
        EXPECT_FALSE(screen->linesModel().gridReadOnly()) << ctx;
        EXPECT_EQ(editableFields(screen->linesModel()), c.editable) << ctx;
        // F5 leaves the grid: read-only again.
        press(Qt::Key_F5);
        EXPECT_EQ(focusName(), "suiEdtGoods") << ctx;
        EXPECT_TRUE(screen->linesModel().gridReadOnly()) << ctx;
        EXPECT_EQ(editableFields(screen->linesModel()), "") << ctx;
    }
}

TEST_F(SaleScreenTest, GridKeysDoNothingOnAnEmptyBill)
{
    open();
    // The modifiers are all spelled as KeyboardModifiers because the braced list needs every pair
    // to have the same type.
    for (const auto& [key, mods] : {std::pair{Qt::Key_Up, Qt::KeyboardModifiers()},
                                    std::pair{Qt::Key_Right, Qt::KeyboardModifiers()},
                                    std::pair{Qt::Key_Down, Qt::KeyboardModifiers()},
                                    std::pair{Qt::Key_N, Qt::KeyboardModifiers(Qt::ControlModifier)},
                                    std::pair{Qt::Key_B, Qt::KeyboardModifiers(Qt::ControlModifier)}}) {
        press(key, mods);
        EXPECT_EQ(focusName(), "suiEdtGoods") << key;
        EXPECT_TRUE(screen->blnGoodsFocus) << key;
        EXPECT_TRUE(screen->linesModel().gridReadOnly()) << key;
    }
    // The prompter is not cleared inside the loop, so this one check covers all five keys.
    expectBoxes(dir.prompter, {}, "empty bill");
}

TEST_F(SaleScreenTest, EditedQuantityIsTotalledAtOnce)
{
    open();
    scan(kTote);
    press(Qt::Key_Up);
    ASSERT_EQ(focusName(), "dbgDetail");
    enter("4"); // typing opens the cell, Enter puts the value in
    EXPECT_EQ(number(0, "Quantity"), 4);
    EXPECT_EQ(number(0, "Amount"), 180);
    EXPECT_EQ(focusName(), "dbgDetail");
    EXPECT_EQ(label(screen->lblTotalQty), "4") << "the totals follow the grid at once";
    EXPECT_EQ(label(screen->lblAmount), "180");
    EXPECT_EQ(header("RealAmount").toDouble(), 180);
    EXPECT_EQ(dm.session.TotalAmount, 180) << "what the second screen shows";
    // A cell that is no number is refused with the quantity entry's message.
    press(Qt::Key_Up);
    enter("x");
    expectBoxes(dir.prompter, {hintOf("The quantity you input is not figure!")}, "x");
    dir.prompter.clear();
    EXPECT_EQ(number(0, "Quantity"), 4);
    EXPECT_EQ(focusName(), "dbgDetail");
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "suiEdtGoods");
    EXPECT_TRUE(screen->blnGoodsFocus);
    EXPECT_EQ(label(screen->lblTotalQty), "4");
    EXPECT_EQ(label(screen->lblAmount), "180");
    EXPECT_EQ(header("RealAmount").toDouble(), 180);
    EXPECT_TRUE(screen->linesModel().gridReadOnly());
    expectBoxes(dir.prompter, {}, "grid edit");
}

TEST_F(SaleScreenTest, TabWhileACellIsOpenKeepsTheTypedValue)
{
    open();
    scan(kTote);
    press(Qt::Key_Down);
    type(QStringLiteral("50"));
    // The cell's editor has the focus here, so this one Tab must both store the 50 and leave the
    // grid: 45 at 50 percent gives 22.5.
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "suiEdtGoods");
    EXPECT_EQ(number(0, "Discount"), 50);
    EXPECT_EQ(label(screen->lblAmount), "22.5");
}

TEST_F(SaleScreenTest, GridEditsGoThroughTheLineAmountRule)
{
    login("002"); // no right 10
    open();
    scan(kTote);
    scan(kBelt);
    press(Qt::Key_Up);
    // The belt was scanned last, so the edit falls on row 1. The refused value must not stay
    // behind: quantity and amount go back to 1 and 129.
    enter("-1");
    expectBoxes(dir.prompter, {hintOf("You do not have the right of return! ")}, "negative quantity");
    EXPECT_EQ(number(1, "Quantity"), 1);
    EXPECT_EQ(number(1, "Amount"), 129);

    // Tovali may discount, but not a non-discount line.
    press(Qt::Key_F5);
    // The cashier changes while the screen stays open, so the rights must be those of the current
    // login, not of the one the screen opened with.
    login("001");
    // The refusal of the negative quantity is still recorded; without this the next check would
    // find two boxes.
    dir.prompter.clear();
    press(Qt::Key_Down);
    enter("80");
    expectBoxes(dir.prompter, {hintOf("[Non-Discount]Goods can not be given discount!")}, "belt discount");
    EXPECT_EQ(number(1, "Discount"), 100);
}

TEST_F(SaleScreenTest, GridF7AndF8OpenTheirColumnsByRight)
{
    for (const bool rights : {false, true}) {
        const std::string ctx = rights ? "Tovali" : "Mira (no rights 8, 9)";
        login(rights ? "001" : "002");
        open();
        scan(kTote);
        press(Qt::Key_Up);
        // F7 and F8 add their columns to the Quantity opened by Up instead of replacing it.
        // Without the rights each key gives its own hint and Quantity stays the only editable
        // field.
        press(Qt::Key_F7);
        press(Qt::Key_F8);
        if (rights)
            expectBoxes(dir.prompter, {}, ctx);
        else
            expectBoxes(dir.prompter,
                        {hintOf("Sorry,You are not authorized to modify selling price!"),
                         hintOf("Sorry,You are not authorized to discount!")},
                        ctx);
        EXPECT_EQ(focusName(), "dbgDetail") << ctx << ": F7 and F8 belong to the grid here";
        EXPECT_EQ(editableFields(screen->linesModel()), rights ? "Quantity,Price,Discount" : "Quantity") << ctx;
        EXPECT_EQ(shown(screen->suiEdtPrice), "") << ctx;
        // F6 is the grid's too, and does nothing there.
        press(Qt::Key_F6);
        EXPECT_EQ(focusName(), "dbgDetail") << ctx;
    }
}

TEST_F(SaleScreenTest, GridKeepsTheFocusUntilTheGoodsEntryIsCalled)
{
    open();
    scan(kTote);
    press(Qt::Key_Up);
    // A click on an entry is leaving the grid: the grid takes the focus back.
    QTest::mouseClick(screen->suiEdtQuntity, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(focusName(), "dbgDetail");
    EXPECT_FALSE(screen->blnGoodsFocus);
    press(Qt::Key_Tab); // on the Quantity column: back to the goods entry
    EXPECT_EQ(focusName(), "suiEdtGoods");

    press(Qt::Key_B, Qt::ControlModifier); // the grid keeps its column (Quantity)
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    ASSERT_EQ(currentField(*screen), "BaseUnit"); // on another column Tab stays in the grid
    press(Qt::Key_Tab);
    EXPECT_EQ(focusName(), "dbgDetail");
    expectBoxes(dir.prompter, {}, "focus moves");
}

// A discount refused in the grid leaves the keyboard in the grid, and F3 from
// there takes it to the discount entry: what is typed next goes there, and
// the grid is closed for editing.
TEST_F(SaleScreenTest, F3FromTheGridAfterARefusedDiscountTakesTheKeyboardToTheDiscountEntry)
{
    open();
    scan(kBelt);
    press(Qt::Key_Down);
    enter("50");
    expectBoxes(dir.prompter, {hintOf("[Non-Discount]Goods can not be given discount!")}, "belt discount");
    EXPECT_EQ(focusName(), "dbgDetail");
    EXPECT_FALSE(screen->blnGoodsFocus);

    press(Qt::Key_F3);
    EXPECT_EQ(focusName(), "suiEdtDiscount");
    EXPECT_TRUE(screen->linesModel().gridReadOnly());
    type(QStringLiteral("9"));
    EXPECT_EQ(shown(screen->suiEdtDiscount), "9");
    EXPECT_EQ(number(0, "Discount"), 100);
    EXPECT_EQ(s(screen->dbgDetail->model()->index(0, BillLinesModel::columnOf(QStringLiteral("Discount"))).data().toString()), "100");
    dir.prompter.clear();
    press(Qt::Key_Return); // the whole-bill discount: the belt refuses it again
    expectBoxes(dir.prompter, {hintOf("[Non-Discount]Goods can not be given discount!")}, "F3 9");
    EXPECT_EQ(focusName(), "suiEdtGoods");
    EXPECT_EQ(number(0, "Discount"), 100);
}

TEST_F(SaleScreenTest, DelRemovesTheCurrentLineWithoutRenumbering)
{
    open();
    scan(kTeeBlackM);
    scan(kTote);
    scan(kSocks);
    press(Qt::Key_Up); // into the grid, on the last line
    press(Qt::Key_Up); // and the grid moves up to line 2
    // Moving in the grid must carry the bill's current line along; if it did not, Del would take
    // out another line than the tote.
    ASSERT_EQ(screen->bill.dtsDetail.current(), 1);
    press(Qt::Key_Delete);
    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(number(0, "SerialNo"), 1);
    EXPECT_EQ(number(1, "SerialNo"), 3);
    press(Qt::Key_F5);
    // The T-shirt and the socks remain: 59 + 12.5 = 71.5.
    EXPECT_EQ(label(screen->lblAmount), "71.5");
    scan(kBelt);
    ASSERT_EQ(lineCount(), 3);
    // Two lines were left, so numbering by count would give 3 again, the number the socks still
    // hold; the belt gets 4.
    EXPECT_EQ(number(2, "SerialNo"), 4);
    expectBoxes(dir.prompter, {}, "delete line");
}

} // namespace
