#pragma once

#include <QString>
#include <QVariant>

namespace zarel {

// A number in general decimal form, as receipts and report variables print
// it: at most 15 significant digits, rounded half away from zero on the exact
// value, no trailing zeros, no thousands separators, "." as the separator
// (12.50 -> "12.5", 100.00 -> "100", -1 -> "-1"). Fixed notation from 0.00001
// up to 15 integer digits, otherwise d.dddE<exp> ("1.5E20", "1E-6").
QString GeneralNumber(double value);

// A stored value as report text: empty for null, numbers in general form,
// date-times as yyyy-MM-dd HH:mm:ss, texts unchanged (codes keep their zeros).
QString ValueText(const QVariant& value);

// A stored amount as receipt text: the value's text trimmed, in general form
// when it reads as a number (a database may hand decimals over as text);
// empty for null.
QString AmountText(const QVariant& value);

// True when `value` holds a number type (not a text, even one of digits).
bool IsNumberValue(const QVariant& value);

// A stored value as a number: 0 for null or a text that is not a number.
double NumberOf(const QVariant& value);

} // namespace zarel
