// How the tender windows write, read and bound amounts.
#include "checkout/TenderRules.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace zarel;

// Pins the cent arithmetic of the tender windows with tables of inputs and expected results; the
// tests share no state. Amounts become text padded to seven characters, box text becomes a number
// or is refused, and two comparisons work to the cent, so a binary sum such as 0.1 + 0.2 counts as
// 0.3.
TEST(TenderRulesTest, AmountsAreWrittenToTheCentLeftAligned)
{
    // Seven characters is a least width, not a limit: 1234567.891 gives ten. A value that rounds
    // to zero loses its sign, as -0.000001 does.
    static const struct {
        double amount;
        const char* text;
    } cases[] = {
        {0, "0.00   "},          {250, "250.00 "},        {12.5, "12.50  "},
        {-50, "-50.00 "},        {1234567.891, "1234567.89"}, {250 - 249.99999999, "0.00   "},
        {-0.000001, "0.00   "},  {100.3 - 77.25, "23.05  "},  {0.005, "0.01   "},
        {-0.005, "-0.01  "},
    };
    for (const auto& c : cases) EXPECT_EQ(PayAmountText(c.amount).toStdString(), c.text) << c.amount;
}

TEST(TenderRulesTest, BoxesAreReadTrimmedWithEmptyAsZero)
{
    EXPECT_EQ(ParseBoxAmount(QString()), 0.0);
    EXPECT_EQ(ParseBoxAmount(QStringLiteral("   ")), 0.0);
    EXPECT_EQ(ParseBoxAmount(QStringLiteral(" 250.00 ")), 250.0);
    EXPECT_EQ(ParseBoxAmount(QStringLiteral("-1.5")), -1.5);
    EXPECT_EQ(ParseBoxAmount(QStringLiteral(".5")), 0.5);
    for (const char* bad : {"-", ".", "1.2.3", "5-", "1,000", "abc", "inf", "nan"}) {
        // ParseBoxAmount answers bad text with no value, while BoxAmount throws for the same text.
        EXPECT_FALSE(ParseBoxAmount(QString::fromLatin1(bad))) << bad;
        EXPECT_THROW(BoxAmount(QString::fromLatin1(bad)), std::invalid_argument) << bad;
    }
    try {
        BoxAmount(QStringLiteral(" 1.2.3 "));
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        // The message quotes the trimmed text, without the spaces around 1.2.3.
        EXPECT_STREQ(e.what(), "'1.2.3' is not a valid floating point value");
    }
}

TEST(TenderRulesTest, TotalsWithinLessThanAHundredEitherSide)
{
    // A difference of exactly 100 is already outside: 250 against 150 is too little, while 150.01
    // leaves 99.99 and passes.
    static const struct {
        double amount, total;
        TenderTotal want;
    } cases[] = {
        {250, 150, TenderTotal::TooLittle},   {250, 150.01, TenderTotal::Within},
        {250, 350, TenderTotal::TooBig},      {250, 349.99, TenderTotal::Within},
        {250, 250, TenderTotal::Within},      {250, 0, TenderTotal::TooLittle},
        {100.3, 0.3, TenderTotal::TooLittle}, {100.3, 0.1 + 0.2 + 0.01, TenderTotal::Within},
        {0.3, 100.3, TenderTotal::TooBig},    {0.1 + 0.2, 100.29, TenderTotal::Within},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckTenderTotal(c.amount, c.total), c.want) << c.amount << " / " << c.total;
}

TEST(TenderRulesTest, AboveMeansByAtLeastACent)
{
    EXPECT_TRUE(AmountAbove(300.01, 300));
    EXPECT_FALSE(AmountAbove(300, 300));
    EXPECT_FALSE(AmountAbove(0.1 + 0.2, 0.3));
    EXPECT_TRUE(AmountAbove(0, -0.01));
    EXPECT_FALSE(AmountAbove(-0.01, 0));
}
