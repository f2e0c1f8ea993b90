#pragma once

#include <QSqlError>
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

// The database's own text of `e` (its driver's text when the database gave
// none), trimmed.
inline QString DatabaseErrorText(const QSqlError& e)
{
    const QString t = e.databaseText().trimmed();
    return t.isEmpty() ? e.driverText().trimmed() : t;
}

} // namespace zarel
