#include "data/Connection.h"

#include "data/DbError.h"

#include <QSqlError>

namespace zarel {

namespace {
QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    const QString d = e.driverText().trimmed();
    if (t.isEmpty()) return d;
    return t;
}
} // namespace

Connection::Connection(QString name) : name_(std::move(name)), dialect_(makeDialect(SqlEngine::Local)) {}

Connection::~Connection()
{
    if (QSqlDatabase::contains(name_)) {
        {
            QSqlDatabase d = QSqlDatabase::database(name_, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
}

void Connection::setEngine(SqlEngine engine)
{
    auto next = makeDialect(engine);
    if (QSqlDatabase::contains(name_)) {
        if (db().driverName() == next->driverName()) {
            close();
            dialect_ = std::move(next);
            return;
        }
        {
            QSqlDatabase d = QSqlDatabase::database(name_, false);
            d.close();
        }
        QSqlDatabase::removeDatabase(name_);
    }
    dialect_ = std::move(next);
    QSqlDatabase::addDatabase(dialect_->driverName(), name_);
}

QSqlDatabase Connection::db() const
{
    if (!QSqlDatabase::contains(name_))
        QSqlDatabase::addDatabase(dialect_->driverName(), name_);
    return QSqlDatabase::database(name_, false);
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

void Connection::close()
{
    if (QSqlDatabase::contains(name_)) QSqlDatabase::database(name_, false).close();
}

QSqlQuery Connection::exec(const QString& sql, const QVariantMap& params) const
{
    QSqlDatabase d = db();
    if (!d.isOpen()) throw DbError(QStringLiteral("The connection %1 is not open").arg(name_));
    QSqlQuery q(d);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw DbError(errorText(q.lastError()));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), dialect_->toDb(it.value()));
    if (!q.exec()) throw DbError(errorText(q.lastError()));
    return q;
}

QSqlQuery Connection::execDirect(const QString& sql) const
{
    QSqlDatabase d = db();
    if (!d.isOpen()) throw DbError(QStringLiteral("The connection %1 is not open").arg(name_));
    QSqlQuery q(d);
    q.setForwardOnly(true);
    if (!q.exec(sql)) throw DbError(errorText(q.lastError()));
    return q;
}

void Connection::begin()
{
    QSqlDatabase d = db();
    if (!d.transaction()) throw DbError(errorText(d.lastError()));
}

void Connection::commit()
{
    QSqlDatabase d = db();
    if (!d.commit()) throw DbError(errorText(d.lastError()));
}

void Connection::rollback()
{
    if (QSqlDatabase::contains(name_)) QSqlDatabase::database(name_, false).rollback();
}

} // namespace zarel
