/*
 * Carries out what the cashier does while ringing up a bill: checks typed values and the
 * operator's rights, looks up goods, and changes the lines and header. The work rests on shared
 * state: `bill` with its buffers and next line number, dm.session with the card, guide and
 * discount mode, and discountEntryMode. open() comes first, as it sets up the buffers the rest
 * use. The methods asking whether a discount may be given also record which kind was chosen, and
 * acceptDiscount reads that when the figure arrives, so they must run before it.
 */
#include "sales/SaleEntry.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "cards/Cards.h"
#include "data/DataHelpers.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "sales/EntryLimits.h"
#include "sales/GoodsChooser.h"
#include "sales/GoodsLookup.h"
#include "sales/Guides.h"
#include "sales/LinePricing.h"

#include <QScopeGuard>

#include <cmath>

namespace zarel {

namespace {

const QString kPresent = QStringLiteral("[Present]");

} // namespace

SaleEntry::SaleEntry(TDMFM& dmfm, const Clock& c)
    : dm(dmfm)
    , clock(c)
{
}

// Returns false in every case, so a check can show its reason and fail in one statement.
bool SaleEntry::refuse(const QString& text)
{
    ShowHint(dm, text);
    return false;
}

bool SaleEntry::open()
{
    // The buffers have to be opened before startBill fills in the header.
    OpenBillBuffers(dm, bill);
    return startBill();
}

bool SaleEntry::startBill()
{
    return SetdtsMainValue(dm, bill, clock);
}

// Clears the lines and restarts their numbering before the header is set up again. The session's
// discount mode is left alone; resetEntry resets that, but keeps the lines.
bool SaleEntry::newBill()
{
    bill.dtsDetail.clear();
    bill.intSerialNo = 1;
    return startBill();
}

void SaleEntry::resetEntry()
{
    bill.intSerialNo = 1;
    dm.session.BillDiscountMode = BillDiscountMode::None;
}

// A header row may exist with a blank OrderNo, so both are tested. AddBillLine takes no line while
// the number is missing.
bool SaleEntry::hasBillNumber() const
{
    return !bill.dtsMain.isEmpty() && !bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString().trimmed().isEmpty();
}

bool SaleEntry::acceptQuantity(std::optional<double> quantity)
{
    // The missing value is tested first because the checks after it read the number. The right is
    // asked for only when the quantity is negative: 2 needs none, -2 needs Right::ReturnGoods.
    if (!quantity) return refuse(QStringLiteral("The quantity you input is not figure!"));
    if (*quantity == 0) return refuse(QStringLiteral("The quantity can not be 0!"));
    if (const QString beyond = QuantityLimitRefusal(*quantity); !beyond.isEmpty()) return refuse(beyond);
    if (*quantity < 0 && !CheckRight(dm, Right::ReturnGoods))
        return refuse(QStringLiteral("You do not have the right of return! "));
    return true;
}

bool SaleEntry::acceptPrice(bool typed, std::optional<double> price)
{
    // A price field left blank is fine and no value is looked at; only a typed price must be a
    // number within the limit.
    if (!typed) return true;
    if (price) {
        const QString beyond = PriceLimitRefusal(*price);
        if (beyond.isEmpty()) return true;
        return refuse(beyond);
    }
    dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Question,
                        QStringLiteral("The unit price you input is not figure!"));
    return false;
}

// Answers the other way round from the accept methods: true means the discount was refused and the
// message shown. The bounds themselves pass, so 1 and 100 are allowed while 0.5 and 100.5 are not.
bool SaleEntry::refusedDiscount(std::optional<double> discount)
{
    QString refusal;
    if (!discount)
        refusal = QStringLiteral("The discount you input is not integer!");
    else if (*discount > 100 || *discount < 1)
        refusal = QStringLiteral("Discount rate must between 1-100!");
    if (refusal.isEmpty()) return false;
    dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Question, refusal);
    return true;
}

// Changes one field of an existing line and sums the bill again. It does not check the right to
// change a price or discount; mayEditInGrid answers that separately.
bool SaleEntry::editLine(int row, LineField field, std::optional<double> value)
{
    BillBuffer& lines = bill.dtsDetail;
    if (row < 0 || row >= lines.size()) return false;
    QString name;
    switch (field) {
    case LineField::Quantity:
        // A negative quantity is the line amount rule's to refuse: without
        // right 10 the line then holds 1.
        if (!value) return refuse(QStringLiteral("The quantity you input is not figure!"));
        if (*value == 0) return refuse(QStringLiteral("The quantity can not be 0!"));
        if (const QString beyond = QuantityLimitRefusal(*value); !beyond.isEmpty()) return refuse(beyond);
        name = QStringLiteral("Quantity");
        break;
    case LineField::Price:
        // Passing true means an emptied price cell is refused as not a number, instead of being
        // taken as a price left blank.
        if (!acceptPrice(true, value)) return false;
        name = QStringLiteral("Price");
        break;
    case LineField::Discount:
        if (refusedDiscount(value)) return false;
        name = QStringLiteral("Discount");
        break;
    }
    // Reading the value is sound here because each case above has already returned when it was
    // missing.
    lines.setValue(row, name, *value);
    totals();
    return true;
}

bool SaleEntry::editLineMemo(int row, const QString& memo)
{
    BillBuffer& lines = bill.dtsDetail;
    if (row < 0 || row >= lines.size()) return false;
    if (const QString beyond = MemoLimitRefusal(memo); !beyond.isEmpty()) return refuse(beyond);
    lines.setValue(row, QStringLiteral("Memo"), memo);
    return true;
}

SaleEntry::DiscountResult SaleEntry::acceptDiscount(std::optional<double> discount)
{
    if (refusedDiscount(discount)) return DiscountResult::Refused;
    PosSession& session = dm.session;
    // A discount of 100 takes nothing off, so it is accepted without changing the mode. While a
    // mode is already in force, a lower figure is accepted too, but neither applied to the bill
    // nor recorded.
    if (*discount < 100 && session.BillDiscountMode == BillDiscountMode::None) {
        if (discountEntryMode == DiscountEntryMode::NextLine) {
            // Given to the next line only: the goods entry resets the discount
            // entry after each line while no whole-bill discount is in force.
            session.BillDiscountMode = BillDiscountMode::NextLine;
        } else if (discountEntryMode == DiscountEntryMode::WholeBill) {
            // A whole-bill discount reaches the bill at once, and the distinct result tells the
            // caller so. For the next line only the mode is recorded; the figure itself has to
            // come in with addGoods.
            ApplyBillDiscount(dm, bill, *discount);
            session.BillDiscountMode = BillDiscountMode::WholeBill;
            return DiscountResult::BillDiscounted;
        }
    }
    return DiscountResult::Accepted;
}

// Looks the text up on the server or in the local data, lets the chooser settle several matches,
// then colour and size, and hands the row on for pricing. False means nothing was added: not
// found, or a choice was not completed.
bool SaleEntry::addGoods(const QString& text, double quantity, double price, double discount, GoodsChooser& chooser,
                         const GoodsHandOver& handOver)
{
    const bool online = dm.session.IsOnline;
    const QString wanted = text.trimmed();
    FoundGoods rows = online ? QueryServerGoods(dm, wanted) : QueryLocalGoods(dm, wanted);
    int chosen = 0;
    if (rows.several()) {
        chosen = chooser.chooseGoods(rows);
        // A negative index or one outside the list counts as no choice, and the bill stays as it
        // was.
        if (chosen < 0 || !rows.has(chosen)) return false;
    }
    if (rows.isEmpty()) {
        dm.prompter.hint(QStringLiteral("The goods can not be found!"));
        return false;
    }

    FoundRow& found = rows.row(chosen);
    const auto choose = [&chooser](int intType, const QString& groupNo, const QString& goodsName) {
        return chooser.chooseColorSize(intType, groupNo, goodsName);
    };
    // Works on the found row itself and has to finish before pricing, because AddBillLine compares
    // colour and size to decide whether to grow the current line.
    if (!SettleColorSize(dm, found, online, choose)) return false;

    // A given handOver takes the place of AddBillLine. Both expect discount, price, quantity, the
    // reverse of this method's own order; all three are doubles, so the compiler would not notice
    // a swap.
    if (handOver)
        handOver(dm, bill, found.record(), discount, price, quantity, clock);
    else
        AddBillLine(dm, bill, found, discount, price, quantity, clock);
    return true;
}

bool SaleEntry::mayGiveBillDiscount()
{
    // Any discount mode already in force blocks a whole-bill discount, whereas mayGiveLineDiscount
    // is blocked only by WholeBill, so next-line discounts can follow one another.
    if (dm.session.BillDiscountMode != BillDiscountMode::None)
        return refuse(QStringLiteral("Tt is abating all goods of the bill, single goods can not be abated !"));
    if (!CheckRight(dm, Right::Discount)) return refuse(QStringLiteral("You are not authorized to discount!"));
    // Set only after the checks pass, so a refusal leaves the earlier choice in place.
    discountEntryMode = DiscountEntryMode::WholeBill;
    return true;
}

bool SaleEntry::mayGiveLineDiscount()
{
    if (dm.session.BillDiscountMode == BillDiscountMode::WholeBill)
        return refuse(QStringLiteral("It is abating all goods of the bill, single goods can not be abated !"));
    if (!mayDiscountLines()) return false;
    discountEntryMode = DiscountEntryMode::NextLine;
    return true;
}

bool SaleEntry::mayDiscountLines()
{
    if (CheckRight(dm, Right::Discount)) return true;
    return refuse(QStringLiteral("Sorry,You are not authorized to discount!"));
}

// Gives its answer without a message, unlike mayChangePrice and mayDiscountLines. Column names
// match in any letter case, and columns other than these two need no right.
bool SaleEntry::mayEditInGrid(const QString& field)
{
    if (field.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0) return CheckRight(dm, Right::ChangePrice);
    if (field.compare(QLatin1String("Discount"), Qt::CaseInsensitive) == 0) return CheckRight(dm, Right::Discount);
    return true;
}

bool SaleEntry::mayUpload()
{
    return RequireLinkedNet(dm, QStringLiteral("You should up-sent the data under the [linked-net sale] mode! Switch "
                                               "to the [linked-net sale] mode."));
}

bool SaleEntry::mayDownload()
{
    return RequireLinkedNet(dm, QStringLiteral("You should download the basic data under the [linked-net sale] mode."));
}

bool SaleEntry::mayChangePrice()
{
    if (CheckRight(dm, Right::ChangePrice)) return true;
    return refuse(QStringLiteral("Sorry,You are not authorized to modify selling price!"));
}

bool SaleEntry::present()
{
    if (!hasLines()) return false;
    if (!CheckRight(dm, Right::Present)) return refuse(QStringLiteral("Sorry,You are not authorized to present!"));
    BillBuffer& lines = bill.dtsDetail;
    // Falls back to the last line when none is selected; the hasLines check above guarantees there
    // is one.
    const int row = lines.current() >= 0 ? lines.current() : lines.size() - 1;
    lines.setValue(row, QStringLiteral("GoodsNAme"), lines.value(row, QStringLiteral("GoodsNAme")).toString() + kPresent);
    lines.setValue(row, QStringLiteral("Memo"), kPresent);
    lines.setValue(row, QStringLiteral("Price"), 0.0);
    return true;
}

void SaleEntry::deleteLine()
{
    BillBuffer& lines = bill.dtsDetail;
    if (lines.current() < 0) return;
    lines.removeAt(lines.current());
}

bool SaleEntry::mayTakeCard()
{
    // Goods are priced as they are added, and the bill's card takes part in that price, so the
    // card has to come before the first line.
    if (!hasLines()) return true;
    return refuse(QStringLiteral("Input the member card code before billing!"));
}

// Writes the session's card code to the header and gives back the card's discount for the two card
// types that have one. For those it also selects the whole-bill entry mode, so acceptDiscount
// treats the returned figure as a discount on every line. The type texts must match exactly.
std::optional<double> SaleEntry::putCardOnBill()
{
    const PosSession& session = dm.session;
    if (!bill.dtsMain.isEmpty()) bill.dtsMain.setValue(0, QStringLiteral("CardCode"), session.CardCode);
    if (session.CardPriceType != QLatin1String("Total consumption discount")
        && session.CardPriceType != QLatin1String("User-define discount"))
        return std::nullopt;
    discountEntryMode = DiscountEntryMode::WholeBill;
    return session.CardDiscount;
}

// An empty result means no card was taken; a CardTaken with no discount inside means the card is
// on the bill but brings no whole-bill discount.
std::optional<SaleEntry::CardTaken> SaleEntry::chooseMemberCard(const std::function<bool()>& chooseCard)
{
    if (!mayTakeCard()) return std::nullopt;
    const SessionCard before = SessionCardOf(dm.session);
    bool taken = false;
    // Puts the earlier card back on every way out where none was taken: a cancelled choice, an
    // empty card code, or an exception from chooseCard, since `taken` is still false then.
    const auto putBack = qScopeGuard([&] {
        if (!taken) RestoreSessionCard(dm.session, before);
    });
    taken = chooseCard() && !dm.session.CardCode.isEmpty();
    if (!taken) return std::nullopt;
    return CardTaken{putCardOnBill()};
}

bool SaleEntry::mayRecallHeldBill()
{
    if (!hasLines()) return true;
    return refuse(QStringLiteral("It is selling, you can not get the halt bill!"));
}

bool SaleEntry::mayReturnGoods()
{
    if (CheckRight(dm, Right::ReturnGoods)) return true;
    return refuse(QStringLiteral("对不起，您没有退货的权限！"));
}

bool SaleEntry::holdBill()
{
    if (!hasLines()) return false;
    if (!dm.prompter.ask(QStringLiteral("Hint"), PromptIcon::Question, QStringLiteral("Are you sure to halt the bill?")))
        return false;
    // The lines are cleared only after the bill has been held; if holding fails they stay on the
    // screen.
    if (!HoldBill(dm, bill)) return false;
    newBill();
    return true;
}

bool SaleEntry::recallHeldBill(const HeldBillPick& pick)
{
    if (!mayRecallHeldBill()) return false;
    const std::optional<HeldBillChoice> choice = pick();
    if (!choice || choice->orderNo.isEmpty()) {
        bill.intSerialNo = 1;
        return false;
    }
    // There are no lines at this point, so numbering restarts at 1 before the held lines come in.
    // A cancelled choice resets it as well.
    bill.intSerialNo = 1;
    if (!RecallHeldBill(dm, bill, *choice, clock)) return false;
    PosSession& s = dm.session;
    // Cleared first, so the guide of the previous sale does not stay on when the held bill names
    // none or its guide is not found.
    s.EmployeeNo.clear();
    s.EmployeeCode.clear();
    s.EmployeeName.clear();
    if (!choice->employeeNo.trimmed().isEmpty())
        if (const std::optional<Guide> guide = QueryGuide(dm, GuideColumn::EmployeeNo, choice->employeeNo))
            setGuide(*guide);
    totals();
    return true;
}

// Checks the right, the choice, the stored line, the return period and the quantity before
// anything is appended, so a refusal at any step leaves the bill unchanged.
bool SaleEntry::returnFromBill(const ReturnPick& pick)
{
    if (!mayReturnGoods()) return false;
    const std::optional<ReturnChoice> choice = pick();
    if (!choice || choice->orderNo.isEmpty() || DbText(choice->serialNo).isEmpty()) return false;
    const QList<QSqlRecord> rows = LoadReturnLine(dm, choice->orderNo, choice->serialNo);
    if (rows.isEmpty()) return false;
    // The limit holds for the sold bill as stored, whatever list it was picked from.
    if (!mayReturnSoldOn(SoldBillDate(dm, choice->orderNo))) return false;
    for (const QSqlRecord& r : rows) {
        const ReturnedSoFar sofar =
            QuantityReturned(dm, bill.dtsDetail, choice->orderNo, r.value(QStringLiteral("GoodsNo")),
                             r.value(QStringLiteral("ColorNo")), r.value(QStringLiteral("SizeNo")));
        // The whole sold line is taken back at first, so its full quantity must still be open:
        // with 3 sold and 2 already returned, a line of 2 makes 4000 against 3000 thousandths and
        // is refused.
        const double more = DbNumber(r.value(QStringLiteral("Quantity")));
        // Whole thousandths: quantities are typed with a few decimals at most.
        if (std::llround((sofar.returned + more) * 1000) > std::llround(sofar.sold * 1000))
            return refuse(QStringLiteral("Bill %1 sold %2 of these goods and %3 of them have been returned already: "
                                         "they can not be returned again!")
                              .arg(choice->orderNo, ShortestDecimal(sofar.sold), ShortestDecimal(sofar.returned)));
    }
    AppendReturnLines(dm, bill, rows, choice->orderNo);
    // The sale's guide replaces the current one only when found; otherwise the guide already set
    // stays.
    if (const std::optional<Guide> guide = SoldBillGuide(dm, choice->orderNo)) setGuide(*guide);
    totals();
    return true;
}

bool SaleEntry::mayReturnSoldOn(const QDateTime& orderDate)
{
    return ReturnWithinDays(dm, clock, orderDate);
}

bool SaleEntry::mayPay()
{
    if (hasLines()) return true;
    return refuse(QStringLiteral("The empty list can't accept the payment! "));
}

void SaleEntry::setGuide(const Guide& guide)
{
    // The header keeps only the number, while the session also holds the code and name. The
    // session is updated even when there is no header row yet.
    if (!bill.dtsMain.isEmpty()) bill.dtsMain.setValue(0, QStringLiteral("EmployeeNo"), guide.EmployeeNo);
    PosSession& s = dm.session;
    s.EmployeeNo = guide.EmployeeNo;
    s.EmployeeCode = guide.EmployeeCode;
    s.EmployeeName = guide.EmployeeName;
}

BillTotals SaleEntry::totals()
{
    return SumBill(dm, bill);
}

} // namespace zarel
