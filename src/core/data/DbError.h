#pragma once

#include "app/PosError.h"

#include <QSqlError>
#include <QString>

namespace zarel {

// A failed database operation. what() and text() carry the database's own
// error text, which callers append to their fixed failure message.
class DbError : public PosError {
public:
    using PosError::PosError;
};

// The database's own text of `e` (its driver's text when the database gave
// none), trimmed.
inline QString DatabaseErrorText(const QSqlError& e)
{
    const QString t = e.databaseText().trimmed();
    return t.isEmpty() ? e.driverText().trimmed() : t;
}

} // namespace zarel
