#pragma once

#include <QString>

#include <stdexcept>

namespace zarel {

// A report template that could not be read or filled: text() names the
// template and says why (a missing file, a tag that is not closed, ...).
class ReportTemplateError : public std::runtime_error {
public:
    explicit ReportTemplateError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace zarel
