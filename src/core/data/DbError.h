#pragma once

#include <QString>
#include <stdexcept>

namespace zarel {

// A failed database operation. what() and text() carry the database's own
// error text, which callers append to their fixed failure message.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& text)
        : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

} // namespace zarel
