#include "data/Connection.h"

#include <atomic>

#include "data/DbError.h"
#include "data/LinkWatch.h"
#include "data/SqliteBulk.h"

#include <QSqlError>

#include <sqlite3.h>

namespace zarel {

namespace {
// Statements kept per connection at the most; beyond it they are all dropped
// and prepared anew as they come.
constexpr qsizetype kKeptStatements = 256;

// True for a statement that may change the columns of a table.
bool changesTables(const QString& sql)
{
    const QStringView head = QStringView(sql).trimmed().left(6);
    for (const char* verb : {"create", "alter", "drop"})
        if (head.startsWith(QLatin1String(verb), Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

Connection::Connection(QString name) : name_(std::move(name)), dialect_(makeDialect(SqlEngine::Local))
{
    newSqliteGeneration();
}

Connection::~Connection()
{
    UnwatchLink(name_);
    forgetStatements();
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
    UnwatchLink(name_);
    forgetStatements();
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
    UnwatchLink(name_);
    forgetStatements();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::database(name_, false).close();
}

QSqlQuery Connection::exec(const QString& sql, const QVariantMap& params) const
{
    // Without values there is nothing to bind: one round trip instead of
    // prepare, execute and release on a server.
    if (params.isEmpty()) return execDirect(sql);
    if (changesTables(sql)) columns_.clear();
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

struct Connection::Kept {
    explicit Kept(const QSqlDatabase& d) : query(d) {}
    QSqlQuery query;
    bool leased = false;
};

std::shared_ptr<QSqlQuery> Connection::prepared(const QString& sql) const
{
    QSqlDatabase d = db();
    if (!d.isOpen()) throw failure(QStringLiteral("The connection %1 is not open").arg(name_));
    std::shared_ptr<Kept> kept;
    const auto found = statements_.constFind(sql);
    if (found != statements_.cend() && !(*found)->leased) {
        kept = *found;
    } else {
        kept = std::make_shared<Kept>(d);
        kept->query.setForwardOnly(true);
        if (!kept->query.prepare(sql)) throw failure(DatabaseErrorText(kept->query.lastError()));
        // A text already leased keeps its first statement; this one lives
        // as long as its caller holds it.
        if (found == statements_.cend()) {
            if (statements_.size() >= kKeptStatements) statements_.clear();
            statements_.insert(sql, kept);
        }
    }
    kept->leased = true;
    // The handle shares the kept statement's life: dropped from the list
    // while leased, it is released when the caller lets go of it.
    return std::shared_ptr<QSqlQuery>(&kept->query, [kept](QSqlQuery* q) {
        q->finish();
        kept->leased = false;
    });
}

std::shared_ptr<QSqlQuery> Connection::query(const QString& sql, const QVariantMap& params) const
{
    std::shared_ptr<QSqlQuery> q = prepared(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q->bindValue(QLatin1Char(':') + it.key(), dialect_->toDb(it.value()));
    if (!q->exec()) throw failure(DatabaseErrorText(q->lastError()));
    return q;
}

int Connection::run(const QString& sql, const QVariantMap& params) const
{
    return query(sql, params)->numRowsAffected();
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
    columns_.clear();
    for (sqlite3_stmt* st : std::as_const(sqliteStatements_)) sqlite3_finalize(st);
    sqliteStatements_.clear();
    newSqliteGeneration();
    pinnedHandle_ = nullptr;
}

void Connection::newSqliteGeneration() const
{
    static std::atomic<quint64> last{0};
    sqliteGeneration_ = ++last;
}

sqlite3_stmt* Connection::sqliteStatement(const QString& sql, StatementHold& hold) const
{
    if (hold.connection == this && hold.generation == sqliteGeneration_ && hold.statement
        && sqlite3_db_handle(hold.statement) == (pinnedHandle_ ? pinnedHandle_ : SqliteHandle(*this)))
        return hold.statement;
    sqlite3_stmt* st = sqliteStatement(sql);
    hold = StatementHold{this, sqliteGeneration_, st};
    return st;
}

sqlite3_stmt* Connection::sqliteStatement(const QString& sql) const
{
    sqlite3* h = SqliteHandle(*this);
    auto found = sqliteStatements_.find(sql);
    if (found != sqliteStatements_.end()) {
        // A statement of a handle closed behind the connection's back is
        // finalized and prepared again on the open one.
        if (sqlite3_db_handle(*found) == h) return *found;
        sqlite3_finalize(*found);
        sqliteStatements_.erase(found);
        newSqliteGeneration();
    }
    if (sqliteStatements_.size() >= kKeptStatements) {
        for (sqlite3_stmt* st : std::as_const(sqliteStatements_)) sqlite3_finalize(st);
        sqliteStatements_.clear();
        newSqliteGeneration();
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw failure(QString::fromUtf8(sqlite3_errmsg(h)).trimmed());
    }
    sqliteStatements_.insert(sql, st);
    return st;
}

QSqlRecord Connection::tableColumns(const QString& table) const
{
    const auto found = columns_.constFind(table);
    if (found != columns_.cend()) return *found;
    QSqlQuery q = execDirect(dialect_->firstRow(table));
    const QSqlRecord columns = q.record();
    q.finish();
    columns_.insert(table, columns);
    return columns;
}

QSqlQuery Connection::execDirect(const QString& sql) const
{
    if (changesTables(sql)) columns_.clear();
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
