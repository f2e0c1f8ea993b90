/*
 * Parses typed amounts, rounds them to the cent and decides whether the parts of a payment may be
 * taken. Limits are compared in whole cents, so binary fractions cannot tip a decision. The
 * acceptance checks show a hint through the prompter when they refuse and change no payment state;
 * PaymentSession stores the tenders only after they pass.
 */
#include "checkout/TenderRules.h"

#include "data/DataHelpers.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace zarel {

namespace {

// Rounds to the nearest cent, halves away from zero. Truncating would lose a cent: 19.99 * 100 can
// come out just under 1999.
long long cents(double amount)
{
    return std::llround(amount * 100.0);
}

} // namespace

QString PayAmountText(double amount)
{
    // Whole cents first: a difference such as 250 - 249.99999999 is written
    // "0.01", and a result a hair below zero is "0.00", never "-0.00".
    const long long c = cents(amount);
    return QString::asprintf("%-7.2f", c == 0 ? 0.0 : static_cast<double>(c) / 100.0);
}

std::optional<double> ParseBoxAmount(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return 0.0;
    // Plain decimal notation: "1,000" pasted into a box is no thousand.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = c.toDouble(t, &ok);
    // QLocale also reads "inf" and "nan" as numbers, which would break the cent arithmetic.
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

// An empty box gives 0 here too; only unreadable text throws, so callers must be ready for
// std::invalid_argument.
double BoxAmount(const QString& text)
{
    const std::optional<double> value = ParseBoxAmount(text);
    if (!value)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid floating point value").arg(text.trimmed()).toStdString());
    return *value;
}

// A difference that rounds away does not count: 10.004 is not above 10.00, but 10.01 is.
bool AmountAbove(double value, double limit)
{
    return cents(value) > cents(limit);
}

double PayAmount(double amount)
{
    // Going through the text makes the number equal to what the payment windows display.
    return PayAmountText(amount).trimmed().toDouble();
}

bool SavingCardPartAcceptable(Prompter& prompter, double card, double balance)
{
    if (AmountAbove(card, balance))
        ShowHint(prompter, QStringLiteral("The balance in the card is not enough!"));
    else if (AmountAbove(0, card))
        ShowHint(prompter, QStringLiteral("The card payment can not be negative!"));
    else
        return true;
    return false;
}

bool SavingCardTotalAcceptable(Prompter& prompter, double amountDue, double card, double cash)
{
    switch (CheckTenderTotal(amountDue, card + cash)) {
    case TenderTotal::Within:
        return true;
    case TenderTotal::TooLittle:
        ShowHint(prompter, QStringLiteral("You input too little amount!"));
        break;
    case TenderTotal::TooBig:
        ShowHint(prompter, QStringLiteral("You input too big a amount!"));
        break;
    }
    return false;
}

bool VoucherPartAcceptable(Prompter& prompter, double voucher, double amountDue)
{
    if (!AmountAbove(voucher, amountDue)) return true;
    ShowHint(prompter, QStringLiteral("The Voucher  amount can not be greater than Account receivable!"));
    return false;
}

bool BankCardPartAcceptable(Prompter& prompter, double bankCard, double amountDue)
{
    if (!AmountAbove(bankCard, amountDue)) return true;
    ShowHint(prompter, QStringLiteral("The banck card  amount can not be greater than Account receivable!"));
    return false;
}

bool BankCardTotalAcceptable(Prompter& prompter, double amountDue, double total)
{
    // Within still allows a total below the amount due; PaymentSession::ok refuses a short payment
    // later.
    switch (CheckTenderTotal(amountDue, total)) {
    case TenderTotal::Within:
        return true;
    case TenderTotal::TooLittle:
        ShowHint(prompter, QStringLiteral("Payment is not enough! The account receivable minus total received can "
                                          "not be greater than 100!"));
        break;
    case TenderTotal::TooBig:
        ShowHint(prompter, QStringLiteral("Payment is too big!  The total received  minus account receivable can "
                                          "not be greater than 100!"));
        break;
    }
    return false;
}

// The card pays as much as its balance covers and cash makes up the rest: 80 due with a balance of
// 50 gives 50 and 30.
SavingCardSplit ProposeSavingCardSplit(double amountDue, double balance)
{
    if (!AmountAbove(amountDue, balance)) return {PayAmount(amountDue), 0};
    return {PayAmount(balance), PayAmount(amountDue - balance)};
}

TenderTotal CheckTenderTotal(double amount, double total)
{
    const long long shortBy = cents(amount) - cents(total);
    // 10000 cents is 100.00, and exactly that much is already refused: for 150.00, a total of
    // 50.01 passes and 50.00 is too little.
    if (shortBy >= 10000) return TenderTotal::TooLittle;
    if (-shortBy >= 10000) return TenderTotal::TooBig;
    return TenderTotal::Within;
}

} // namespace zarel
