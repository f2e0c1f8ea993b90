#pragma once

#include "sales/BillBuffer.h"
#include "sales/BillRules.h"
#include "sales/HeldBills.h"
#include "sales/Returns.h"

#include <QSqlRecord>
#include <QString>

#include <functional>
#include <optional>

namespace zarel {

class Clock;
class GoodsChooser;
class TDMFM;
struct Guide;

// What a discount typed into the discount entry is for.
enum class DiscountEntryMode {
    None = 0,     // not chosen yet
    WholeBill = 1, // F3 or a discount card: every line of the bill
    NextLine = 2,  // F8: the next line rung up
};

// The step that turns the settled goods row into a bill line: AddBillLine of
// line pricing. Tests may put their own in its place.
using GoodsHandOver = std::function<void(TDMFM& dm, SaleBill& bill, const QSqlRecord& found, double discount,
                                         double price, double quantity, const Clock& clock)>;

// The sale entry: the bill being rung up and the rules and commands of the
// sale screen, without its widgets. The screen maps its keys and entry fields
// onto it; the till simulator drives the same object. Each command that can be
// refused checks its right or state when called, shows the refusal's message
// through the data module's prompter and returns false. Entry values are
// numbers parsed where the cashier typed them (nullopt: not a number).
// Database errors are thrown (DbError).
class SaleEntry {
public:
    // `dm` and `clock` must outlive the entry. The entry stays where it is:
    // the bill's line rule points at it.
    SaleEntry(TDMFM& dm, const Clock& clock);
    SaleEntry(const SaleEntry&) = delete;
    SaleEntry& operator=(const SaleEntry&) = delete;

    TDMFM& dm;
    const Clock& clock;
    // The bill being rung up (header dtsMain, lines dtsDetail, line counter).
    SaleBill bill;
    // What the discount entry's value is for; kept across bills.
    DiscountEntryMode discountEntryMode = DiscountEntryMode::None;

    // Opens the bill buffers afresh and starts a bill; false when no bill
    // number could be had.
    bool open();
    // Draws a new header (SetdtsMainValue); false (header unchanged) without
    // a bill number.
    bool startBill();
    // The next bill: lines emptied, line counter 1, new header.
    bool newBill();
    // The screen's first bill: line counter 1, no bill discount.
    void resetEntry();
    bool hasLines() const { return !bill.dtsDetail.isEmpty(); }
    // True when the header holds a bill number (a failed draw leaves none).
    bool hasBillNumber() const;

    // Leaving or confirming an entry. Quantity: a number, not 0, negative only
    // with right 10, within the quantity limit. Price: empty (`typed` false)
    // or a number within the price limit. Discount: a
    // number from 1 to 100; below 100 it becomes the whole-bill discount or
    // the next line's, as discountEntryMode says, unless one is in force.
    bool acceptQuantity(std::optional<double> quantity);
    bool acceptPrice(bool typed, std::optional<double> price);
    enum class DiscountResult { Refused, Accepted, BillDiscounted };
    // BillDiscounted: every line got the discount; the totals are to be
    // shown again.
    DiscountResult acceptDiscount(std::optional<double> discount);

    // The line fields the cashier edits in the grid.
    enum class LineField { Quantity, Price, Discount };
    // A number typed into a cell of line `row` in the grid (nullopt: not a
    // number), checked as the entry boxes check it, with their messages: a
    // quantity not a number or 0, a price not a number, a discount outside
    // 1 to 100, or a value beyond the entry limits is refused and the line
    // keeps its value. Otherwise the line takes it through the line amount
    // rule (which may refuse it in turn, as for a negative quantity without
    // right 10 or a "[Non-Discount]" line) and the bill is totalled at once
    // (header, pole display, second screen). True when the line took it.
    bool editLine(int row, LineField field, std::optional<double> value);
    // A remark typed into the grid: refused beyond the memo limit; true when
    // the line took it.
    bool editLineMemo(int row, const QString& memo);

    // The goods entry's text looked up in the work mode's database, the goods
    // and colour/size asked through `chooser`, the row handed to line pricing
    // with `discount`, `price` (0: none typed) and `quantity`. True when a
    // line was added or grew; "The goods can not be found!" when nothing was.
    // A bill without a number takes no goods (line pricing refuses them).
    bool addGoods(const QString& text, double quantity, double price, double discount, GoodsChooser& chooser,
                  const GoodsHandOver& handOver = {});

    // F3: whole-bill discount entry (refused while a line discount is in
    // force, or without right 8). Sets discountEntryMode.
    bool mayGiveBillDiscount();
    // F8: the next line's discount (refused under a whole-bill discount or
    // without right 8). Sets discountEntryMode.
    bool mayGiveLineDiscount();
    // F7: the price entry or the grid's Price column (right 9).
    bool mayChangePrice();
    // F8 in the grid: the Disc. column (right 8).
    bool mayDiscountLines();
    // The grid's editing by its keys (Up, Right, Down, Ctrl+N, Ctrl+B):
    // whether column `field` may be edited; Price needs right 9, Discount
    // right 8, the others none. No message: a refused column stays read-only.
    bool mayEditInGrid(const QString& field);
    // Ctrl+S, Ctrl+X: linked-net sale only ("You should up-sent the data
    // under the [linked-net sale] mode! Switch to the [linked-net sale]
    // mode.", "You should download the basic data under the [linked-net
    // sale] mode.").
    bool mayUpload();
    bool mayDownload();
    // F9: the current line (the last when none) becomes a present at price 0
    // (right 11). False without lines or right.
    bool present();
    // Del in the grid: removes the current line.
    void deleteLine();
    // F4: a card only before the first line.
    bool mayTakeCard();
    // After the card window put a card in the session: the header's CardCode;
    // for a whole-bill discount card the discount entry's new value (and
    // discountEntryMode WholeBill), else nullopt.
    std::optional<double> putCardOnBill();
    // What F4 put on the bill: for a whole-bill discount card the discount
    // entry's new value (putCardOnBill).
    struct CardTaken {
        std::optional<double> billDiscount;
    };
    // F4 with the member card window: refused (mayTakeCard) on a bill with
    // lines; else `chooseCard` runs the window, whose lookups put the card
    // found into the session's card fields, and answers true when the
    // cashier took the card (OK). Taken with a card in the session: it goes
    // on the bill (putCardOnBill). Left any other way (Esc, Cancel, an
    // error): the session's card fields are put back as they were before the
    // window opened and the bill stays as it was; nullopt.
    std::optional<CardTaken> chooseMemberCard(const std::function<bool()>& chooseCard);
    // F11: a held bill only on an empty bill.
    bool mayRecallHeldBill();
    // Ctrl+T: right 10.
    bool mayReturnGoods();

    // The held bill the cashier picks; nullopt when none was chosen.
    using HeldBillPick = std::function<std::optional<HeldBillChoice>()>;
    // The sold line the cashier picks for a return; nullopt for none.
    using ReturnPick = std::function<std::optional<ReturnChoice>()>;

    // F10: on a bill with lines, asks "Are you sure to halt the bill?"; Yes
    // stores the bill (HoldBill) and starts the next one. True when held.
    bool holdBill();
    // F11: on an empty bill, the held bill `pick` gives is brought back
    // (RecallHeldBill) under its own number with its guide, and totalled.
    // Without a choice only the line counter goes back to 1. True when a
    // bill was brought back.
    bool recallHeldBill(const HeldBillPick& pick);
    // Ctrl+T (right 10): the sold line `pick` gives becomes a return line of
    // this bill, which takes the sold bill's guide, and the bill is totalled.
    // A sold bill past the return limit (mayReturnSoldOn, on its OrderDate as
    // stored) is refused with its hint, as is a line whose goods would then
    // be returned against that bill more often than they were sold. True
    // when added.
    bool returnFromBill(const ReturnPick& pick);
    // The return limit: true when goods sold at `orderDate` may still come
    // back (within BackDays of ServerNow, in days with their fraction); else
    // the hint "After <BackDays> day can not to back!" and false. The return
    // choice asks it before it closes on a line.
    bool mayReturnSoldOn(const QDateTime& orderDate);
    // F12: the bill must have lines.
    bool mayPay();
    // F2: the guide on the header and in the session.
    void setGuide(const Guide& guide);
    // The totals pass (SumBill).
    BillTotals totals();

private:
    bool refuse(const QString& text);
    // The discount entry's refusal of `discount` (shown as the entry shows
    // it); false when it is a discount from 1 to 100.
    bool refusedDiscount(std::optional<double> discount);
};

} // namespace zarel
