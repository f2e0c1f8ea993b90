// Numbers and stored values as receipts and reports print them.
#include "devices/GeneralNumber.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

// Compares the text made from doubles and stored values with fixed tables. GeneralNumber is tested
// first by itself. The second test runs ValueText, AmountText and NumberOf on the same value, so
// their differences show side by side.
TEST(GeneralNumberTest, FifteenSignificantDigitsRoundedHalfAwayFromZero)
{
    // Exponent form starts where rounding reaches 1E15: 999999999999999.9 rounds up to it, while
    // 123456789012345 stays plain. On the small side 0.00001 is plain and 0.000001 becomes 1E-6.
    // The product in the last row underflows to zero.
    static const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.50, "12.5"},
        {100.00, "100"},
        {-1, "-1"},
        {0, "0"},
        {-0.0, "0"},
        {106.2, "106.2"},
        {59.0 * 2 - 106.2, "11.8"},  // 11.799999999999997 in binary
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-2.0 / 3, "-0.666666666666667"},
        {123456789012344.5, "123456789012345"}, // an exact tie goes away from zero,
        {-123456789012344.5, "-123456789012345"}, // not to the even digit
        {999999999999999.9, "1E15"},
        {123456789012345, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.00001, "0.00001"},
        {0.000012, "0.000012"},
        {0.000001, "1E-6"},
        {-2.5e-7, "-2.5E-7"},
        {1e-300 * 1e-300, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GeneralNumber(c.value).toStdString(), c.text) << "value " << c.value;
}

TEST(GeneralNumberTest, StoredValuesAsText)
{
    // Both an invalid and a null double variant give empty text and 0. Text is kept as it stands
    // by ValueText, but AmountText reads it as a number where it can: "00123" gives "123", while "
    // n/a " is only trimmed.
    static const struct {
        QVariant value;
        const char* valueText;  // reports
        const char* amountText; // receipt amounts
        double number;
    } cases[] = {
        {QVariant(), "", "", 0},
        {QVariant(QMetaType(QMetaType::Double)), "", "", 0},
        {QVariant(12.50), "12.5", "12.5", 12.5},
        {QVariant(qlonglong(90)), "90", "90", 90},
        {QVariant(QStringLiteral(" 12.50 ")), " 12.50 ", "12.5", 12.5}, // a decimal handed over as text
        {QVariant(QStringLiteral("00123")), "00123", "123", 123},
        {QVariant(QStringLiteral(" n/a ")), " n/a ", "n/a", 0},
        {QVariant(QDateTime(QDate(2024, 3, 5), QTime(18, 4, 9))), "2024-03-05 18:04:09", "2024-03-05 18:04:09", 0},
    };
    for (const auto& c : cases) {
        const std::string ctx = c.value.toString().toStdString();
        EXPECT_EQ(ValueText(c.value).toStdString(), c.valueText) << ctx;
        EXPECT_EQ(AmountText(c.value).toStdString(), c.amountText) << ctx;
        // Exact comparison works here because 12.5, 90 and 123 have exact binary forms.
        EXPECT_EQ(NumberOf(c.value), c.number) << ctx;
    }
}

} // namespace
