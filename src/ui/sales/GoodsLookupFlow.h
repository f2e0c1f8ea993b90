#pragma once

#include <QSqlRecord>
#include <QString>

#include <functional>

class QWidget;

namespace zarel {

class Clock;
class TDMFM;
struct SaleBill;

// The step that turns the settled goods row into a bill line: AddBillLine of
// line pricing. Tests may put their own in its place.
using GoodsHandOver = std::function<void(TDMFM& dm, SaleBill& bill, const QSqlRecord& found, double discount,
                                         double price, double quantity, const Clock& clock)>;

// The goods lookup of "Linked-Net Sale" for the goods entry's text: the head
// office's goods search, then the goods choice when several rows were found,
// the message when none, the colour/size step, and the chosen row handed to
// line pricing with `discount`, `price` (0: no price typed) and `quantity`.
// Success shows as a new or grown line of `bill`. Dialogs open over `parent`.
// `handOver` empty means AddBillLine. Database errors are thrown (DbError).
void FindGoodsOnline(TDMFM& dm, SaleBill& bill, const QString& text, double discount, double price,
                     double quantity, const Clock& clock, QWidget* parent, const GoodsHandOver& handOver = {});

// The same lookup for "Off-net sale" on the local file (QueryLocalGoods).
void FindGoodsOffline(TDMFM& dm, SaleBill& bill, const QString& text, double discount, double price,
                      double quantity, const Clock& clock, QWidget* parent, const GoodsHandOver& handOver = {});

} // namespace zarel
