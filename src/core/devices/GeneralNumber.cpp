/*
 * Turns doubles and stored values into receipt text, and stored values back into doubles.
 * GeneralNumber prints the exact digits, rounds them as text and then places the point. ValueText
 * chooses by type and sends numbers there; AmountText does the same for texts that read as numbers
 * and leaves the rest to ValueText. IsNumberValue decides for all of them which types count as
 * numbers.
 */
#include "devices/GeneralNumber.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>
#include <string>

namespace zarel {

namespace {

// Few enough digits to hide binary noise: 0.1 + 0.2 prints as "0.3".
constexpr int kDigits = 15;

} // namespace

bool IsNumberValue(const QVariant& v)
{
    // Bool is not listed, so ValueText gives "true" or "false" for it.
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

QString GeneralNumber(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    // Negative zero compares equal too, so "-0" is not printed.
    if (value == 0) return QStringLiteral("0");

    // glibc prints the exact binary value to any precision, so the digits
    // below are the value's own and the rounding is ours: half away from zero.
    char buf[900];
    // The sign is left out so that the first character is a digit. A double has at most 767
    // significant digits, so 800 places lose nothing.
    std::snprintf(buf, sizeof buf, "%.800e", std::fabs(value));
    const std::string text(buf);
    const std::size_t e = text.find('e');
    // Skips the point at index 1: 12.5 prints as 1.25000...e+01, giving digits "12500..." and
    // exponent 1.
    std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
    int exponent = std::stoi(text.substr(e + 1)); // of the first digit

    std::string kept = digits.substr(0, kDigits);
    if (digits[kDigits] >= '5') {
        int i = kDigits - 1;
        while (i >= 0 && kept[i] == '9') kept[i--] = '0';
        if (i >= 0) {
            ++kept[i];
        } else {
            // All 15 digits were nines: 999999999999999.5 becomes "100000000000000" with exponent
            // 15, and so prints as "1E15".
            kept.insert(kept.begin(), '1');
            kept.pop_back();
            ++exponent;
        }
    }
    while (kept.size() > 1 && kept.back() == '0') kept.pop_back();

    std::string out = value < 0 ? "-" : "";
    const int n = int(kept.size());
    if (exponent >= kDigits || exponent < -5) {
        out += kept[0];
        if (n > 1) out += "." + kept.substr(1);
        out += "E" + std::to_string(exponent);
    } else if (exponent < 0) {
        // 0.00001 has exponent -5, so four zeros go between the point and the "1".
        out += "0." + std::string(std::size_t(-exponent - 1), '0') + kept;
    } else if (n <= exponent + 1) {
        // Puts back zeros stripped above: 1200 is kept as "12" with exponent 3, so two are added.
        out += kept + std::string(std::size_t(exponent + 1 - n), '0');
    } else {
        out += kept.substr(0, std::size_t(exponent + 1)) + "." + kept.substr(std::size_t(exponent + 1));
    }
    return QString::fromStdString(out);
}

QString ValueText(const QVariant& value)
{
    // Must come before the type test, since a null of a number type would otherwise print as "0".
    if (value.isNull()) return QString();
    if (IsNumberValue(value)) return GeneralNumber(value.toDouble());
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return value.toString();
}

QString AmountText(const QVariant& value)
{
    if (value.isNull() || value.typeId() != QMetaType::QString) return ValueText(value);
    const QString text = value.toString().trimmed();
    bool ok = false;
    // Group separators are not accepted, so "1,234.50" comes back as it is, while "12.50" becomes
    // "12.5".
    const double d = text.toDouble(&ok);
    return ok ? GeneralNumber(d) : text;
}

double NumberOf(const QVariant& value)
{
    if (value.isNull()) return 0;
    bool ok = false;
    const double d = IsNumberValue(value) ? value.toDouble() : value.toString().trimmed().toDouble(&ok);
    // `ok` is set only on the text branch, so number types need their own test here.
    return IsNumberValue(value) || ok ? d : 0;
}

} // namespace zarel
