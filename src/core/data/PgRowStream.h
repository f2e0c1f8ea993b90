#pragma once

#include <QString>

struct pg_conn;
struct pg_result;

namespace zarel {

class Connection;

// The rows of one query read straight from a head office connection on
// PostgreSQL that Qt opened, through libpq's single-row mode: one round trip,
// values as the server's text, nothing held beyond the current row. The
// connection's session (account book, encoding, date style) is Qt's own.
class PgRowStream {
public:
    // The libpq connection under `server` when it is an open PostgreSQL
    // connection with no statement in flight; nullptr otherwise (the caller
    // then reads through Qt).
    static pg_conn* idleHandle(const Connection& server);

    // Sends `sql` and reads up to the first row. Throws DbError with the
    // server's text.
    PgRowStream(pg_conn* conn, const QString& sql);
    // Reads and drops what is left, so the connection is free again.
    ~PgRowStream();
    PgRowStream(const PgRowStream&) = delete;
    PgRowStream& operator=(const PgRowStream&) = delete;

    int columns() const { return columns_; }
    QString name(int column) const;
    unsigned type(int column) const; // the column's type oid

    // Moves to the next row; false after the last. Throws DbError.
    bool next();
    bool isNull(int column) const;
    const char* value(int column) const;
    int length(int column) const;

private:
    void take(pg_result* r);
    void finish();

    pg_conn* conn_;
    pg_result* current_ = nullptr; // the row just read, or the end's description
    bool hasRow_ = false;          // current_ holds a row not yet handed out
    bool atEnd_ = false;
    bool started_ = false;
    int columns_ = 0;
};

} // namespace zarel
