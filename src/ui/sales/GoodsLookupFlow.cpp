#include "sales/GoodsLookupFlow.h"

#include "app/Prompter.h"
#include "data/TDMFM.h"
#include "sales/GoodsLookup.h"
#include "sales/LinePricing.h"
#include "sales/TfrmSelectColorSize.h"
#include "sales/TfrmSelectGoods.h"

#include <QList>

namespace zarel {

namespace {

// What both work modes do with the rows their search gave.
void settleAndHandOver(TDMFM& dm, SaleBill& bill, QList<QSqlRecord> rows, bool online, double discount,
                       double price, double quantity, const Clock& clock, QWidget* parent,
                       const GoodsHandOver& handOver)
{
    int chosen = 0;
    if (rows.size() > 1) {
        TfrmSelectGoods dlg(rows, parent);
        dlg.exec();
        if (!dlg.blnSelectGoods || dlg.currentRow() < 0) return;
        chosen = dlg.currentRow();
    }
    if (rows.isEmpty()) {
        dm.prompter.hint(QStringLiteral("The goods can not be found!"));
        return;
    }

    QSqlRecord& found = rows[chosen];
    const auto choose = [&dm, parent](int intType, const QString& groupNo, const QString& goodsName) {
        TfrmSelectColorSize dlg(dm, parent);
        dlg.intType = intType;
        dlg.strGroupNo = groupNo;
        dlg.strGoodsName = goodsName;
        dlg.exec();
        return ColorSizeChoice{dlg.strCSNo, dlg.strColorSizeName};
    };
    if (!SettleColorSize(dm, found, online, choose)) return;

    if (handOver)
        handOver(dm, bill, found, discount, price, quantity, clock);
    else
        AddBillLine(dm, bill, found, discount, price, quantity, clock);
}

} // namespace

void FindGoodsOnline(TDMFM& dm, SaleBill& bill, const QString& text, double discount, double price,
                     double quantity, const Clock& clock, QWidget* parent, const GoodsHandOver& handOver)
{
    settleAndHandOver(dm, bill, QueryServerGoods(dm, text.trimmed()), true, discount, price, quantity, clock, parent,
                      handOver);
}

void FindGoodsOffline(TDMFM& dm, SaleBill& bill, const QString& text, double discount, double price,
                      double quantity, const Clock& clock, QWidget* parent, const GoodsHandOver& handOver)
{
    settleAndHandOver(dm, bill, QueryLocalGoods(dm, text.trimmed()), false, discount, price, quantity, clock,
                      parent, handOver);
}

} // namespace zarel
