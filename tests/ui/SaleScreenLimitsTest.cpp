// What a cashier types on the sale screen has limits: a figure beyond them is
// refused with a hint and the bill on screen stays as it was; the grid's
// columns share the screen's width.
#include "ui/SaleScreenFixture.h"

#include "sales/EntryLimits.h"

#include <QHeaderView>
#include <QScrollBar>

using namespace zarel;
using namespace zarel::test;

namespace {

TEST_F(SaleScreenTest, FiguresBeyondTheLimitsAreRefusedAndTheBillStays)
{
    open();
    scan(kTote);
    const auto billUnchanged = [this](const std::string& ctx) {
        EXPECT_EQ(lineCount(), 1) << ctx;
        EXPECT_EQ(number(0, "Quantity"), 1) << ctx;
        EXPECT_EQ(number(0, "Price"), 45) << ctx;
        EXPECT_EQ(number(0, "Amount"), 45) << ctx;
        EXPECT_EQ(line(0, "Memo").toString(), QString()) << ctx;
        EXPECT_EQ(label(screen->lblAmount), "45") << ctx;
    };

    // Entries: 300 nines in the quantity (the entry keeps 14 of them), a
    // price of 1e12.
    press(Qt::Key_F6);
    enter(QString(300, QLatin1Char('9')));
    EXPECT_EQ(screen->suiEdtQuntity->text(), QStringLiteral("1"));
    press(Qt::Key_F7);
    enter("1e12");
    EXPECT_EQ(screen->suiEdtPrice->text(), QString());
    expectBoxes(dir.prompter,
                {hintOf("The quantity must be between -9999 and 9999!"),
                 hintOf("The unit price can not be more than 9999999.99!")},
                "entries");
    billUnchanged("entries");

    // The grid: a quantity beyond the limit, a remark of 3,000 characters.
    dir.prompter.clear();
    press(Qt::Key_F5);
    press(Qt::Key_Up);
    enter("10000");
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_Space); // opens the remark's cell
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QString(3000, QLatin1Char('m')));
    press(Qt::Key_Return);
    expectBoxes(dir.prompter,
                {hintOf("The quantity must be between -9999 and 9999!"),
                 hintOf("The memo can not be longer than 100 characters!")},
                "grid");
    press(Qt::Key_Tab);
    billUnchanged("grid");


    // Within the limits the same entries take the figure.
    press(Qt::Key_F6);
    enter("9999");
    scan(kSocks);
    ASSERT_EQ(lineCount(), 2);
    EXPECT_EQ(number(1, "Quantity"), 9999);

    // A quantity edited in the grid, Tab back: the last code in the goods
    // entry is selected, so the next scan replaces it.
    press(Qt::Key_Up);
    enter("2");
    press(Qt::Key_Tab);
    ASSERT_EQ(focusName(), "suiEdtGoods");
    EXPECT_EQ(screen->suiEdtGoods->text(), QString::fromLatin1(kSocks));
    EXPECT_EQ(screen->suiEdtGoods->selectedText(), screen->suiEdtGoods->text());
}

TEST_F(SaleScreenTest, GridColumnsShareTheWidthWithoutAScrollBar)
{
    open();
    screen->resize(1024, 768);
    scan(kTote);
    scan(kBelt);
    QApplication::processEvents();
    QHeaderView* header = screen->dbgDetail->horizontalHeader();
    EXPECT_LE(header->length(), screen->dbgDetail->viewport()->width());
    EXPECT_FALSE(screen->dbgDetail->horizontalScrollBar()->isVisible());
    const int name = BillLinesModel::columnOf(QStringLiteral("GoodsNAme"));
    const int amount = BillLinesModel::columnOf(QStringLiteral("Amount"));
    EXPECT_GT(header->sectionSize(name), header->sectionSize(amount)) << "the name takes the rest";
    const QString amountText = screen->linesModel().index(0, amount).data().toString();
    EXPECT_GE(header->sectionSize(amount), screen->dbgDetail->fontMetrics().horizontalAdvance(amountText));
}

} // namespace
