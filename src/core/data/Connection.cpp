#include "data/Connection.h"

#include "data/DbError.h"

#include <QSqlError>

namespace zarel {

namespace {
// Statements kept per connection at the most; beyond it they are all dropped
// and prepared anew as they come.
constexpr qsizetype kKeptStatements = 64;

bool writesRows(const QString& sql)
{
    const QString head = sql.trimmed().left(6);
    for (const char* verb : {"insert", "update", "delete"})
        if (head.compare(QLatin1String(verb), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

Connection::Connection(QString name) : name_(std::move(name)), dialect_(makeDialect(SqlEngine::Local)) {}

Connection::~Connection()
{
    statements_.clear();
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
    statements_.clear();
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
    statements_.clear();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::database(name_, false).close();
}

QSqlQuery Connection::exec(const QString& sql, const QVariantMap& params) const
{
    // Without values there is nothing to bind: one round trip instead of
    // prepare, execute and release on a server.
    if (params.isEmpty()) return execDirect(sql);
    QSqlDatabase d = db();
    if (!d.isOpen()) throw failure(QStringLiteral("The connection %1 is not open").arg(name_));
    QSqlQuery q(d);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) throw failure(DatabaseErrorText(q.lastError()));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), dialect_->toDb(it.value()));
    if (!q.exec()) throw failure(DatabaseErrorText(q.lastError()));
    return q;
}

std::shared_ptr<QSqlQuery> Connection::prepared(const QString& sql) const
{
    QSqlDatabase d = db();
    if (!d.isOpen()) throw failure(QStringLiteral("The connection %1 is not open").arg(name_));
    const bool keep = writesRows(sql);
    if (keep) {
        const auto found = statements_.constFind(sql);
        if (found != statements_.cend()) return *found;
    }
    auto q = std::make_shared<QSqlQuery>(d);
    q->setForwardOnly(true);
    if (!q->prepare(sql)) throw failure(DatabaseErrorText(q->lastError()));
    if (keep) {
        if (statements_.size() >= kKeptStatements) statements_.clear();
        statements_.insert(sql, q);
    }
    return q;
}

int Connection::run(const QString& sql, const QVariantMap& params) const
{
    const std::shared_ptr<QSqlQuery> q = prepared(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q->bindValue(QLatin1Char(':') + it.key(), dialect_->toDb(it.value()));
    if (!q->exec()) throw failure(DatabaseErrorText(q->lastError()));
    return q->numRowsAffected();
}

DbError Connection::failure(const QString& text) const
{
    errors_ = QStringList{text};
    return DbError(text);
}

QStringList Connection::errors() const
{
    return errors_;
}

void Connection::clearErrors() const
{
    errors_.clear();
}

void Connection::forgetStatements() const
{
    statements_.clear();
}

QSqlQuery Connection::execDirect(const QString& sql) const
{
    QSqlDatabase d = db();
    if (!d.isOpen()) throw failure(QStringLiteral("The connection %1 is not open").arg(name_));
    QSqlQuery q(d);
    q.setForwardOnly(true);
    if (!q.exec(sql)) throw failure(DatabaseErrorText(q.lastError()));
    return q;
}

void Connection::begin()
{
    QSqlDatabase d = db();
    if (!d.transaction()) throw failure(DatabaseErrorText(d.lastError()));
}

void Connection::commit()
{
    QSqlDatabase d = db();
    if (!d.commit()) throw failure(DatabaseErrorText(d.lastError()));
}

void Connection::rollback()
{
    if (QSqlDatabase::contains(name_)) QSqlDatabase::database(name_, false).rollback();
}

} // namespace zarel
