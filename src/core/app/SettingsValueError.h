#pragma once

#include "app/PosError.h"

#include <QString>

namespace zarel {

// A value in the settings file that does not convert to what its reader needs.
// text() names section, key and value, for example:
// The setting Options.AmountPoint has the value "abc", which is not a whole number.
class SettingsValueError : public PosError {
public:
    // `expected` completes "which is not ...": "a whole number", "a number",
    // "a date-time".
    SettingsValueError(const QString& section, const QString& key, const QString& value,
                       const QString& expected)
        : SettingsValueError(QStringLiteral("The setting %1.%2 has the value \"%3\", which is not %4.")
                                 .arg(section, key, value, expected))
    {
    }

private:
    explicit SettingsValueError(const QString& text) : PosError(text) {}
};

} // namespace zarel
