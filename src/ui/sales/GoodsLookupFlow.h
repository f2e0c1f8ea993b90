#pragma once

#include "sales/GoodsChooser.h"
#include "sales/SaleEntry.h"

#include <QString>

class QWidget;

namespace zarel {

class TDMFM;

// The sale screen's answers to the goods lookup's questions: the goods choice
// window when several goods were found, the colour/size window. Windows open
// over `parent`.
class DialogGoodsChooser : public GoodsChooser {
public:
    DialogGoodsChooser(TDMFM& dm, QWidget* parent) : dm_(dm), parent_(parent) {}
    int chooseGoods(const FoundGoods& rows) override;
    ColorSizeChoice chooseColorSize(int intType, const QString& groupNo, const QString& goodsName) override;

private:
    TDMFM& dm_;
    QWidget* parent_;
};

// The goods entry's lookup (SaleEntry::addGoods) in the work mode, asking
// through the choice windows over `parent`. `handOver` empty means
// AddBillLine. True when a line was added or grew. Database errors are thrown
// (DbError).
bool FindGoods(SaleEntry& entry, const QString& text, double discount, double price, double quantity,
               QWidget* parent, const GoodsHandOver& handOver = {});

} // namespace zarel
