#pragma once

#include "queries/ListWindow.h"

namespace zarel {

class ListGrid;

// "Look Goods ": every goods row with its prices from the database of the
// work mode, filtered by code, bar code and name (on "Search" and while
// typing); export to .xls. Needs right 7.
class TfrmQryGoods : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmQryGoods(TDMFM& dm, QWidget* parent = nullptr);
    void Search();

    QLineEdit* edtGoodsCode;
    QLineEdit* edtBarCode;
    QLineEdit* edtGoodsName;
    ListGrid* dbgGoods;

protected:
    void opened() override;
};

} // namespace zarel
