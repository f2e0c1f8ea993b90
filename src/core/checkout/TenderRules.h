#pragma once

#include <QString>

#include <optional>

namespace zarel {

class Prompter;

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

// The number an amount shows as in a payment window's box: `amount` to the
// cent, rounded as PayAmountText writes it.
double PayAmount(double amount);

// The tender checks of the payment windows. Each shows its refusal as a hint
// through `prompter` and gives false; true when the figures are acceptable.

// A saving card part: not above the card's balance, not negative.
bool SavingCardPartAcceptable(Prompter& prompter, double card, double balance);
// A saving card part plus make-up cash against the amount due.
bool SavingCardTotalAcceptable(Prompter& prompter, double amountDue, double card, double cash);
// A voucher part and a bank card part: neither above the amount due.
bool VoucherPartAcceptable(Prompter& prompter, double voucher, double amountDue);
bool BankCardPartAcceptable(Prompter& prompter, double bankCard, double amountDue);
// Bank card, voucher and cash together against the amount due.
bool BankCardTotalAcceptable(Prompter& prompter, double amountDue, double total);

// How the saving card window first splits `amountDue`: all from the card
// when its balance covers it, else the whole balance and the rest in cash;
// both to the cent as the window's boxes show them.
struct SavingCardSplit {
    double card = 0;
    double cash = 0;
};
SavingCardSplit ProposeSavingCardSplit(double amountDue, double balance);

} // namespace zarel
