/*
 * Copies query records into an item model behind a table view and keeps the records beside it, so
 * that the current view row leads back to its full record. Each show() replaces both together.
 */
#include "app/RecordGrid.h"

#include "app/GridColumns.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>

namespace zarel {

// The model is a child of the view, so it goes when the view does.
RecordGrid::RecordGrid(QTableView* view, std::initializer_list<GridColumn> columns)
    : view_(view)
    , model_(new QStandardItemModel(0, int(columns.size()), view))
    , columns_(columns)
{
    for (int c = 0; c < columns_.size(); ++c)
        model_->setHorizontalHeaderItem(c, new QStandardItem(QString::fromLatin1(columns_.at(c).caption)));
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
}

void RecordGrid::show(const QList<QSqlRecord>& rows)
{
    rows_ = rows;
    // Removing rows keeps the header captions, which clear() would drop.
    model_->removeRows(0, model_->rowCount());
    for (const QSqlRecord& r : rows_) {
        QList<QStandardItem*> items;
        for (const GridColumn& col : columns_) {
            auto* item = new QStandardItem;
            item->setData(r.value(QString::fromLatin1(col.field)), Qt::DisplayRole);
            item->setEditable(false);
            items.append(item);
        }
        model_->appendRow(items);
    }
    FitColumns(view_);
    if (!rows_.isEmpty()) view_->setCurrentIndex(model_->index(0, 0));
}

const QSqlRecord* RecordGrid::current() const
{
    // Model row n is record n of `rows_`. The returned pointer goes into that list, so the next
    // show() invalidates it.
    const int row = view_->currentIndex().isValid() ? view_->currentIndex().row() : -1;
    return row >= 0 && row < rows_.size() ? &rows_.at(row) : nullptr;
}

} // namespace zarel
