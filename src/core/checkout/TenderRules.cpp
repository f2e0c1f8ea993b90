#include "checkout/TenderRules.h"

#include <QLocale>

#include <cmath>
#include <stdexcept>

namespace zarel {

namespace {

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
    if (!ok || !std::isfinite(value)) return std::nullopt;
    return value;
}

double BoxAmount(const QString& text)
{
    const std::optional<double> value = ParseBoxAmount(text);
    if (!value)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid floating point value").arg(text.trimmed()).toStdString());
    return *value;
}

bool AmountAbove(double value, double limit)
{
    return cents(value) > cents(limit);
}

TenderTotal CheckTenderTotal(double amount, double total)
{
    const long long shortBy = cents(amount) - cents(total);
    if (shortBy >= 10000) return TenderTotal::TooLittle;
    if (-shortBy >= 10000) return TenderTotal::TooBig;
    return TenderTotal::Within;
}

} // namespace zarel
