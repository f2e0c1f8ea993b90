#include "data/SqliteBulk.h"

#include <array>

#include "data/Connection.h"
#include "data/DbError.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>

#include <sqlite3.h>

#include <atomic>
#include <optional>
#include <vector>

namespace zarel {

namespace {

// The engine keeps no memory statistics: the program never reads them, and
// keeping them takes a process-wide lock at every allocation the engine makes
// (a statement's cursors and cells, each run). Set as the library is loaded,
// before the engine starts; it can't be set once a file has been opened.
[[maybe_unused]] const bool engineStatisticsOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// SQLite keeps only the message of the latest failure on the handle, so this must run before
// another call replaces it.
DbError sqliteError(sqlite3* db)
{
    return DbError(QString::fromUtf8(sqlite3_errmsg(db)).trimmed());
}

// Doubling the inner quotes keeps the name one identifier: a"b becomes "a""b".
QString quoted(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

sqlite3* SqliteHandle(const Connection& local)
{
    return SqliteHandle(local.db());
}

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver()) throw DbError(QStringLiteral("The local database is not open"));
    const QVariant handle = db.driver()->handle();
    // The type name is compared before the cast below because constData() is untyped, and another
    // driver's handle would be read as a wrong pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        throw DbError(QStringLiteral("The connection is not an SQLite database"));
    // The variant stores the pointer itself, so constData() points to that pointer and one
    // dereference yields the handle.
    sqlite3* h = *static_cast<sqlite3* const*>(handle.constData());
    if (!h) throw DbError(QStringLiteral("The local database is not open"));
    return h;
}

namespace {

// The column type the Qt SQLite driver gives a declared type.
QMetaType declaredType(const char* t)
{
    // Names are compared whole and without regard to case, except numeric, where the first 7
    // characters decide: numeric(18,2) gives Double, while varchar(20) matches nothing and ends as
    // QString.
    if (qstricmp(t, "integer") == 0 || qstricmp(t, "int") == 0) return QMetaType(QMetaType::Int);
    if (qstricmp(t, "double") == 0 || qstricmp(t, "float") == 0 || qstricmp(t, "real") == 0
        || qstrnicmp(t, "numeric", 7) == 0)
        return QMetaType(QMetaType::Double);
    if (qstricmp(t, "blob") == 0) return QMetaType(QMetaType::QByteArray);
    if (qstricmp(t, "boolean") == 0 || qstricmp(t, "bool") == 0) return QMetaType(QMetaType::Bool);
    return QMetaType(QMetaType::QString);
}

// The column type the Qt SQLite driver gives a column without a declared
// type: that of its value in the first row.
QMetaType valueType(int sqliteType)
{
    switch (sqliteType) {
    case SQLITE_INTEGER: return QMetaType(QMetaType::Int);
    case SQLITE_FLOAT: return QMetaType(QMetaType::Double);
    case SQLITE_BLOB: return QMetaType(QMetaType::QByteArray);
    case SQLITE_TEXT: return QMetaType(QMetaType::QString);
    // A NULL in the first row leaves the column with an invalid type.
    default: return QMetaType();
    }
}

// Reads the columns of a row into values. A text is taken as the bytes the
// file keeps when the file keeps UTF-8: asking SQLite for a terminated text
// copies each value first. A text that stands at the same bytes as the one
// before it (the same column read twice) shares that one's string.
class RowReader {
public:
    explicit RowReader(bool utf8) : utf8_(utf8) {}

    void read(sqlite3_stmt* st, QVariant* out, int columns)
    {
        last_ = nullptr;
        for (int i = 0; i < columns; ++i) out[i] = value(st, i);
    }

private:
    QVariant value(sqlite3_stmt* st, int i)
    {
        sqlite3_value* v = sqlite3_column_value(st, i);
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: return QVariant(qlonglong(sqlite3_value_int64(v)));
        case SQLITE_FLOAT: return QVariant(sqlite3_value_double(v));
        case SQLITE_BLOB:
            return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
        case SQLITE_NULL: return QVariant(QMetaType::fromType<QString>());
        default: break;
        }
        if (!utf8_) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(st, i)));
        }
        const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
        const int size = sqlite3_value_bytes(v);
        if (!last_ || bytes != last_ || size != lastSize_) {
            lastText_ = QString::fromUtf8(bytes, size);
            last_ = bytes;
            lastSize_ = size;
        }
        return QVariant(lastText_);
    }

    bool utf8_;
    const char* last_ = nullptr;
    int lastSize_ = 0;
    QString lastText_;
};

// Whether the file under `h` keeps its texts as UTF-8.
bool keepsUtf8(sqlite3* h)
{
    bool utf8 = false;
    sqlite3_exec(
        h, "pragma encoding",
        [](void* out, int, char** values, char**) {
            *static_cast<bool*>(out) = values[0] && qstricmp(values[0], "UTF-8") == 0;
            return 0;
        },
        &utf8, nullptr);
    return utf8;
}

void bind(sqlite3* h, sqlite3_stmt* st, int i, const QVariant& v)
{
    int rc = SQLITE_OK;
    // isNull() is tested first, so a typed null such as a null QString is bound as NULL and not as
    // empty text.
    switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
    case QMetaType::UnknownType: rc = sqlite3_bind_null(st, i); break;
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        rc = sqlite3_bind_int64(st, i, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float: rc = sqlite3_bind_double(st, i, v.toDouble()); break;
    default: {
        const QString text = v.toString();
        // SQLITE_TRANSIENT makes SQLite take its own copy, needed because text is gone before the
        // statement is stepped.
        rc = sqlite3_bind_text16(st, i, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    }
    }
    if (rc != SQLITE_OK) throw sqliteError(h);
}

} // namespace

namespace {

// Resets a kept statement whatever happens, so it holds no read open.
struct ResetAfterRun {
    sqlite3_stmt* st;
    ~ResetAfterRun()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// Runs `st` (bound, for the text `sql`) and reads every row as values.
SqliteValueRows readRows(sqlite3_stmt* st, const QString& sql)
{
    sqlite3* h = sqlite3_db_handle(st);
    SqliteValueRows out;
    // The shape of a row, worked out from the first row of the statement's
    // first run and kept with the statement (its text and the file's handle)
    // on this thread, with the file's text encoding.
    struct Shape {
        sqlite3_stmt* statement = nullptr;
        sqlite3* handle = nullptr;
        QString sql;
        QSqlRecord record;
        bool utf8 = false;
    };
    thread_local std::array<Shape, 16> shapes;
    const size_t slot = (reinterpret_cast<quintptr>(st) >> 4) % shapes.size();
    Shape& kept = shapes[slot];
    const int columns = sqlite3_column_count(st);
    // The kept text is the caller's own string where it holds it still.
    const bool sameText = (kept.sql.constData() == sql.constData() && kept.sql.size() == sql.size()) || kept.sql == sql;
    const bool known = kept.statement == st && kept.handle == h && kept.record.count() == columns && sameText;
    std::optional<RowReader> reader;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) break;
        if (rc != SQLITE_ROW) throw sqliteError(h);
        if (out.rows.isEmpty()) {
            if (!known) {
                QSqlRecord shape;
                for (int i = 0; i < columns; ++i) {
                    const char* declared = sqlite3_column_decltype(st, i);
                    shape.append(QSqlField(QString::fromUtf8(sqlite3_column_name(st, i)),
                                           declared ? declaredType(declared) : valueType(sqlite3_column_type(st, i))));
                }
                kept = Shape{st, h, sql, shape, keepsUtf8(h)};
            }
            reader.emplace(kept.utf8);
        }
        QList<QVariant> values(columns);
        reader->read(st, values.data(), columns);
        out.rows.append(std::move(values));
    }
    if (!out.rows.isEmpty()) out.shape = kept.record;
    return out;
}

// Runs `sql` on the local connection's kept statement with its parameters
// bound from `find` (a parameter's name without its colon -> its value, or
// null when not given), every row read as values.
template <class Find>
SqliteValueRows valueRows(const Connection& local, const QString& sql, Find find)
{
    sqlite3_stmt* st = local.sqliteStatement(sql);
    sqlite3* h = sqlite3_db_handle(st);
    const int parameters = sqlite3_bind_parameter_count(st);
    // Texts bound without a copy: they outlive the reset below.
    std::vector<SqliteText> texts;
    texts.reserve(size_t(parameters));
    ResetAfterRun reset{st};
    for (int i = 1; i <= parameters; ++i) {
        const char* name = sqlite3_bind_parameter_name(st, i);
        if (!name) continue;
        const QVariant* v = find(name + 1);
        if (!v) throw DbError(QStringLiteral("No value for %1").arg(QString::fromUtf8(name)));
        const QVariant value = local.dialect().toDb(*v);
        if (!value.isNull() && value.typeId() == QMetaType::QString)
            texts.emplace_back(value.toString()).bindTo(st, i);
        else
            bind(h, st, i, value);
    }
    return readRows(st, sql);
}

} // namespace

QList<QSqlRecord> SqliteRows(const Connection& local, const QString& sql, const QVariantMap& params)
{
    const SqliteValueRows read = valueRows(local, sql, [&params](const char* name) -> const QVariant* {
        const auto v = params.constFind(QString::fromUtf8(name));
        return v == params.cend() ? nullptr : &*v;
    });
    QList<QSqlRecord> rows;
    rows.reserve(read.rows.size());
    for (const QList<QVariant>& values : read.rows) {
        QSqlRecord r = read.shape;
        for (int i = 0; i < values.size(); ++i) r.setValue(i, values.at(i));
        rows.append(std::move(r));
    }
    return rows;
}

SqliteText::SqliteText(const QString& text) : text_(text), utf8_(text.isValidUtf16())
{
    if (utf8_) bytes_ = text.toUtf8();
}

void SqliteText::bindTo(sqlite3_stmt* st, int i) const
{
    const int rc = utf8_ ? sqlite3_bind_text(st, i, bytes_.constData(), int(bytes_.size()), SQLITE_STATIC)
                         : sqlite3_bind_text16(st, i, text_.utf16(), int(text_.size() * sizeof(QChar)), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) throw sqliteError(sqlite3_db_handle(st));
}

SqliteValueRows SqliteValues(const Connection& local, const QString& sql, Connection::StatementHold& hold,
                             const SqliteText& text)
{
    sqlite3_stmt* st = local.sqliteStatement(sql, hold);
    ResetAfterRun reset{st};
    const int parameters = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= parameters; ++i) text.bindTo(st, i);
    return readRows(st, sql);
}

namespace {

// Runs one of the snapshot's statements, kept prepared on the connection and
// held by `hold`.
bool runKept(const Connection& local, const QString& sql, Connection::StatementHold& hold)
{
    try {
        sqlite3_stmt* st = local.sqliteStatement(sql, hold);
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE;
    } catch (const DbError&) {
        return false;
    }
}

} // namespace

LocalReadSnapshot::LocalReadSnapshot(const Connection& local)
{
    // Without a snapshot the reads take their own locks as before.
    sqlite3* h = SqliteHandle(local);
    static const QString begin = QStringLiteral("SAVEPOINT LocalReadSnapshot");
    thread_local Connection::StatementHold hold;
    // The handle stays the connection's while the savepoint is open on it.
    sqlite3* before = local.pinSqliteHandle(h);
    if (runKept(local, begin, hold)) {
        db_ = h;
        local_ = &local;
        pinnedBefore_ = before;
    } else {
        local.pinSqliteHandle(before);
    }
}

LocalReadSnapshot::~LocalReadSnapshot()
{
    if (!db_) return;
    struct Unpin {
        const Connection* local;
        sqlite3* before;
        ~Unpin() { local->pinSqliteHandle(before); }
    } unpin{local_, pinnedBefore_};
    // A savepoint that cannot be released (a statement still running) is
    // rolled back to and released, so the connection never stays inside a
    // transaction it did not open.
    static const QString release = QStringLiteral("RELEASE LocalReadSnapshot");
    thread_local Connection::StatementHold hold;
    if (!runKept(*local_, release, hold)) {
        sqlite3_exec(db_, "ROLLBACK TO LocalReadSnapshot", nullptr, nullptr, nullptr);
        sqlite3_exec(db_, "RELEASE LocalReadSnapshot", nullptr, nullptr, nullptr);
    }
}

// For table T with columns A and B the text is insert into "T"("A","B") values(?,?), so a column's
// place in the list is the index the bind methods take.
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
        // The message is copied before finalize can change it. A constructor that throws gets no
        // destructor call, so the statement has to be given up here.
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

// Callers count columns from 0 and SQLite counts parameters from 1, hence i + 1 in the bind
// methods.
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
    // SQLITE_STATIC stores the bare pointer, and SQLite reads the bytes at the step in insert().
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
        // Held so that the bytes outlive v. When the list grows only the QByteArray objects move;
        // their data stay where SQLite was pointed.
        held_.append(v.toByteArray());
        const QByteArray& b = held_.constLast();
        sqlite3_bind_blob(stmt_, i + 1, b.constData(), int(b.size()), SQLITE_STATIC);
        return;
    }
    default:
        break;
    }
    QString text;
    // The text goes down to whole seconds: 09:07:05.250 on 5 March 2024 becomes 2024-03-05
    // 09:07:05.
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
    // The bindings are cleared before held_ frees the bytes they point to. A failed row is cleaned
    // up the same way before the throw, which leaves the statement ready for the next one.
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
        // The rows are read to the end and the query goes out of scope before the drops, since
        // SQLite refuses to drop an index while a read is under way.
        while (q.next()) {
            names << q.value(0).toString();
            definitions_ << q.value(1).toString();
        }
    }
    for (const QString& name : std::as_const(names)) local_.execDirect(QStringLiteral("Drop Index ") + quoted(name));
}

// Has to be called, as no destructor does it. The list is emptied after the last index is made, so
// a further call does nothing.
void IndexesSetAside::rebuild()
{
    for (const QString& sql : std::as_const(definitions_)) local_.execDirect(sql);
    definitions_.clear();
}

LocalSavepoint::LocalSavepoint(const Connection& local) : local_(local)
{
    // The counter is shared by all threads, and nested savepoints get different names (step1,
    // step2), so each rolls back to its own.
    static std::atomic<int> next{0};
    name_ = QStringLiteral("step%1").arg(++next);
    local_.execDirect(QStringLiteral("Savepoint ") + name_);
}

LocalSavepoint::~LocalSavepoint()
{
    if (done_) return;
    try {
        // Rolling back undoes the work but keeps the savepoint open, so a release follows. A
        // DbError stops here because a destructor must not throw.
        local_.execDirect(QStringLiteral("Rollback To ") + name_);
        local_.execDirect(QStringLiteral("Release ") + name_);
    } catch (const DbError&) {
    }
}

void LocalSavepoint::release()
{
    local_.execDirect(QStringLiteral("Release ") + name_);
    // Set after the statement has succeeded: if Release throws, the destructor still rolls back.
    done_ = true;
}

} // namespace zarel
