#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;
struct sqlite3_stmt;

namespace zarel {

class Connection;

// The SQLite handle under an open local connection. Throws DbError when the
// connection is not an open SQLite file.
sqlite3* SqliteHandle(const Connection& local);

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
