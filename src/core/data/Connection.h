#pragma once

#include "data/Dialect.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;
class QSocketNotifier;

namespace zarel {

class DbError;

// One named database connection with its dialect: conServer or conClient of
// TDMFM. Statement failures are thrown as DbError with the database's text.
class Connection {
public:
    // `name` is the Qt connection name; it must be unique in the process.
    explicit Connection(QString name);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Replaces the driver and dialect; closes the connection first.
    void setEngine(SqlEngine engine);
    const Dialect& dialect() const { return *dialect_; }
    SqlEngine engine() const { return dialect_->engine(); }
    const QString& name() const { return name_; }

    // The underlying handle (valid after setEngine).
    QSqlDatabase db() const;
    bool isOpen() const;
    void close();

    // Prepares and runs `sql`, binding every entry of `params` by name
    // (":Key"), each value converted through the dialect; without params the
    // text runs as it is. Forward-only. Throws DbError on failure.
    QSqlQuery exec(const QString& sql, const QVariantMap& params = {}) const;
    // Runs `sql` without preparing (for statements that take no values).
    QSqlQuery execDirect(const QString& sql) const;

    // `sql` prepared on this connection and kept until the connection closes
    // or changes database, so a statement run again is neither parsed anew
    // nor, on a server, prepared and released in two more round trips. The
    // handle is the caller's until it drops it (its result is then finished);
    // asking for the same text while a handle to it is still held gives a
    // second statement of its own, so nested reads of one text are safe.
    // Throws DbError.
    std::shared_ptr<QSqlQuery> prepared(const QString& sql) const;
    // Runs `sql` through prepared(), binding `params` as exec() does; the
    // returned handle is positioned before its first row. Throws DbError.
    std::shared_ptr<QSqlQuery> query(const QString& sql, const QVariantMap& params) const;
    // Runs a statement that returns no rows through prepared(), binding
    // `params` as exec() does; the number of rows it changed. Throws DbError.
    int run(const QString& sql, const QVariantMap& params) const;
    // A statement that returns no rows, sent without waiting for its answer
    // where the connection is to a head office on PostgreSQL and idle: the
    // answer is read before the connection's next statement (or begin,
    // commit, close), and an error it brings is thrown there (DbError). A
    // write whose effect matters at once to others but whose answer the
    // caller does not need costs no round trip of its own. Elsewhere it runs
    // as run() does. Values are bound as exec() binds them (texts, numbers,
    // nulls, date-times as local time). Throws DbError when it cannot be sent.
    void send(const QString& sql, const QVariantMap& params) const;
    // Reads the answers of what send() left unanswered; throws DbError with
    // the first error among them.
    void settleSent() const;
    // Right after a statement ran through Qt (before its rows are read; the
    // caller needs none of them beyond the first): reads the rest of its
    // answer on PostgreSQL up to the server's "ready", so that what its own
    // commit said (a statement outside a transaction commits after its result
    // went out: a deferred check, a commit that failed) is known, and waits
    // until the commit is done. Throws DbError with the error's text.
    void readTrailingResults() const;

    // The columns of `table` (names and types, no rows) as `select * ...`
    // of its first row gives them, asked once and kept with the statements:
    // dropped when the connection closes or changes database. `table` is put
    // into the SQL as it is: the caller quotes it. Throws DbError.
    QSqlRecord tableColumns(const QString& table) const;
    // Local file only: `sql` prepared through SQLite's own API and kept like
    // prepared(). The caller runs it to the end or resets it before it lets
    // go (see SqliteRows). Throws DbError.
    sqlite3_stmt* sqliteStatement(const QString& sql) const;
    // A caller's hold on one kept statement: spares looking its text up at
    // every call while the connection keeps its statements (the statements
    // are dropped together; a hold from before then is looked up again).
    struct StatementHold {
        const Connection* connection = nullptr;
        quint64 generation = 0;
        sqlite3_stmt* statement = nullptr;
    };
    // The same through `hold`, which is kept up to date.
    sqlite3_stmt* sqliteStatement(const QString& sql, StatementHold& hold) const;
    // The SQLite handle a read snapshot holds open on this connection
    // (LocalReadSnapshot): taken as the connection's handle while it is
    // pinned, sparing asking Qt for it at each statement. Returns the handle
    // pinned before (null for none), to pin again when the snapshot ends.
    sqlite3* pinSqliteHandle(sqlite3* handle) const
    {
        sqlite3* before = pinnedHandle_;
        pinnedHandle_ = handle;
        return before;
    }
    // Drops the kept statements and column lists (after the current database
    // changed).
    void forgetStatements() const;

    void begin();
    void commit();
    void rollback(); // never throws

    // The connection's error list: the database texts of its last failed
    // operation (every DbError it throws), kept until the next failure or
    // clearErrors(). Empty when it has not failed since.
    QStringList errors() const;
    void clearErrors() const;

private:
    QString name_;
    std::unique_ptr<Dialect> dialect_;
    struct Kept;
    mutable QHash<QString, std::shared_ptr<Kept>> statements_;
    mutable QHash<QString, QSqlRecord> columns_;
    mutable QHash<QString, sqlite3_stmt*> sqliteStatements_;
    // Changes whenever a kept SQLite statement is dropped; unique among all
    // connections.
    mutable quint64 sqliteGeneration_ = 0;
    mutable sqlite3* pinnedHandle_ = nullptr;
    void newSqliteGeneration() const;
    mutable QStringList errors_;
    mutable int unanswered_ = 0; // statements send() left without reading their answer
    mutable QString sentError_;  // an error such an answer brought, thrown at the next statement
    mutable std::unique_ptr<QSocketNotifier> answerWatch_; // reads that answer as it arrives

    void readArrivedAnswer() const;
    void stopAnswerWatch() const;

    // Records `text` as the error list and gives the error to throw.
    DbError failure(const QString& text) const;
};

// Rolls back on scope exit unless commit() was called.
class Transaction {
public:
    explicit Transaction(Connection& c) : c_(c) { c_.begin(); }
    ~Transaction() { if (!done_) c_.rollback(); }
    void commit() { c_.commit(); done_ = true; }
    // Rolls back now (never throws); the object then does nothing more.
    void rollback()
    {
        if (!done_) c_.rollback();
        done_ = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    Connection& c_;
    bool done_ = false;
};

} // namespace zarel
