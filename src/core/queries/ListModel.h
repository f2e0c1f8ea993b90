#pragma once

#include "data/Dialect.h"
#include "queries/ListQuery.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace zarel {

class Connection;
class ListReader;

// Every row of `query` on `connection` in the order of `sort` then the
// list's own, read at once; `each` gets the stored values by field. Throws
// DbError.
void ReadAllRows(Connection& connection, const ListQuery& query, const QList<SortKey>& sort,
                 const std::function<void(const QStringList& fields, const QVariantList& values)>& each);

// A list's typed value: numbers as double, dates as QDate, date-times as
// QDateTime (from either engine's form), texts as QString; null stays null.
QVariant ListValue(const QVariant& stored, ColumnKind kind);
// The value as the grid shows it: numbers in general form ("12.5"), dates
// "yyyy-MM-dd", date-times "yyyy-MM-dd HH:mm:ss"; empty for null.
QString ListText(const QVariant& stored, ColumnKind kind);

// The rows of a read-only list for a grid: one column per ListColumn of the
// query (hidden ones included; the view hides them). The query runs on a
// reading thread of its own, on a copy of the given connection, so the window
// never waits for the database: rows arrive a page at a time as the view
// asks for more (canFetchMore / fetchMore), and the row count and the sums of
// the summed columns are counted by the database. Sort marks order the rows
// by the database. Failures are reported through failed().
class ListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPageRows = 200;

    explicit ListModel(QObject* parent = nullptr);
    ~ListModel() override;

    // Reads `query` on a copy of `connection` (its server, account book or
    // file), dropping the rows shown before.
    void setQuery(Connection& connection, const ListQuery& query);
    // No query and no rows.
    void clear();
    // Re-reads the rows in the order of `sort` (then the list's own order).
    void setSort(const QList<SortKey>& sort);
    const QList<SortKey>& sort() const { return sort_; }
    // Replaces the columns' captions and visibility (same fields).
    void setColumns(const QList<ListColumn>& columns);
    const QList<ListColumn>& columns() const { return query_.columns; }
    const ListQuery& query() const { return query_; }
    bool hasQuery() const { return !query_.sql.isEmpty(); }

    // True while a page or the totals are being read.
    bool busy() const { return pagePending_ || totalsPending_; }
    // The database's row count and sums, once totalsKnown().
    bool totalsKnown() const { return totalsKnown_; }
    qint64 totalRows() const { return totalRows_; }
    // The sum of a summed column (a number; null when every value is null).
    QVariant sum(const QString& field) const;
    // The stored value of any query column of a loaded row.
    QVariant value(int row, const QString& field) const;

    // Every row of the query in the list's order, read at once on the
    // connection itself (for export and print); `each` gets the stored values
    // by field. Throws DbError.
    void readAll(const std::function<void(const QStringList& fields, const QVariantList& values)>& each) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void totalsChanged();
    void failed(const QString& text);
    // Nothing is being read any more.
    void settled();

private:
    void start();
    void requestPage();
    void pageRead(quint64 generation, qint64 offset, const QStringList& fields, const QList<QVariantList>& rows);
    void totalsRead(quint64 generation, const QVariantList& values);
    void readFailed(quint64 generation, const QString& text);
    void stopReader();
    int fieldIndex(const QString& field) const;

    Connection* connection_ = nullptr;
    ListQuery query_;
    QList<SortKey> sort_;
    QStringList fields_;
    QList<int> columnFields_; // field index of each column, -1 when absent
    QList<QVariantList> rows_;
    bool atEnd_ = true;
    bool pagePending_ = false;
    bool totalsPending_ = false;
    bool totalsKnown_ = false;
    qint64 totalRows_ = 0;
    QVariantList sums_;

    QThread* thread_ = nullptr;
    ListReader* reader_ = nullptr;
    QString readerOf_; // the connection the reader copies
    std::shared_ptr<std::atomic<quint64>> generation_;
};

// Reads a list's pages and totals on its own thread and connection.
class ListReader : public QObject {
    Q_OBJECT
public:
    struct Source {
        SqlEngine engine = SqlEngine::Local;
        QString host, user, password, database, options;
        int port = -1;
        QString setup; // run once after opening (the account book to use)
    };
    ListReader(Source source, std::shared_ptr<std::atomic<quint64>> generation);
    ~ListReader() override;

    void readPage(quint64 generation, const QString& sql, const QVariantMap& params, qint64 offset);
    void readTotals(quint64 generation, const QString& sql, const QVariantMap& params);
    void shutdown();
    // The head office session of the reader (PostgreSQL), 0 until it has
    // one; any thread may ask.
    int backendPid() const { return backendPid_->load(); }

signals:
    void pageRead(quint64 generation, qint64 offset, const QStringList& fields, const QList<QVariantList>& rows);
    void totalsRead(quint64 generation, const QVariantList& values);
    void failedRead(quint64 generation, const QString& text);

private:
    Connection& connection();
    bool current(quint64 generation) const { return generation == generation_->load(); }

    Source source_;
    std::shared_ptr<std::atomic<quint64>> generation_;
    std::unique_ptr<Connection> connection_;
    std::shared_ptr<std::atomic<int>> backendPid_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace zarel
