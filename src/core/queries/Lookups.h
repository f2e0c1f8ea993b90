#pragma once

#include "cards/Cards.h"
#include "queries/ListQuery.h"

#include <QString>

namespace zarel {

class Dialect;
class TDMFM;

// The texts typed into a goods lookup's filter boxes; empty ones add nothing.
struct GoodsFilter {
    QString goodsCode;
    QString barCode;
    QString goodsName;
};

// "Look Goods ": every goods row (withdrawn ones too) whose code, bar code
// and name contain the typed texts; ordered by goods number.
ListQuery GoodsListQuery(const Dialect& dialect, const GoodsFilter& filter);

// The items of the "Sales Promotion type" list, in list order.
enum class PromotionType { ByTime = 1, ByQty = 2, ByTimeAndQty = 3 };

// "Sales promotion goods list": goods of the promotion type with both
// promotion dates set (by time), a promotion quantity (by quantity), or both;
// past promotions included. Columns are shown as ShowPromotionColumns says.
ListQuery PromotionGoodsQuery(const Dialect& dialect, const GoodsFilter& filter, PromotionType type);

// Shows the date columns for the types by time, the quantity columns for the
// types by quantity, and hides the others.
void ShowPromotionColumns(QList<ListColumn>& columns, PromotionType type);

// "member cards data": cards whose code and holder name contain the typed
// texts and whose CardType contains the chosen type text; `exactType` (the
// list as it opens) asks for the type text exactly instead.
ListQuery CardListQuery(const Dialect& dialect, const QString& cardsCode, const QString& holderName,
                        CardTypeChoice type, bool exactType);

// "Current stock": the stock rows of warehouse `storeNo` whose quantity is
// not 0, with goods, colour and size names, whose goods code and name contain
// the typed texts. Head office only.
ListQuery StockListQuery(const Dialect& dialect, const QString& storeNo, const QString& goodsCode,
                         const QString& goodsName);

// The main menu's "Current stock(Ctrl+K)": linked-net sale only (hint "This
// function will take affect only under the [linked-net sale] mode!"); the
// window then checks right 4.
bool MayOpenStockList(TDMFM& dm);

} // namespace zarel
