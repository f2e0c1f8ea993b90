#pragma once

#include <QString>

namespace zarel {

// What a cashier may type into the sale and payment screens. The database
// keeps these figures as floating point and texts without a length, so the
// limits are the shop's: a line of a clothing shop never holds ten thousand
// pieces or a price of ten million, and a figure within them always prints as
// money with its cents and fits the receipt, the pole display and the screen.
namespace limits {
constexpr double kQuantity = 9999;         // pieces on one line, either sign
constexpr double kPrice = 9999999.99;      // a unit price, either sign
constexpr double kAmount = 99999999.99;    // a tender or cash amount
constexpr int kNumberLength = 14;          // characters of a numeric entry
constexpr int kGoodsTextLength = 60;       // a bar code, goods code or part of a name
constexpr int kMemoLength = 100;           // a line's remark
} // namespace limits

// The refusal for a figure beyond its limit, empty when it is within.
QString QuantityLimitRefusal(double quantity);
QString PriceLimitRefusal(double price);
QString AmountLimitRefusal(double amount);
QString MemoLimitRefusal(const QString& memo);

} // namespace zarel
