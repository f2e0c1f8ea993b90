/*
 * Feeds a grid with a query's rows without making the window wait for the database. ListModel
 * lives on the window's thread and posts page and totals requests to a ListReader, which runs them
 * on its own thread and connection and answers by queued signals. The two share one atomic
 * generation number: each new query, sort or clear raises it, and both sides drop work that
 * carries an older number. Export and print go round the reader through ReadAllRows, on the given
 * connection and the caller's thread.
 */
#include "queries/ListModel.h"

#include "data/LinkWatch.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/LocalFunctions.h"
#include "devices/GeneralNumber.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

namespace zarel {

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// What a reading thread needs to open its own copy of `c`: the same server,
// login and account book, or the same file.
ListReader::Source SourceOf(Connection& c)
{
    // The connection settings do not tell which account book the session has switched to since it
    // was opened. On the two servers it is therefore asked from the live session and kept as a
    // statement for the copy to run. These queries can throw DbError, which start() handles.
    ListReader::Source s;
    const QSqlDatabase d = c.db();
    s.engine = c.engine();
    s.host = d.hostName();
    s.port = d.port();
    s.user = d.userName();
    s.password = d.password();
    s.database = d.databaseName();
    s.options = d.connectOptions();
    if (s.engine == SqlEngine::PostgreSQL) {
        QSqlQuery q = c.execDirect(QStringLiteral("select current_setting('search_path')"));
        if (q.next()) s.setup = QStringLiteral("SET search_path TO ") + q.value(0).toString();
    } else if (s.engine == SqlEngine::SqlServer) {
        QSqlQuery q = c.execDirect(QStringLiteral("select db_name()"));
        if (q.next()) s.setup = c.dialect().useDatabase(q.value(0).toString());
    }
    return s;
}

} // namespace

void ReadAllRows(Connection& connection, const ListQuery& query, const QList<SortKey>& sort,
                 const std::function<void(const QStringList&, const QVariantList&)>& each)
{
    QSqlQuery q = connection.exec(query.orderedSql(sort), query.params);
    QStringList fields;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i) fields << rec.fieldName(i);
    QVariantList values;
    while (q.next()) {
        // One list is reused for all rows, so a callback that keeps the values must copy them, not
        // hold the reference.
        values.clear();
        for (int i = 0; i < fields.size(); ++i) values << q.value(i);
        each(fields, values);
    }
}

QVariant ListValue(const QVariant& stored, ColumnKind kind)
{
    if (stored.isNull() || !stored.isValid()) return QVariant();
    switch (kind) {
    case ColumnKind::Number: {
        bool ok = false;
        const double v = stored.toDouble(&ok);
        // Text that is no number becomes null and not 0, so the grid shows an empty cell: "abc"
        // gives null, "12.50" gives 12.5.
        return ok ? QVariant(v) : QVariant();
    }
    case ColumnKind::Date: {
        const QDateTime t = DbDateTime(stored);
        return t.isValid() ? QVariant(t.date()) : QVariant();
    }
    case ColumnKind::DateTime: {
        const QDateTime t = DbDateTime(stored);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    case ColumnKind::Text: break;
    }
    return stored.toString();
}

QString ListText(const QVariant& stored, ColumnKind kind)
{
    // Goes through ListValue first, so a value that cannot be read as its kind shows as empty,
    // just like a null.
    const QVariant v = ListValue(stored, kind);
    if (v.isNull()) return QString();
    switch (kind) {
    case ColumnKind::Number: return GeneralNumber(v.toDouble());
    case ColumnKind::Date: return v.toDate().toString(kDateFormat);
    case ColumnKind::DateTime: return v.toDateTime().toString(kDateTimeFormat);
    case ColumnKind::Text: break;
    }
    return v.toString();
}

// ---------------------------------------------------------------------------

ListModel::ListModel(QObject* parent)
    : QAbstractTableModel(parent), generation_(std::make_shared<std::atomic<quint64>>(0))
{
}

ListModel::~ListModel()
{
    stopReader();
}

// Ends the reading thread in a fixed order: skip what is queued, cancel what runs, close the
// reader's connection on its own thread, stop the thread, then delete both objects. It must be
// called from another thread than the reader's, as the blocking call would otherwise wait for
// itself.
void ListModel::stopReader()
{
    if (!thread_) return;
    ++*generation_; // queued reads are skipped
    // A read still running on the head office is cancelled there, so that
    // closing a window never waits for a long sort or count.
    if (busy() && reader_->backendPid() > 0 && connection_ && connection_->isOpen()) {
        // The cancel goes over the model's own connection, because the reader's is occupied by the
        // very read that is to end. Only a PostgreSQL reader has a pid above 0, so for the other
        // engines this step is skipped.
        try {
            connection_->exec(QStringLiteral("select pg_cancel_backend(:Pid)"),
                              {{QStringLiteral("Pid"), reader_->backendPid()}});
        } catch (const DbError&) {
            // Then the window waits for the read to end.
        }
    }
    // Blocks until the running read has returned and the connection is closed. It has to come
    // before quit(): once the event loop has ended, nobody would run the call and this thread
    // would wait for ever.
    QMetaObject::invokeMethod(reader_, [r = reader_] { r->shutdown(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    delete reader_;
    delete thread_;
    reader_ = nullptr;
    thread_ = nullptr;
}

void ListModel::setQuery(Connection& connection, const ListQuery& query)
{
    beginResetModel();
    // Must come before connection_ changes, since stopReader sends its cancel over the old
    // connection. With the same connection the reader is kept and only the generation moves on.
    if (&connection != connection_) stopReader();
    // Only the address is kept, so the connection must outlive its use here: later pages, readAll
    // and stopReader all go back to it.
    connection_ = &connection;
    query_ = query;
    rows_.clear();
    fields_.clear();
    columnFields_.clear();
    totalsKnown_ = false;
    totalRows_ = 0;
    sums_.clear();
    atEnd_ = false;
    endResetModel();
    // Tells start() to ask for the totals too; a new sort alone does not set it.
    totalsPending_ = true;
    start();
}

void ListModel::clear()
{
    beginResetModel();
    // Answers still on their way now carry an old generation and are dropped. The reader itself
    // stays, ready for the next setQuery.
    ++*generation_;
    query_ = ListQuery{};
    rows_.clear();
    fields_.clear();
    columnFields_.clear();
    // With atEnd_ set, canFetchMore refuses, so a view cannot ask for a page of the empty query.
    atEnd_ = true;
    pagePending_ = totalsPending_ = false;
    totalsKnown_ = false;
    totalRows_ = 0;
    sums_.clear();
    endResetModel();
    emit totalsChanged();
}

void ListModel::setSort(const QList<SortKey>& sort)
{
    // Kept even without a query, and setQuery does not reset it, so the marks also order the next
    // query read.
    sort_ = sort;
    emit headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
    if (!connection_ || query_.sql.isEmpty()) return;
    beginResetModel();
    // The pages loaded so far are in the old order and cannot be continued, so reading starts
    // again at offset 0. Row count and sums do not depend on the order and stay valid.
    rows_.clear();
    atEnd_ = false;
    endResetModel();
    start();
}

void ListModel::setColumns(const QList<ListColumn>& columns)
{
    const bool sameCount = columns.size() == query_.columns.size();
    if (!sameCount) beginResetModel();
    query_.columns = columns;
    // Before the first page fields_ is empty and each entry becomes -1; pageRead then fills the
    // list again with the real positions.
    columnFields_.clear();
    for (const ListColumn& c : query_.columns) columnFields_ << fieldIndex(c.field);
    if (!sameCount)
        endResetModel();
    else if (!columns.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, int(columns.size()) - 1);
}

// Begins a new generation, creates the reader if there is none, and queues the first page and,
// where still pending, the totals. For example, if a sort raises the generation from 5 to 6, a
// page answered for 5 is ignored when it arrives.
void ListModel::start()
{
    ++*generation_;
    const quint64 generation = generation_->load();
    try {
        if (!thread_) {
            thread_ = new QThread;
            thread_->setObjectName(QStringLiteral("ListReader"));
            reader_ = new ListReader(SourceOf(*connection_), generation_);
            reader_->moveToThread(thread_);
            // Queued, so the slots run on the model's thread; the rows and the view may only be
            // touched there.
            connect(reader_, &ListReader::pageRead, this, &ListModel::pageRead, Qt::QueuedConnection);
            connect(reader_, &ListReader::totalsRead, this, &ListModel::totalsRead, Qt::QueuedConnection);
            connect(reader_, &ListReader::failedRead, this, &ListModel::readFailed, Qt::QueuedConnection);
            thread_->start();
        }
    } catch (const DbError& e) {
        // SourceOf can throw after the thread object was made but before it was started, so both
        // can simply be deleted. Null pointers let the next start() try again.
        delete reader_;
        delete thread_;
        reader_ = nullptr;
        thread_ = nullptr;
        atEnd_ = true;
        pagePending_ = totalsPending_ = false;
        emit failed(e.text());
        emit settled();
        return;
    }
    requestPage();
    // Totals asked for under the previous generation will be dropped, so when they have not
    // arrived before a new sort they must be requested again here.
    if (totalsPending_) {
        const QString sql = query_.totalsSql();
        const QVariantMap params = query_.params;
        QMetaObject::invokeMethod(
            reader_, [r = reader_, generation, sql, params] { r->readTotals(generation, sql, params); },
            Qt::QueuedConnection);
    }
}

void ListModel::requestPage()
{
    pagePending_ = true;
    const quint64 generation = generation_->load();
    // The rows already loaded give the offset: with 400 rows in the model the next page starts at
    // 400. The lambda carries copies of everything, as the model may change before the reader gets
    // to it.
    const qint64 offset = rows_.size();
    const QString sql = query_.pageSql(connection_->dialect(), sort_, offset, kPageRows);
    const QVariantMap params = query_.params;
    QMetaObject::invokeMethod(
        reader_, [r = reader_, generation, sql, params, offset] { r->readPage(generation, sql, params, offset); },
        Qt::QueuedConnection);
}

void ListModel::pageRead(quint64 generation, qint64 offset, const QStringList& fields,
                         const QList<QVariantList>& rows)
{
    // The offset check keeps the rows without gaps or repeats: a page is taken only if it
    // continues exactly where the loaded rows end.
    if (generation != generation_->load() || offset != rows_.size()) return;
    pagePending_ = false;
    // The first page tells the query's field order; later pages, also after a new sort, have the
    // same one.
    if (fields_.isEmpty()) {
        fields_ = fields;
        columnFields_.clear();
        for (const ListColumn& c : query_.columns) columnFields_ << fieldIndex(c.field);
    }
    // A short page is the last one. With 450 rows the pages bring 200, 200 and 50; with exactly
    // 400 a third, empty page is needed to find the end.
    atEnd_ = rows.size() < kPageRows;
    if (!rows.isEmpty()) {
        beginInsertRows({}, int(rows_.size()), int(rows_.size() + rows.size() - 1));
        rows_.append(rows);
        endInsertRows();
    }
    if (!busy()) emit settled();
}

void ListModel::totalsRead(quint64 generation, const QVariantList& values)
{
    if (generation != generation_->load()) return;
    totalsPending_ = false;
    totalsKnown_ = true;
    // The values come in the order totalsSql writes them: the count first, then one sum for each
    // summed column. A result without a row counts as 0.
    totalRows_ = values.value(0).toLongLong();
    sums_ = values.mid(1);
    emit totalsChanged();
    if (!busy()) emit settled();
}

// Rows loaded earlier stay on show, but atEnd_ stops the view from asking for the failing page
// again and again.
void ListModel::readFailed(quint64 generation, const QString& text)
{
    if (generation != generation_->load()) return;
    pagePending_ = totalsPending_ = false;
    atEnd_ = true;
    emit failed(text);
    emit settled();
}

int ListModel::fieldIndex(const QString& field) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_.at(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QVariant ListModel::sum(const QString& field) const
{
    // The place in summedFields is also the place in sums_. Unlike fieldIndex, this search is
    // case-sensitive, so the name must be spelled as in the column.
    const int i = int(query_.summedFields().indexOf(field));
    if (i < 0 || i >= sums_.size() || sums_.at(i).isNull()) return QVariant();
    return sums_.at(i).toDouble();
}

QVariant ListModel::value(int row, const QString& field) const
{
    // Searches the fields the query returned, not the columns, so a field without a column can be
    // read too. Before the first page, and for an unknown name or row, the result is an invalid
    // QVariant.
    const int f = fieldIndex(field);
    if (row < 0 || row >= rows_.size() || f < 0) return QVariant();
    return rows_.at(row).value(f);
}

void ListModel::readAll(const std::function<void(const QStringList&, const QVariantList&)>& each) const
{
    if (connection_ && !query_.sql.isEmpty()) ReadAllRows(*connection_, query_, sort_, each);
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(query_.columns.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size() || index.column() >= query_.columns.size()) return {};
    const ListColumn& c = query_.columns.at(index.column());
    if (role == Qt::TextAlignmentRole)
        return c.kind == ColumnKind::Number ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                                            : QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const int f = columnFields_.value(index.column(), -1);
    // The query returned no such field, so the cell stays empty.
    if (f < 0) return {};
    const QVariant& stored = rows_.at(index.row()).at(f);
    // The display role gives formatted text, the edit role the typed value, so a caller that
    // computes or compares should use the edit role.
    return role == Qt::DisplayRole ? QVariant(ListText(stored, c.kind)) : ListValue(stored, c.kind);
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= query_.columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    // Sort marks: an arrow for the direction, numbered when several columns
    // are marked.
    const ListColumn& c = query_.columns.at(section);
    for (int i = 0; i < sort_.size(); ++i) {
        if (sort_.at(i).field.compare(c.field, Qt::CaseInsensitive) != 0) continue;
        QString mark = sort_.at(i).ascending ? QStringLiteral(" \u25B2") : QStringLiteral(" \u25BC");
        // The number is the rank of the key: with two keys, the column sorted first gets its arrow
        // and 1, the other its arrow and 2.
        if (sort_.size() > 1) mark += QString::number(i + 1);
        return c.caption + mark;
    }
    return c.caption;
}

bool ListModel::canFetchMore(const QModelIndex& parent) const
{
    // pagePending_ allows one page request at a time; a second one would ask for the same offset
    // again.
    return !parent.isValid() && connection_ && !atEnd_ && !pagePending_;
}

void ListModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent)) requestPage();
}

// ---------------------------------------------------------------------------

ListReader::ListReader(Source source, std::shared_ptr<std::atomic<quint64>> generation)
    : source_(std::move(source)), generation_(std::move(generation))
{
}

ListReader::~ListReader() = default;

// Opens the reader's connection at the first read. It has to happen on the reading thread, because
// a Qt database connection may only be used by the thread that created it.
Connection& ListReader::connection()
{
    if (connection_) return *connection_;
    // Qt knows connections by name, and a second one under the same name would replace the first.
    // The counter is atomic because several models' readers may open at once.
    static std::atomic<int> readers{0};
    auto c = std::make_unique<Connection>(QStringLiteral("listReader%1").arg(++readers));
    c->setEngine(source_.engine);
    QSqlDatabase d = c->db();
    d.setHostName(source_.host);
    if (source_.port >= 0) d.setPort(source_.port);
    d.setUserName(source_.user);
    d.setPassword(source_.password);
    d.setDatabaseName(source_.database);
    d.setConnectOptions(source_.options);
    if (!d.open()) throw DbError(DatabaseErrorText(d.lastError()));
    WatchLink(*c);
    if (source_.engine == SqlEngine::Local) registerLocalFunctions(d);
    // Must run before the first list query, which would otherwise look for its tables in the
    // login's default book.
    if (!source_.setup.isEmpty()) c->execDirect(source_.setup);
    if (source_.engine == SqlEngine::PostgreSQL) {
        QSqlQuery pid = c->execDirect(QStringLiteral("select pg_backend_pid()"));
        // Stored for the model's thread, which needs it in stopReader to cancel a long read.
        if (pid.next()) backendPid_->store(pid.value(0).toInt());
    }
    // Set only when every step has worked, so after a failure the next read starts over with a
    // fresh connection.
    connection_ = std::move(c);
    return *connection_;
}

void ListReader::readPage(quint64 generation, const QString& sql, const QVariantMap& params, qint64 offset)
{
    // Checked when the read's turn comes, so requests overtaken while waiting in the queue cost no
    // query.
    if (!current(generation)) return;
    try {
        QSqlQuery q = connection().exec(sql, params);
        QStringList fields;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) fields << rec.fieldName(i);
        QList<QVariantList> rows;
        while (q.next()) {
            QVariantList row;
            row.reserve(fields.size());
            for (int i = 0; i < fields.size(); ++i) row << q.value(i);
            // The rows are copied out in full, as the query object belongs to this thread and must
            // not travel with the signal.
            rows << row;
        }
        emit pageRead(generation, offset, fields, rows);
    } catch (const DbError& e) {
        // The exception must not leave a call run by the event loop, so it goes to the model as a
        // signal.
        emit failedRead(generation, e.text());
    }
}

void ListReader::readTotals(quint64 generation, const QString& sql, const QVariantMap& params)
{
    if (!current(generation)) return;
    try {
        QSqlQuery q = connection().exec(sql, params);
        QVariantList values;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i) values << q.value(i);
        emit totalsRead(generation, values);
    } catch (const DbError& e) {
        emit failedRead(generation, e.text());
    }
}

void ListReader::shutdown()
{
    // Called through the reader's event loop, so that the connection is closed on the thread that
    // opened it.
    connection_.reset();
}

} // namespace zarel
