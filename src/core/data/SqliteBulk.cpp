#include "data/SqliteBulk.h"

#include "data/Connection.h"
#include "data/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>

namespace zarel {

namespace {

DbError sqliteError(sqlite3* db)
{
    return DbError(QString::fromUtf8(sqlite3_errmsg(db)).trimmed());
}

QString quoted(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

sqlite3* SqliteHandle(const Connection& local)
{
    const QSqlDatabase db = local.db();
    if (!db.isOpen() || !db.driver()) throw DbError(QStringLiteral("The local database is not open"));
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("The connection is not an SQLite database"));
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    if (!h) throw DbError(QStringLiteral("The local database is not open"));
    return h;
}

SqliteInsert::SqliteInsert(const Connection& local, const QString& table, const QStringList& columns)
    : db_(SqliteHandle(local)), columns_(int(columns.size()))
{
    QStringList names, marks;
    for (const QString& c : columns) {
        names << quoted(c);
        marks << QStringLiteral("?");
    }
    const QByteArray sql = QStringLiteral("insert into %1(%2) values(%3)")
                               .arg(quoted(table), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))
                               .toUtf8();
    if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        const DbError e = sqliteError(db_);
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        throw e;
    }
}

SqliteInsert::~SqliteInsert()
{
    sqlite3_finalize(stmt_);
}

void SqliteInsert::bindNull(int i)
{
    sqlite3_bind_null(stmt_, i + 1);
}

void SqliteInsert::bindInteger(int i, qint64 v)
{
    sqlite3_bind_int64(stmt_, i + 1, v);
}

void SqliteInsert::bindReal(int i, double v)
{
    sqlite3_bind_double(stmt_, i + 1, v);
}

void SqliteInsert::bindText(int i, const char* utf8, int bytes)
{
    sqlite3_bind_text(stmt_, i + 1, utf8, bytes, SQLITE_STATIC);
}

void SqliteInsert::bindValue(int i, const QVariant& v)
{
    if (v.isNull()) return bindNull(i);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return bindInteger(i, v.toLongLong());
    case QMetaType::ULongLong:
        return bindInteger(i, qint64(v.toULongLong()));
    case QMetaType::Double:
        return bindReal(i, v.toDouble());
    case QMetaType::QByteArray: {
        held_.append(v.toByteArray());
        const QByteArray& b = held_.constLast();
        sqlite3_bind_blob(stmt_, i + 1, b.constData(), int(b.size()), SQLITE_STATIC);
        return;
    }
    default:
        break;
    }
    QString text;
    if (v.typeId() == QMetaType::QDateTime)
        text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    else if (v.typeId() == QMetaType::QDate)
        text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    else
        text = v.toString();
    // A null text (an invalid date among them) is stored as null, as Qt does.
    if (text.isNull()) return bindNull(i);
    held_.append(text.toUtf8());
    const QByteArray& utf8 = held_.constLast();
    bindText(i, utf8.constData(), int(utf8.size()));
}

void SqliteInsert::insert()
{
    const int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    held_.clear();
    if (rc != SQLITE_DONE) throw sqliteError(db_);
}

IndexesSetAside::IndexesSetAside(const Connection& local, const QString& table) : local_(local)
{
    QStringList names;
    {
        // Indexes made by a statement; those of a key or unique constraint
        // (without one) belong to the table and stay.
        QSqlQuery q = local_.exec(QStringLiteral("Select name, sql From sqlite_master Where type='index' And "
                                                 "tbl_name=:Table Collate NoCase And sql Is Not Null"),
                                  {{QStringLiteral("Table"), table}});
        while (q.next()) {
            names << q.value(0).toString();
            definitions_ << q.value(1).toString();
        }
    }
    for (const QString& name : std::as_const(names)) local_.execDirect(QStringLiteral("Drop Index ") + quoted(name));
}

void IndexesSetAside::rebuild()
{
    for (const QString& sql : std::as_const(definitions_)) local_.execDirect(sql);
    definitions_.clear();
}

LocalSavepoint::LocalSavepoint(const Connection& local) : local_(local)
{
    static std::atomic<int> next{0};
    name_ = QStringLiteral("step%1").arg(++next);
    local_.execDirect(QStringLiteral("Savepoint ") + name_);
}

LocalSavepoint::~LocalSavepoint()
{
    if (done_) return;
    try {
        local_.execDirect(QStringLiteral("Rollback To ") + name_);
        local_.execDirect(QStringLiteral("Release ") + name_);
    } catch (const DbError&) {
    }
}

void LocalSavepoint::release()
{
    local_.execDirect(QStringLiteral("Release ") + name_);
    done_ = true;
}

} // namespace zarel
