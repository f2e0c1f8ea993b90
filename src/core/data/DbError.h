#pragma once

#include "app/PosError.h"
#include "data/LinkLimits.h"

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
// none), trimmed; a lock wait that gave up is said so first.
inline QString DatabaseErrorText(const QSqlError& e)
{
    const QString t = e.databaseText().trimmed();
    if (e.nativeErrorCode() == QLatin1String("55P03")) return LockTimeoutText() + QLatin1Char(' ') + t;
    return t.isEmpty() ? e.driverText().trimmed() : t;
}

} // namespace zarel
