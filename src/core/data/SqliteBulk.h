#pragma once

#include "data/Connection.h"

#include <QByteArray>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

namespace zarel {


// The SQLite handle under an open local connection. Throws DbError when the
// connection is not an open SQLite file.
sqlite3* SqliteHandle(const Connection& local);
// The same under an open QSqlDatabase.
sqlite3* SqliteHandle(const QSqlDatabase& db);

// Every row of a read of the local file, run through SQLite's own API on
// the connection's kept statement (Connection::sqliteStatement), with
// `params` bound by name (":Key"). The values are typed as the Qt SQLite
// driver types them (integers as qlonglong, reals as double, texts as
// QString, blobs as QByteArray, NULL as a null QString), and so are the
// columns: by declared type, else by the first row's value (of the first
// run of the kept statement on this thread: the row shape is kept with it). For reads of
// few rows (a lookup by an indexed key), where going through Qt costs
// several times the engine's own work. Throws DbError.
QList<QSqlRecord> SqliteRows(const Connection& local, const QString& sql, const QVariantMap& params);

// The rows of such a read as plain values, typed as SqliteRows types them,
// beside the shape of a row (the columns without values, kept with the
// statement: the same shared record from run to run while the statement is
// kept). For callers that hold the rows in a lighter form than QSqlRecord.
struct SqliteValueRows {
    QSqlRecord shape;
    QList<QList<QVariant>> rows;
};
// A text bound to statements as UTF-8 (the file's own encoding), turned
// once for every statement it is bound to; a text that is not valid UTF-16
// is bound as it is and turned by SQLite, as it always was. It must outlive
// the runs it is bound to.
class SqliteText {
public:
    explicit SqliteText(const QString& text);
    void bindTo(sqlite3_stmt* st, int i) const;

private:
    QString text_;
    bool utf8_;
    QByteArray bytes_;
};
// A read whose every parameter is `text`, on the statement held by `hold`
// (Connection::sqliteStatement) between calls.
SqliteValueRows SqliteValues(const Connection& local, const QString& sql, Connection::StatementHold& hold,
                             const SqliteText& text);

// A read snapshot of the local file for a run of short reads: a savepoint
// (a read transaction when none is open), released on scope exit. Reads
// run under it through Qt or SqliteRows share one lock of the file instead
// of taking one each. No statement may be left unfinished at the release.
class LocalReadSnapshot {
public:
    explicit LocalReadSnapshot(const Connection& local);
    ~LocalReadSnapshot();
    LocalReadSnapshot(const LocalReadSnapshot&) = delete;
    LocalReadSnapshot& operator=(const LocalReadSnapshot&) = delete;

private:
    sqlite3* db_ = nullptr; // null when no savepoint was taken
    const Connection* local_ = nullptr;
    sqlite3* pinnedBefore_ = nullptr;
};

// One insert into a table of the local file, prepared once through SQLite's
// own API and run once per row. Values are bound by position in the order of
// the columns given; a text or blob bound without copying must stay valid
// until insert() returns.
class SqliteInsert {
public:
    SqliteInsert(const Connection& local, const QString& table, const QStringList& columns);
    ~SqliteInsert();
    SqliteInsert(const SqliteInsert&) = delete;
    SqliteInsert& operator=(const SqliteInsert&) = delete;

    int columns() const { return columns_; }

    void bindNull(int i);
    void bindInteger(int i, qint64 v);
    void bindReal(int i, double v);
    // UTF-8 text of `bytes` bytes, not copied.
    void bindText(int i, const char* utf8, int bytes);
    // A value read through Qt, stored as the local connection stores it when
    // Qt binds it: date-times and dates as the local file's text, numbers and
    // flags as numbers, byte arrays as blobs, anything else as its text.
    void bindValue(int i, const QVariant& v);

    // Stores the bound row and clears the bindings. Throws DbError with
    // SQLite's text.
    void insert();

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
    int columns_ = 0;
    QList<QByteArray> held_; // texts converted by bindValue, kept until insert()
};

// The indexes of a local table set aside while the table is loaded as a whole:
// dropped when made, built again by rebuild() (one sort per index instead of
// a tree insert per row). Runs inside the caller's transaction, so a load
// rolled back brings the indexes back with the old rows.
class IndexesSetAside {
public:
    IndexesSetAside(const Connection& local, const QString& table);
    void rebuild();

private:
    const Connection& local_;
    QStringList definitions_;
};

// A savepoint of the local file: rolled back (and released) on scope exit
// unless release() was called. Inside a transaction it lets one part of the
// work fail alone.
class LocalSavepoint {
public:
    explicit LocalSavepoint(const Connection& local);
    ~LocalSavepoint();
    void release();
    LocalSavepoint(const LocalSavepoint&) = delete;
    LocalSavepoint& operator=(const LocalSavepoint&) = delete;

private:
    const Connection& local_;
    QString name_;
    bool done_ = false;
};

} // namespace zarel
