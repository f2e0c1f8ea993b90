#pragma once

#include "queries/ListWindow.h"

namespace zarel {

class ListGrid;

// "Current stock": the stock of the till's warehouse with a quantity other
// than 0, from the head office, filtered by goods code and name; sort marks
// on the column titles (Ctrl+click adds a column) and the total quantity in
// the footer. Needs right 4.
class TfrmQryCKCurrStore : public ListWindow {
    Q_OBJECT
public:
    explicit TfrmQryCKCurrStore(TDMFM& dm, QWidget* parent = nullptr);
    void Search();

    QLineEdit* edtGoodsCode;
    QLineEdit* edtGoodsName;
    ListGrid* dbgStock;

protected:
    void opened() override;
};

} // namespace zarel
