#include "data/Connection.h"

#include "data/DbError.h"
#include "data/LibPq.h"
#include "data/LinkWatch.h"
#include "data/PgRowStream.h"
#include "data/SqliteBulk.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSqlError>

#include <poll.h>
#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <vector>

namespace zarel {

namespace {
// Statements kept per connection at the most; beyond it they are all dropped
// and prepared anew as they come.
constexpr qsizetype kKeptStatements = 256;

// True for a statement that may change the columns of a table.
bool changesTables(const QString& sql)
{
    // Six characters hold the longest verb, "create"; "  ALTER TABLE T" is cut to "ALTER ", which
    // still matches "alter".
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
            // The inner scope destroys this QSqlDatabase copy before removeDatabase, which Qt
            // requires to be called with no handle to the connection left.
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
        // With the same driver the registered Qt connection stays and only the dialect is swapped.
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
    // Registers the connection on first use. The false passed below stops Qt from opening it as a
    // side effect.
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
    try {
        settleSent();
    } catch (const DbError&) {
        // Closing: what it said no longer matters.
    }
    UnwatchLink(name_);
    forgetStatements();
    if (QSqlDatabase::contains(name_)) QSqlDatabase::database(name_, false).close();
}

QSqlQuery Connection::exec(const QString& sql, const QVariantMap& params) const
{
    settleSent();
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

// A cached statement and its lease flag. While leased it isn't handed out again, since a second
// run would overwrite the result still being read.
struct Connection::Kept {
    explicit Kept(const QSqlDatabase& d) : query(d) {}
    QSqlQuery query;
    bool leased = false;
};

std::shared_ptr<QSqlQuery> Connection::prepared(const QString& sql) const
{
    settleSent();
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
    // The temporary handle lasts until the end of this expression, so the count is read before the
    // lease ends and finishes the query.
    return query(sql, params)->numRowsAffected();
}

namespace {

// A value as libpq's text form of a parameter; null stays null.
std::optional<QByteArray> pgText(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: return QByteArray::number(v.toDouble(), 'g', 17);
    case QMetaType::Bool: return QByteArray(v.toBool() ? "true" : "false");
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    default: return v.toString().toUtf8();
    }
}

// Reads `conn`'s results to the end of its answer, the first error's text
// (empty when none). With `arrivedOnly` it reads only what has arrived and
// stops where it would wait; `ended` (when given) tells whether the end was
// reached.
QString readAnswer(PGconn* conn, bool arrivedOnly, bool* ended)
{
    QString error;
    for (;;) {
        if (arrivedOnly && (!Pq().PQconsumeInput(conn) || Pq().PQisBusy(conn))) break;
        PGresult* r = Pq().PQgetResult(conn);
        if (!r) {
            if (ended) *ended = true;
            break;
        }
        const ExecStatusType status = Pq().PQresultStatus(r);
        if (error.isEmpty() && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_SINGLE_TUPLE)
            error = QString::fromUtf8(Pq().PQresultErrorMessage(r)).trimmed();
        Pq().PQclear(r);
        if (Pq().PQstatus(conn) != CONNECTION_OK) break;
    }
    if (Pq().PQstatus(conn) != CONNECTION_OK && error.isEmpty()) error = QString::fromUtf8(Pq().PQerrorMessage(conn)).trimmed();
    return error;
}

} // namespace

void Connection::send(const QString& sql, const QVariantMap& params) const
{
    // One statement at a time is left unanswered: the one sent before is
    // read first.
    settleSent();
    // A statement read to its end may still have its last message (the
    // server's "ready") unparsed: parsed here, no result taken, it leaves the
    // connection idle. One with rows left unread stays busy.
    if (PGconn* raw = PgConnOf(*this); raw && Pq().PQconsumeInput(raw)) Pq().PQisBusy(raw);
    PGconn* conn = PgRowStream::idleHandle(*this);
    if (!conn || Pq().PQisBusy(conn)) {
        run(sql, params);
        return;
    }
    // ":Name" becomes "$n", each name once.
    static const QRegularExpression placeholder(QStringLiteral(":([A-Za-z_][A-Za-z0-9_]*)"));
    QStringList names;
    QString text;
    qsizetype last = 0;
    for (auto it = placeholder.globalMatch(sql); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // "::type" is a cast, not a value.
        const bool cast = m.capturedStart() > 0 && sql.at(m.capturedStart() - 1) == QLatin1Char(':');
        if (cast || !params.contains(m.captured(1))) continue;
        qsizetype n = names.indexOf(m.captured(1));
        if (n < 0) {
            names << m.captured(1);
            n = names.size() - 1;
        }
        text += sql.mid(last, m.capturedStart() - last) + QLatin1Char('$') + QString::number(n + 1);
        last = m.capturedEnd();
    }
    text += sql.mid(last);
    std::vector<std::optional<QByteArray>> values;
    std::vector<const char*> pointers;
    for (const QString& name : std::as_const(names)) values.push_back(pgText(params.value(name)));
    for (const auto& v : values) pointers.push_back(v ? v->constData() : nullptr);
    const QByteArray statement = text.toUtf8();
    if (!Pq().PQsendQueryParams(conn, statement.constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                           nullptr, 0))
        throw failure(QString::fromUtf8(Pq().PQerrorMessage(conn)).trimmed());
    ++unanswered_;
    // A connection in non-blocking mode may keep the statement in its buffer:
    // it leaves now, within the time the link watch gives a quiet link.
    for (int waited = 0; Pq().PQflush(conn) == 1 && waited < 10000; waited += 100) {
        pollfd p{Pq().PQsocket(conn), POLLOUT, 0};
        poll(&p, 1, 100);
    }
    // The answer is read as soon as it arrives where an event loop runs, so
    // the connection is idle again while the till waits for the cashier (and
    // its link watch sees no statement running).
    answerWatch_ = std::make_unique<QSocketNotifier>(Pq().PQsocket(conn), QSocketNotifier::Read);
    QObject::connect(answerWatch_.get(), &QSocketNotifier::activated, [this] { readArrivedAnswer(); });
}

void Connection::settleSent() const
{
    stopAnswerWatch();
    if (unanswered_ > 0) {
        unanswered_ = 0;
        if (PGconn* conn = PgConnOf(*this)) {
            const QString error = readAnswer(conn, false, nullptr);
            if (sentError_.isEmpty()) sentError_ = error;
        }
    }
    if (sentError_.isEmpty()) return;
    const QString error = sentError_;
    sentError_.clear();
    throw failure(error);
}

void Connection::readArrivedAnswer() const
{
    PGconn* conn = PgConnOf(*this);
    if (!conn || unanswered_ == 0) {
        stopAnswerWatch();
        return;
    }
    bool ended = false;
    const QString error = readAnswer(conn, true, &ended);
    if (sentError_.isEmpty()) sentError_ = error;
    if (ended || Pq().PQstatus(conn) != CONNECTION_OK) {
        unanswered_ = 0;
        stopAnswerWatch();
    }
}

void Connection::stopAnswerWatch() const
{
    if (!answerWatch_) return;
    // It may be the one calling: it goes when the event loop next turns.
    answerWatch_->setEnabled(false);
    answerWatch_.release()->deleteLater();
}

void Connection::readTrailingResults() const
{
    PGconn* conn = PgConnOf(*this);
    if (!conn) return;
    const QString error = readAnswer(conn, false, nullptr);
    if (!error.isEmpty()) throw failure(error);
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
    // The key is the exact text passed: a quoted and an unquoted spelling of one table get
    // separate entries.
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
    settleSent();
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
    settleSent();
    QSqlDatabase d = db();
    if (!d.transaction()) throw failure(DatabaseErrorText(d.lastError()));
}

void Connection::commit()
{
    settleSent();
    QSqlDatabase d = db();
    if (!d.commit()) throw failure(DatabaseErrorText(d.lastError()));
}

void Connection::rollback()
{
    try {
        settleSent();
    } catch (const DbError&) {
        // Rolling back whatever it was.
    }
    if (QSqlDatabase::contains(name_)) QSqlDatabase::database(name_, false).rollback();
}

} // namespace zarel
