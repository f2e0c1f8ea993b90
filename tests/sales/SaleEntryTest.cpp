// The sale entry's rules and command guards without the sale screen, on the
// local file: what each refuses, with the cashier's message, and what it
// leaves on the bill.
#include "sales/SaleEntry.h"

#include "app/PosSession.h"
#include "sales/SaleBillKit.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace zarel::test {
namespace {

class SaleEntryTest : public SaleBillTest {
protected:
    void SetUp() override
    {
        start(false);
        ASSERT_TRUE(entry.open());
        entry.resetEntry();
        dir.prompter.clear();
    }
    std::string said()
    {
        const std::string text = s(dir.prompter.texts().join('|'));
        dir.prompter.clear();
        return text;
    }

    SaleEntry entry{dm, clock};
};

TEST_F(SaleEntryTest, EntriesRefuseWhatTheScreenRefuses)
{
    const std::optional<double> none;
    static const struct {
        const char* cashier;
        std::optional<double> quantity;
        bool accepted;
        const char* message;
    } quantities[] = {
        {"1111000001", none, false, "The quantity you input is not figure!"},
        {"1111000001", 0.0, false, "The quantity can not be 0!"},
        {"1111000002", -1.0, false, "You do not have the right of return! "},
        {"1111000001", -1.0, true, ""},
        {"1111000002", 2.5, true, ""},
    };
    for (const auto& c : quantities) {
        session().CashierNo = QString::fromLatin1(c.cashier);
        EXPECT_EQ(entry.acceptQuantity(c.quantity), c.accepted) << c.message;
        EXPECT_EQ(said(), c.message);
    }

    EXPECT_TRUE(entry.acceptPrice(false, none)) << "an empty price entry";
    EXPECT_TRUE(entry.acceptPrice(true, 12.5));
    EXPECT_FALSE(entry.acceptPrice(true, none));
    EXPECT_EQ(said(), "The unit price you input is not figure!");

    static const struct {
        std::optional<double> discount;
        const char* message;
    } discounts[] = {
        {none, "The discount you input is not integer!"},
        {0.5, "Discount rate must between 1-100!"},
        {100.5, "Discount rate must between 1-100!"},
    };
    for (const auto& c : discounts) {
        EXPECT_EQ(entry.acceptDiscount(c.discount), SaleEntry::DiscountResult::Refused) << c.message;
        EXPECT_EQ(said(), c.message);
    }
    EXPECT_EQ(session().BillDiscountMode, BillDiscountMode::None) << "a refused discount sets no mode";
}

// Cells typed in the grid: checked as the entry boxes check, with their
// messages; what the line takes is totalled at once.
TEST_F(SaleEntryTest, GridEditsAreCheckedAsTheEntriesAndTotalledAtOnce)
{
    using Field = SaleEntry::LineField;
    const std::optional<double> none;
    BillBuffer& lines = entry.bill.dtsDetail;
    const int row = lines.append();
    lines.setValue(row, "Price", 99.0);
    lines.setValue(row, "Quantity", 1.0);
    lines.setValue(row, "Discount", 100.0);
    entry.totals();
    static const struct {
        const char* cashier;
        Field field;
        std::optional<double> value;
        bool taken;
        const char* message;
        double quantity, price, discount; // the line afterwards
    } cases[] = {
        {"1111000001", Field::Quantity, 2.0, true, "", 2, 99, 100},
        {"1111000001", Field::Quantity, none, false, "The quantity you input is not figure!", 2, 99, 100},
        {"1111000001", Field::Quantity, 0.0, false, "The quantity can not be 0!", 2, 99, 100},
        {"1111000001", Field::Quantity, 10000.0, false, "", 2, 99, 100}, // beyond the limit (its own text)
        {"1111000002", Field::Quantity, -1.0, true, "You do not have the right of return! ", 1, 99, 100},
        {"1111000001", Field::Quantity, -1.0, true, "", -1, 99, 100},
        {"1111000001", Field::Quantity, 3.0, true, "", 3, 99, 100},
        {"1111000001", Field::Price, 50.0, true, "", 3, 50, 100},
        {"1111000001", Field::Price, none, false, "The unit price you input is not figure!", 3, 50, 100},
        {"1111000001", Field::Discount, 80.0, true, "", 3, 50, 80},
        {"1111000001", Field::Discount, none, false, "The discount you input is not integer!", 3, 50, 80},
        {"1111000001", Field::Discount, 150.0, false, "Discount rate must between 1-100!", 3, 50, 80},
        {"1111000001", Field::Discount, 0.5, false, "Discount rate must between 1-100!", 3, 50, 80},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.cashier) + " field " + std::to_string(int(c.field)) + " value "
                                + (c.value ? std::to_string(*c.value) : "none");
        session().CashierNo = QString::fromLatin1(c.cashier);
        EXPECT_EQ(entry.editLine(row, c.field, c.value), c.taken) << ctx;
        const std::string message = said();
        if (c.value == 10000.0) EXPECT_FALSE(message.empty()) << ctx;
        else EXPECT_EQ(message, c.message) << ctx;
        EXPECT_DOUBLE_EQ(lines.value(row, "Quantity").toDouble(), c.quantity) << ctx;
        EXPECT_DOUBLE_EQ(lines.value(row, "Price").toDouble(), c.price) << ctx;
        EXPECT_DOUBLE_EQ(lines.value(row, "Discount").toDouble(), c.discount) << ctx;
        // The totals follow the line at once.
        const double amount = lines.value(row, "Amount").toDouble();
        EXPECT_DOUBLE_EQ(amount, std::round(c.price * c.quantity * c.discount) / 100) << ctx;
        EXPECT_DOUBLE_EQ(session().TotalAmount, amount) << ctx;
        EXPECT_DOUBLE_EQ(session().TotalQuantity, c.quantity) << ctx;
        EXPECT_DOUBLE_EQ(entry.bill.dtsMain.value(0, "RealAmount").toDouble(), amount) << ctx;
    }

    EXPECT_TRUE(entry.editLineMemo(row, QStringLiteral("gift")));
    EXPECT_EQ(s(lines.value(row, "Memo").toString()), "gift");
    EXPECT_FALSE(entry.editLineMemo(row, QString(500, QLatin1Char('m'))));
    EXPECT_FALSE(said().empty()) << "a memo beyond the limit is refused with its text";
    EXPECT_EQ(s(lines.value(row, "Memo").toString()), "gift");
}

TEST_F(SaleEntryTest, ADiscountGoesToTheWholeBillOrTheNextLineAsChosen)
{
    session().CashierNo = QStringLiteral("1111000001"); // right 8
    // F8: the next line only.
    ASSERT_TRUE(entry.mayGiveLineDiscount());
    EXPECT_EQ(entry.acceptDiscount(90), SaleEntry::DiscountResult::Accepted);
    EXPECT_EQ(session().BillDiscountMode, BillDiscountMode::NextLine);
    // F3 is refused while a line discount is in force.
    EXPECT_FALSE(entry.mayGiveBillDiscount());
    EXPECT_EQ(said(), "Tt is abating all goods of the bill, single goods can not be abated !");

    // A new bill: F3 then a discount below 100 takes every line.
    ASSERT_TRUE(entry.newBill());
    entry.resetEntry();
    for (double price : {10.0, 20.0}) {
        const int row = entry.bill.dtsDetail.append();
        entry.bill.dtsDetail.setValue(row, "Price", price);
        entry.bill.dtsDetail.setValue(row, "Quantity", 1);
        entry.bill.dtsDetail.setValue(row, "Discount", 100);
    }
    ASSERT_TRUE(entry.mayGiveBillDiscount());
    EXPECT_EQ(entry.discountEntryMode, DiscountEntryMode::WholeBill);
    EXPECT_EQ(entry.acceptDiscount(80), SaleEntry::DiscountResult::BillDiscounted);
    EXPECT_EQ(session().BillDiscountMode, BillDiscountMode::WholeBill);
    EXPECT_DOUBLE_EQ(entry.totals().amount, 24);
    EXPECT_FALSE(entry.mayGiveLineDiscount());
    EXPECT_EQ(said(), "It is abating all goods of the bill, single goods can not be abated !");
}

TEST_F(SaleEntryTest, CommandGuardsFollowTheBillAndTheRights)
{
    session().CashierNo = QStringLiteral("1111000001"); // rights 8, 9, 10; not 11
    EXPECT_FALSE(entry.mayPay());
    EXPECT_EQ(said(), "The empty list can't accept the payment! ");
    EXPECT_TRUE(entry.mayTakeCard());
    EXPECT_TRUE(entry.mayRecallHeldBill());
    EXPECT_FALSE(entry.present()) << "nothing to give away";
    EXPECT_EQ(said(), "");

    const int row = entry.bill.dtsDetail.append();
    entry.bill.dtsDetail.setValue(row, "GoodsNAme", QStringLiteral("Coat"));
    entry.bill.dtsDetail.setValue(row, "Price", 50);
    entry.bill.dtsDetail.setValue(row, "Quantity", 1);
    EXPECT_TRUE(entry.mayPay());
    EXPECT_FALSE(entry.mayTakeCard());
    EXPECT_EQ(said(), "Input the member card code before billing!");
    EXPECT_FALSE(entry.mayRecallHeldBill());
    EXPECT_EQ(said(), "It is selling, you can not get the halt bill!");
    EXPECT_FALSE(entry.present());
    EXPECT_EQ(said(), "Sorry,You are not authorized to present!");

    session().CashierNo = QStringLiteral("1111000002"); // rights 8, 11
    EXPECT_FALSE(entry.mayChangePrice());
    EXPECT_EQ(said(), "Sorry,You are not authorized to modify selling price!");
    EXPECT_FALSE(entry.mayReturnGoods());
    EXPECT_EQ(said(), "对不起，您没有退货的权限！");
    ASSERT_TRUE(entry.present());
    EXPECT_EQ(s(entry.bill.dtsDetail.value(row, "GoodsNAme").toString()), "Coat[Present]");
    EXPECT_EQ(s(entry.bill.dtsDetail.value(row, "Memo").toString()), "[Present]");
    EXPECT_DOUBLE_EQ(entry.bill.dtsDetail.value(row, "Price").toDouble(), 0);

    entry.bill.dtsDetail.setCurrent(row);
    entry.deleteLine();
    EXPECT_FALSE(entry.hasLines());
}

TEST_F(SaleEntryTest, ADiscountCardPutsItsDiscountIntoTheDiscountEntry)
{
    static const struct {
        const char* priceType;
        std::optional<double> discount;
    } cases[] = {
        {"User-define discount", 85.0},
        {"Total consumption discount", 85.0},
        {"Consume at member price", std::nullopt},
    };
    for (const auto& c : cases) {
        entry.discountEntryMode = DiscountEntryMode::None;
        session().CardCode = QStringLiteral("8800000009");
        session().CardPriceType = QString::fromUtf8(c.priceType);
        session().CardDiscount = 85;
        EXPECT_EQ(entry.putCardOnBill(), c.discount) << c.priceType;
        EXPECT_EQ(s(entry.bill.dtsMain.value(0, "CardCode").toString()), "8800000009") << c.priceType;
        EXPECT_EQ(entry.discountEntryMode,
                  c.discount ? DiscountEntryMode::WholeBill : DiscountEntryMode::None)
            << c.priceType;
    }
}

} // namespace
} // namespace zarel::test
