#pragma once

#include "sales/GoodsLookup.h"

#include <QList>
#include <QSqlRecord>
#include <QString>

namespace zarel {

// What the goods lookup asks the cashier: which of several found goods, and
// which colour or size. The sale screen answers with its choice windows, the
// till simulator by its own random choice.
class GoodsChooser {
public:
    virtual ~GoodsChooser() = default;
    // The index of the row chosen among `rows` (two or more); -1 for none.
    // Rows are built as the chooser reads them.
    virtual int chooseGoods(const FoundGoods& rows) = 0;
    // A colour (intType 1) or size (intType 2) of the group, naming the
    // goods; an empty strCSNo when nothing was chosen.
    virtual ColorSizeChoice chooseColorSize(int intType, const QString& groupNo, const QString& goodsName) = 0;
};

} // namespace zarel
