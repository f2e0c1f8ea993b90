#pragma once

#include <QString>

#include <stdexcept>

namespace zarel {

// The base of the till's own errors: text() is what the cashier is shown,
// what() the same text for anything that only knows std::exception. Each kind
// below it (database, settings file, settings value, device port, report
// template) is caught where its behaviour says; one catch of PosError at a
// boundary handles them all alike.
class PosError : public std::runtime_error {
public:
    explicit PosError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// The text to show for any error: a PosError's own text, else what().
inline QString ErrorText(const std::exception& e)
{
    if (const auto* own = dynamic_cast<const PosError*>(&e)) return own->text();
    return QString::fromUtf8(e.what());
}

} // namespace zarel
