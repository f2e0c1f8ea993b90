/*
 * Answers the goods lookup's questions with modal windows: each chooser method runs a dialog and
 * reads the result from its fields after exec() returns. FindGoods() builds such a chooser for one
 * call and passes it to SaleEntry::addGoods().
 */
#include "sales/GoodsLookupFlow.h"

#include "sales/TfrmSelectColorSize.h"
#include "sales/TfrmSelectGoods.h"

namespace zarel {

int DialogGoodsChooser::chooseGoods(const FoundGoods& rows)
{
    TfrmSelectGoods dlg(rows, parent_);
    dlg.exec();
    // -1 stands for no choice; otherwise the result is the dialog's current row.
    if (!dlg.blnSelectGoods) return -1;
    return dlg.currentRow();
}

ColorSizeChoice DialogGoodsChooser::chooseColorSize(int intType, const QString& groupNo, const QString& goodsName)
{
    TfrmSelectColorSize dlg(dm_, parent_);
    dlg.intType = intType;
    dlg.strGroupNo = groupNo;
    dlg.strGoodsName = goodsName;
    dlg.exec();
    return ColorSizeChoice{dlg.strCSNo, dlg.strColorSizeName};
}

bool FindGoods(SaleEntry& entry, const QString& text, double discount, double price, double quantity,
               QWidget* parent, const GoodsHandOver& handOver)
{
    DialogGoodsChooser chooser(entry.dm, parent);
    // addGoods() takes quantity, price, discount, the reverse of this function's order. All are
    // doubles, so a mix-up would still compile.
    return entry.addGoods(text, quantity, price, discount, chooser, handOver);
}

} // namespace zarel
