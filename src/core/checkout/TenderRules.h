#pragma once

#include <QString>

#include <optional>

namespace zarel {

// Figures shared by the tender windows: how amounts are written into and read
// from their boxes, and how far a split payment may stray from the amount due.
// Amounts are compared to the cent, so that sums of decimal fractions that
// differ only in the last bits of a double compare as the cashier sees them.

// An amount as the payment windows write it: two decimals, left-aligned and
// padded with blanks to seven characters ("12.50  ", "1234567.89").
QString PayAmountText(double amount);

// The number in an amount box: blanks around it are ignored and an empty box
// counts as 0. nullopt when the text is not a decimal number.
std::optional<double> ParseBoxAmount(const QString& text);

// As ParseBoxAmount, but throws std::invalid_argument, naming the text, when
// it is not a decimal number.
double BoxAmount(const QString& text);

// True when `value` lies at least a cent above `limit`.
bool AmountAbove(double value, double limit);

// Where a split payment's total stands against the amount due.
enum class TenderTotal {
    Within,    // less than 100 either side of the amount
    TooLittle, // 100 or more below it
    TooBig,    // 100 or more above it
};

// The tolerance check of a split payment: a total that differs from `amount`
// by 100 or more is refused in that direction.
TenderTotal CheckTenderTotal(double amount, double total);

} // namespace zarel
