#pragma once

#include <QList>
#include <QSqlRecord>

#include <initializer_list>

class QStandardItemModel;
class QTableView;

namespace zarel {

// A column of a read-only grid of query rows: the row's field and its caption.
struct GridColumn {
    const char* field;
    const char* caption;
};

// A read-only grid over query rows: one row selected at a time, whole rows;
// the columns as wide as their titles and the values shown.
// Owns its model; `rows()` keeps the records it shows.
class RecordGrid {
public:
    RecordGrid(QTableView* view, std::initializer_list<GridColumn> columns);

    // Shows `rows` (captions stay); the first row becomes current.
    void show(const QList<QSqlRecord>& rows);
    const QList<QSqlRecord>& rows() const { return rows_; }
    // The record of the current row; nullptr when none.
    const QSqlRecord* current() const;

private:
    QTableView* view_;
    QStandardItemModel* model_;
    QList<GridColumn> columns_;
    QList<QSqlRecord> rows_;
};

} // namespace zarel
