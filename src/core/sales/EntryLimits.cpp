/*
 * Tests figures by magnitude through one shared check and remarks by length, returning the refusal
 * text without showing it.
 */
#include "sales/EntryLimits.h"

#include <cmath>

namespace zarel {

namespace {

bool beyond(double value, double limit)
{
    // NaN compares false with any limit, so without the finiteness test it would pass; the limit
    // itself is allowed: -9999 passes, -10000 does not.
    return !std::isfinite(value) || std::fabs(value) > limit;
}

} // namespace

QString QuantityLimitRefusal(double quantity)
{
    if (!beyond(quantity, limits::kQuantity)) return QString();
    return QStringLiteral("The quantity must be between -9999 and 9999!");
}

QString PriceLimitRefusal(double price)
{
    if (!beyond(price, limits::kPrice)) return QString();
    return QStringLiteral("The unit price can not be more than 9999999.99!");
}

QString AmountLimitRefusal(double amount)
{
    if (!beyond(amount, limits::kAmount)) return QString();
    return QStringLiteral("The amount can not be more than 99999999.99!");
}

QString MemoLimitRefusal(const QString& memo)
{
    // Counts UTF-16 units, so a character outside the basic plane uses two of the 100.
    if (memo.size() <= limits::kMemoLength) return QString();
    return QStringLiteral("The memo can not be longer than 100 characters!");
}

} // namespace zarel
