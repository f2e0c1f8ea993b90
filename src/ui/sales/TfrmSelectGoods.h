#pragma once

#include "app/TfrmRootDialog.h"
#include "sales/GoodsLookup.h"

class QAbstractTableModel;
class QPushButton;
class QShowEvent;
class QTableView;

namespace zarel {

// "Select Goods": the goods choice of a lookup that found several rows. A
// read-only grid of the rows; Enter in the grid, a double click or
// "Choose(Enter)" chooses the current row, "Exit(Esc)" and Esc leave without
// a choice. After exec(), blnSelectGoods tells whether a row was chosen and
// currentRow() which one. The grid shows the first screen of rows at once
// and builds further rows as the cashier scrolls or moves down to them.
class TfrmSelectGoods : public TfrmRootDialog {
    Q_OBJECT
public:
    // `rows` are found-goods rows; the grid reads them as it shows them.
    explicit TfrmSelectGoods(const FoundGoods& rows, QWidget* parent = nullptr);

    // True once a row was chosen; false on opening.
    bool blnSelectGoods = false;

    // Index into the given rows of the grid's current row; -1 when none.
    int currentRow() const;

    QTableView* dbgGoods;
    QPushButton* btnChoose;
    QPushButton* btnExit;

protected:
    // Enter in the grid chooses.
    bool commonKeyDown(QWidget* control, QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void choose();

    QAbstractTableModel* model_;
};

} // namespace zarel
