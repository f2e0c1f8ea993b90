#pragma once

#include "queries/ListWindow.h"

class QComboBox;

namespace zarel {

class ListGrid;

// "Sales promotion goods list": goods on promotion by time, by quantity or
// both, from the database of the work mode, filtered by code, bar code and
// name; the date and quantity columns follow the chosen type as soon as it
// changes; export to .xls. Needs right 7.
class TfrmQrySPGoods : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmQrySPGoods(TDMFM& dm, QWidget* parent = nullptr);
    void Search();

    QLineEdit* edtGoodsCode;
    QLineEdit* edtBarCode;
    QLineEdit* edtGoodsName;
    QComboBox* cmbSalesType;
    ListGrid* dbgGoods;

protected:
    void opened() override;

private:
    void typeChanged();
};

} // namespace zarel
