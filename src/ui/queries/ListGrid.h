#pragma once

#include "queries/ListModel.h"

#include <QWidget>

class QTableView;

namespace zarel {

class ListFooter;

// The grid of the list windows: a read-only table over a ListModel with
// whole-row selection, a footer row under it ("Total" under the list's total
// column, centred, and the database's sums under the summed columns, lined up
// with the columns as they are resized and scrolled), and, when sortable,
// sort marks set by clicking column titles: a click marks that column alone
// (a second click turns its direction), Ctrl+click adds the column to the
// marks (or turns its direction). Its columns are as wide as their titles,
// and once the first rows of a query are in, as their values.
class ListGrid : public QWidget {
    Q_OBJECT
public:
    explicit ListGrid(QWidget* parent = nullptr);

    ListModel* model() const { return model_; }
    QTableView* view() const { return view_; }
    void setSortable(bool sortable) { sortable_ = sortable; }

    // Hides the hidden columns of the model's list; call after the columns
    // change.
    void showColumns();
    // The footer's text under `column`.
    QString footerText(int column) const;
    // Marks `column` as a mouse click on its title would, with Ctrl held
    // when `add`.
    void markColumn(int column, bool add);
    // The selected row; -1 when none.
    int currentRow() const;

signals:
    // The current row moved (or the rows were replaced).
    void currentRowChanged(int row);
    // The columns were sized to the first rows of a query.
    void columnsFitted();

private:
    ListModel* model_;
    QTableView* view_;
    ListFooter* footer_;
    bool sortable_ = false;
    bool fitPending_ = false; // rows of a new query not yet measured
};

} // namespace zarel
