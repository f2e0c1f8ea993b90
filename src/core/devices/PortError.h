#pragma once

#include <QString>

#include <stdexcept>

namespace zarel {

// A device port that could not be opened or written. text() names the port,
// its device path and the system's reason.
class PortError : public std::runtime_error {
public:
    explicit PortError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace zarel
