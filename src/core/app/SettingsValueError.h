#pragma once

#include <QString>

#include <stdexcept>

namespace zarel {

// A value in the settings file that does not convert to what its reader needs.
// text() names section, key and value, for example:
// The setting Options.AmountPoint has the value "abc", which is not a whole number.
class SettingsValueError : public std::runtime_error {
public:
    // `expected` completes "which is not ...": "a whole number", "a number",
    // "a date-time".
    SettingsValueError(const QString& section, const QString& key, const QString& value,
                       const QString& expected)
        : SettingsValueError(QStringLiteral("The setting %1.%2 has the value \"%3\", which is not %4.")
                                 .arg(section, key, value, expected))
    {
    }
    const QString& text() const { return text_; }

private:
    explicit SettingsValueError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text_;
};

} // namespace zarel
