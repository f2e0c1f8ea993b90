#include "sales/BillRules.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/Startup.h"
#include "data/BillNumbers.h"
#include "data/Connection.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "devices/PoleDisplay.h"
#include "operators/Operators.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QVariant>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>

namespace zarel {

namespace {

const QString kQuantity = QStringLiteral("Quantity");
const QString kPrice = QStringLiteral("Price");
const QString kDiscount = QStringLiteral("Discount");
const QString kNonDiscountTag = QStringLiteral("[Non-Discount]");

// A null of the column's own type.
QVariant nullOf(const BillBuffer& b, int column)
{
    return QVariant(b.columns().field(column).metaType());
}

// The customer pole display shows the bill total (kind 1) after every totals
// pass. This is the one place the totals pass reaches the display.
void ShowBillTotalOnPoleDisplay(TDMFM& dm, double realAmount)
{
    ShowOnPoleDisplay(dm.session.SettingsPath, PoleBillTotal, realAmount, &dm.prompter);
}

// How long a head office time asked once stands for the bill's time.
constexpr qint64 kBillTimeLifeMs = 10 * 60 * 1000;

qint64 steadyMs()
{
    // The steady clock does not jump when the machine's date or time is changed. Its value has
    // meaning only as a difference from another reading.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void noteServerTime(PosSession& s, const QDateTime& serverTime)
{
    // The two fields belong together: BillNow adds the time passed since the second to the first.
    s.BillServerTime = serverTime;
    s.BillServerTimeTakenMs = steadyMs();
}

} // namespace

QDateTime BillNow(TDMFM& dm, const Clock& clock)
{
    PosSession& s = dm.session;
    if (!s.IsOnline) return clock.now();
    // A time of 10:00:00 taken 90,500 ms ago gives 10:01:30, since part seconds are dropped. From
    // 600,000 ms on the head office is asked again.
    const qint64 elapsed = steadyMs() - s.BillServerTimeTakenMs;
    if (s.BillServerTime.isValid() && elapsed >= 0 && elapsed < kBillTimeLifeMs)
        return s.BillServerTime.addSecs(elapsed / 1000);
    const QDateTime now = ServerNow(dm, clock);
    noteServerTime(s, now);
    return now;
}

QString BillLinesSelect(const QString& linesTable)
{
    // A table name cannot be bound as a value, so it is placed in the text and must come from the
    // code, not from input. There is no Where; callers add their own and reach the lines table as
    // `a`.
    return QStringLiteral(" Select a.*, GoodsCode,BarCode,ProduceArea,GoodsNAme,Model,BaseUnit,b.MinSPrice,"
                          "  c.ColorCode,c.ColorName,d.SizeCode,d.SizeName "
                          " From ((%1 a    Left Join JBGoods b On a.GoodsNo=b.GoodsNo)"
                          "   Left Join JBColor c On a.ColorNo=c.ColorNo)"
                          "   Left Join JBSize  d On a.SizeNo=d.SizeNo")
        .arg(linesTable);
}

void OpenBillBuffers(TDMFM& dm, SaleBill& bill)
{
    // The columns are read from the local database on the first call only; later calls just empty
    // the rows. That first assignment replaces the whole buffer, observer included, so an observer
    // must be set after it.
    if (bill.dtsMain.columns().isEmpty())
        bill.dtsMain = BillBuffer::fromQuery(dm.conClient(), QStringLiteral("Select * From QTSaleOrder Where 1=2"));
    else
        bill.dtsMain.clear();

    if (bill.dtsDetail.columns().isEmpty())
        bill.dtsDetail = BillBuffer::fromQuery(
            dm.conClient(), BillLinesSelect(QStringLiteral("QTSaleOrderDetail")) + QStringLiteral(" Where 1=2"));
    else
        bill.dtsDetail.clear();

    // The handler keeps the addresses of `dm` and `bill`. Both must stay in place while it is
    // attached, and a copied SaleBill would still run the rule on the original.
    TDMFM* module = &dm;
    SaleBill* target = &bill;
    // This must follow the assignments above, which would drop the handler, and it needs the
    // columns to mark the watched ones.
    bill.dtsDetail.setFieldHandler(
        [module, target](int row, const QString& field) { LineAmountRule(*module, *target, row, field); },
        {kQuantity, kPrice, kDiscount});
}

void ResetBillSession(PosSession& s)
{
    s.EmployeeNo.clear();
    s.EmployeeCode.clear();
    s.EmployeeName.clear();
    s.CardCode.clear();
    s.CardKind = CardKind::None;
    s.CardPriceType.clear();
    s.CardDiscount = 100;
    s.CardHolderName.clear();
    s.CardTotalSaleAmount = 0;
    s.CardPointTotal = 0;
    s.BillDiscountMode = BillDiscountMode::None;
    s.NoPointAmount = 0;
    s.TotalQuantity = 0;
    s.TotalAmount = 0;
    s.ReceivedAmount = 0;
    s.ChangeAmount = 0;
}

bool SetdtsMainValue(TDMFM& dm, SaleBill& bill, const Clock& clock)
{
    // The number of the bill before is given up first: should no new one be
    // drawn (or the drawing fail), no goods are taken under a number already
    // used.
    if (!bill.dtsMain.isEmpty()) {
        BillBuffer& h = bill.dtsMain;
        const int row = std::max(h.current(), 0);
        h.setValueQuiet(row, QStringLiteral("OrderNo"), nullOf(h, h.indexOf(QStringLiteral("OrderNo"))));
    }
    // The number the last bill's commit drew, or a new one; online the head
    // office gives its time with the check of the number.
    QDateTime serverTime;
    const QString orderNo = NextSaleBillNo(dm, clock, &serverTime);
    if (orderNo.isEmpty()) {
        dm.prompter.hint(QStringLiteral("Getting the bill No. failed!"));
        return false;
    }
    // The head office's time as the bill before carried it forward, when no
    // fresh one came with the number.
    if (serverTime.isValid() && dm.session.IsOnline) noteServerTime(dm.session, serverTime);
    const QDateTime orderDate = serverTime.isValid() ? serverTime : BillNow(dm, clock);
    const PosSession& s = dm.session;

    BillBuffer& h = bill.dtsMain;
    const int row = h.isEmpty() ? h.append() : std::max(h.current(), 0);
    // A new header starts clean: nothing of the previous bill (memo, bank
    // card number) carries over into it.
    for (int i = 0; i < h.columns().count(); ++i) h.setValueQuiet(row, h.columns().fieldName(i), nullOf(h, i));

    auto set = [&h, row](const char* field, const QVariant& v) { h.setValueQuiet(row, QLatin1String(field), v); };
    set("OrderNo", orderNo);
    set("OrderDate", orderDate);
    set("StoreNo", s.StoreNo);
    set("ShopNo", s.ShopNo);
    set("CashierNo", s.CashierNo);
    set("OnOverOrderNo", s.OnOverOrderNo);
    set("Discount", 100.0);
    set("Amount", 0.0);
    set("RealAmount", 0.0);
    set("CardCode", QString(QLatin1String("")));
    for (const char* amount : {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "AdjustAmount", "BackAmount"})
        set(amount, 0.0);
    set("TotalFlag", 0);
    set("CardNo1", QString(QLatin1String("")));
    h.setCurrent(row);

    ResetBillSession(dm.session);
    return true;
}

void LineAmountRule(TDMFM& dm, SaleBill& bill, int row, const QString& field)
{
    BillBuffer& lines = bill.dtsDetail;
    BillBuffer::Detach detached(lines); // the rule's own changes do not run it again

    if (field.compare(kQuantity, Qt::CaseInsensitive) == 0 && DbNumber(lines.value(row, kQuantity)) <= 0
        && !CheckRight(dm, Right::ReturnGoods)) {
        dm.prompter.hint(QStringLiteral("You do not have the right of return! "));
        lines.setValue(row, kQuantity, 1.0);
    }
    if (field.compare(kDiscount, Qt::CaseInsensitive) == 0
        && lines.value(row, QStringLiteral("Memo")).toString().trimmed() == kNonDiscountTag) {
        dm.prompter.hint(QStringLiteral("[Non-Discount]Goods can not be given discount!"));
        lines.setValue(row, kDiscount, 100.0);
    }

    // The columns the amounts are worked from, looked up once per buffer's
    // columns.
    enum : size_t { kQuantityAt, kPriceAt, kDiscountAt, kAmountAt, kCKPriceAt, kCKAmountAt, kColumns };
    static const QString names[kColumns] = {kQuantity, kPrice, kDiscount, QStringLiteral("Amount"),
                                            QStringLiteral("CKPrice"), QStringLiteral("CKAmount")};
    thread_local BillColumns<kColumns> columns(names);
    const double quantity = DbNumber(columns.value(lines, row, kQuantityAt));
    const double amount = DbNumber(columns.value(lines, row, kPriceAt)) * quantity
        * DbNumber(columns.value(lines, row, kDiscountAt)) / 100;
    columns.setValue(lines, row, kAmountAt, RoundAmount(amount, dm.session.AmountPoint));
    columns.setValue(lines, row, kCKAmountAt, DbNumber(columns.value(lines, row, kCKPriceAt)) * quantity);
}

int MoneyDecimals(const PosSession& session)
{
    // Unlike RoundAmount, this never goes below two decimals: an AmountPoint of 0 gives 2 here.
    return std::clamp(session.AmountPoint, 2, 15);
}

double RoundAmount(double value, int points)
{
    if (!std::isfinite(value)) return value;
    if (value == 0) return 0.0;
    points = std::clamp(points, 0, 15);

    // The decimal the value stands for: 15 significant digits, d.ddd…e±x.
    char sci[32];
    const auto written = std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 14);
    const char* e = std::find(sci, written.ptr, 'e');
    char digits[15]; // the 15 digits, point dropped
    digits[0] = sci[0];
    std::copy(sci + 2, sci + 16, digits + 1);
    int exponent = 0;
    std::from_chars(e + 1 + (e[1] == '+'), written.ptr, exponent);
    const int integerDigits = exponent + 1;  // digits before the decimal point
    const int keep = integerDigits + points; // digits that survive the rounding
    if (keep >= int(sizeof digits)) return value; // already within `points` decimals
    if (keep < 0) return 0.0;                     // below half of the last decimal

    qint64 kept = 0;
    for (int i = 0; i < keep; ++i) kept = kept * 10 + (digits[i] - '0');
    if (digits[keep] >= '5') ++kept; // halves away from zero
    // kept and the power of ten are exact doubles, so the quotient is the
    // double nearest to the rounded decimal.
    const double rounded = double(kept) / std::pow(10.0, points);
    if (rounded == 0) return 0.0;
    return value < 0 ? -rounded : rounded;
}

QString ShortestDecimal(double value)
{
    if (!std::isfinite(value)) return QString::number(value);
    // Fifteen digits drop the binary tail: 0.1 + 0.2 becomes 0.3 instead of 0.30000000000000004.
    // The 'f' format below then writes it without an exponent.
    const double v = QString::number(value, 'g', 15).toDouble();
    if (v == 0) return QStringLiteral("0");
    return QString::number(v, 'f', QLocale::FloatingPointShortest);
}

bool EarnsNoPoints(const PosSession& session, int priceFlag)
{
    // The price flag and its own session setting must both apply; lines with other price flags
    // always earn points.
    return (priceFlag == int(PriceFlag::Promotion) && session.SPNotDiscount)
        || (priceFlag == int(PriceFlag::MemberPrice) && session.VIPNotDiscount);
}

BillTotals SumBill(TDMFM& dm, SaleBill& bill)
{
    PosSession& s = dm.session;
    const BillBuffer& lines = bill.dtsDetail;
    // The columns summed and set, looked up once per buffer's columns.
    enum : size_t { kAmountAt, kQuantityAt, kPriceFlagAt, kLineColumns };
    static const QString lineNames[kLineColumns] = {QStringLiteral("Amount"), kQuantity, QStringLiteral("PriceFlag")};
    thread_local BillColumns<kLineColumns> lineColumns(lineNames);
    enum : size_t { kBillAmountAt, kRealAmountAt, kHeaderColumns };
    static const QString headerNames[kHeaderColumns] = {QStringLiteral("Amount"), QStringLiteral("RealAmount")};
    thread_local BillColumns<kHeaderColumns> headerColumns(headerNames);

    BillTotals t;
    double noPoint = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const double amount = DbNumber(lineColumns.value(lines, i, kAmountAt));
        t.quantity += DbNumber(lineColumns.value(lines, i, kQuantityAt));
        t.amount += amount;
        if (EarnsNoPoints(s, lineColumns.value(lines, i, kPriceFlagAt).toInt())) noPoint += amount;
    }
    s.NoPointAmount = noPoint;
    s.TotalQuantity = t.quantity;
    s.TotalAmount = t.amount;

    BillBuffer& h = bill.dtsMain;
    const int row = h.isEmpty() ? h.append() : std::max(h.current(), 0);
    headerColumns.setValueQuiet(h, row, kBillAmountAt, t.amount);
    headerColumns.setValueQuiet(h, row, kRealAmountAt, t.amount);

    ShowBillTotalOnPoleDisplay(dm, DbNumber(headerColumns.value(h, row, kRealAmountAt)));
    return t;
}

void ApplyBillDiscount(TDMFM& dm, SaleBill& bill, double percent)
{
    BillBuffer& lines = bill.dtsDetail;
    const int was = lines.current();
    for (int i = 0; i < lines.size(); ++i) {
        lines.setCurrent(i);
        // The quiet set keeps an attached handler from running, so the rule below runs once per
        // line whether or not one is attached. Lines tagged as non-discount are put back to 100 by
        // the rule, with a hint for each. Header totals stay as they were until SumBill.
        lines.setValueQuiet(i, kDiscount, percent);
        LineAmountRule(dm, bill, i, kDiscount);
    }
    lines.setCurrent(was);
}

double SumGoodsField(const BillBuffer& lines, const QString& goodsNo, const QString& field)
{
    // Lines of the same goods in different colours or sizes are added together, and returns count
    // negative: quantities 3 and -1 give 2. Goods not on the bill give 0.
    double sum = 0;
    for (int i = 0; i < lines.size(); ++i)
        if (lines.value(i, QStringLiteral("GoodsNo")).toString() == goodsNo) sum += DbNumber(lines.value(i, field));
    return sum;
}

} // namespace zarel
