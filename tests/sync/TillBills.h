#pragma once

// Bills rung up through the steps the sale screen and the payment screen run,
// without the windows: the member card window's lookup, goods typed by their
// code (the price typed into the price entry, or left to line pricing), return
// lines taken from their sold bill, the saving card, bank card and voucher
// tenders, OK.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "cards/Cards.h"
#include "checkout/PaymentSession.h"
#include "checkout/Vouchers.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "sales/GoodsChooser.h"
#include "sales/SaleEntry.h"

#include <QSqlQuery>
#include <QString>

#include <cmath>
#include <vector>

namespace zarel::test {

// The session of a till of demo shop 01 with cashier Tovali, about to sell
// offline: AmountPoint 2, a point per 10, promotion lines earn no points
// (SPNotDiscount), member-price lines do (VIPNotDiscount off).
inline void UseDemoShopOffline(PosSession& s)
{
    s.ShopNo = s.ShopCode = s.StoreNo = QStringLiteral("01");
    s.CashierNo = QStringLiteral("1111000001");
    s.AmountPoint = 2;
    s.PerJFAmount = 10;
    s.SPNotDiscount = true;
    s.VIPNotDiscount = false;
    s.IsOnline = false;
}

// One line of a bill: `quantity` of goods `goodsNo` of the demo data, typed
// by its code (ZR and the number's last six digits), the first colour and
// size offered. With priceFlag 0 `price` is typed into the price entry (F7)
// (the line is then plain, or non-discount for goods that take no discount);
// with 1 (promotion) or 2 (member price) no price is typed, and line pricing
// must come to that flag and `price`. A line whose memo is "Return:" and a
// sold bill's number is that bill's line of the goods taken back (Ctrl+T):
// the whole sold quantity comes back, which `quantity` must be the minus of.
struct TillLine {
    const char* goodsNo;
    double price, quantity;
    int priceFlag = 0;
    QString memo = QString();
};

// A bill: its lines, an optional member card (a saving card pays
// `cardAmount`), optional voucher (the voucher window finds its amount, which
// must be `voucherAmount`) and bank card part; cash makes up the rest.
struct TillBill {
    std::vector<TillLine> lines;
    const char* card = "";
    double cardAmount = 0;
    const char* voucher = "";
    double voucherAmount = 0;
    double bankCardAmount = 0;
};

// The goods lookup's questions answered as the cashier of a TillLine would.
class TillGoodsChooser : public GoodsChooser {
public:
    TillGoodsChooser(TDMFM& dm, const QString& goodsNo) : dm_(dm), goodsNo_(goodsNo) {}
    int chooseGoods(const FoundGoods& rows) override
    {
        for (int i = 0; rows.has(i); ++i)
            if (rows.at(i).value(QStringLiteral("GoodsNo")).toString() == goodsNo_) return i;
        return -1;
    }
    ColorSizeChoice chooseColorSize(int intType, const QString& groupNo, const QString&) override
    {
        const QList<ColorSizeChoice> choices = QueryColorSizeChoices(dm_, intType, groupNo);
        return choices.isEmpty() ? ColorSizeChoice{} : choices.first();
    }

private:
    TDMFM& dm_;
    QString goodsNo_;
};

// Rings up `b` on the bill `entry` holds (opened; a bill left with lines is
// deleted first) in the current work mode and stores it by OK as the payment screen does; then
// the entry starts its next bill, as the sale screen does after a bill or
// Ctrl+Del. Gives the bill's OrderNo; empty when a step refused it (its
// message shown) or when the bill came out other than `b` says (told in an
// error box "RingUpBill: ...").
inline QString RingUpBill(SaleEntry& entry, const TillBill& b)
{
    TDMFM& dm = entry.dm;
    const Clock& clock = entry.clock;
    // A bill an error left behind is deleted first, as the cashier would (Ctrl+Del).
    if ((entry.hasLines() || !entry.hasBillNumber()) && !entry.newBill()) return {};
    const QString orderNo = entry.bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    const auto done = [&](bool committed) {
        entry.newBill();
        return committed ? orderNo : QString();
    };
    const auto mismatch = [&](const QString& what) {
        dm.prompter.error(QStringLiteral("RingUpBill: ") + what);
        return done(false);
    };
    double discount = 100;
    if (*b.card) {
        if (!entry.mayTakeCard()) return done(false);
        // The cashier knows the card's password.
        if (!TakeMemberCard(dm, clock, QString::fromLatin1(b.card), [](const QString&) { return true; }))
            return done(false);
        if (const std::optional<double> cardDiscount = entry.putCardOnBill()) discount = *cardDiscount;
    }
    for (const TillLine& line : b.lines) {
        const QString goodsNo = QString::fromLatin1(line.goodsNo);
        if (line.memo.startsWith(QLatin1String("Return:"))) {
            const QString sold = line.memo.mid(7);
            QSqlQuery q = dm.current().exec(
                QStringLiteral("Select SerialNo, Quantity From QTSaleOrderDetail"
                               " Where OrderNo=:OrderNo And GoodsNo=:GoodsNo And Quantity>0 Order By SerialNo"),
                {{QStringLiteral("OrderNo"), sold}, {QStringLiteral("GoodsNo"), goodsNo}});
            if (!q.next()) return mismatch(QStringLiteral("bill %1 sold no goods %2").arg(sold, goodsNo));
            if (std::llround(q.value(1).toDouble() * 1000) != std::llround(-line.quantity * 1000))
                return mismatch(QStringLiteral("bill %1 sold %2 of goods %3: all of them come back")
                                    .arg(sold, q.value(1).toString(), goodsNo));
            const ReturnChoice choice{sold, q.value(0)};
            if (!entry.returnFromBill([&] { return std::optional<ReturnChoice>(choice); })) return done(false);
            continue;
        }
        if (!entry.acceptQuantity(line.quantity)) return done(false);
        double price = 0;
        if (line.priceFlag == 0) {
            if (!entry.mayChangePrice() || !entry.acceptPrice(true, line.price)) return done(false);
            price = line.price;
        }
        TillGoodsChooser chooser(dm, goodsNo);
        if (!entry.addGoods(QStringLiteral("ZR") + goodsNo.right(6), line.quantity, price, discount, chooser))
            return done(false);
        const BillBuffer& lines = entry.bill.dtsDetail;
        const int row = lines.current();
        if (row < 0 || lines.value(row, QStringLiteral("GoodsNo")).toString() != goodsNo)
            return mismatch(QStringLiteral("goods %1 was not rung up").arg(goodsNo));
        if ((line.priceFlag != 0 && lines.value(row, QStringLiteral("PriceFlag")).toInt() != line.priceFlag)
            || std::llround(lines.value(row, QStringLiteral("Price")).toDouble() * 100) != std::llround(line.price * 100))
            return mismatch(QStringLiteral("goods %1 was priced %2 with flag %3")
                                .arg(goodsNo, lines.value(row, QStringLiteral("Price")).toString(),
                                     lines.value(row, QStringLiteral("PriceFlag")).toString()));
    }
    entry.totals();
    if (!entry.mayPay()) return done(false);

    // F12: the saving card window first for a saving card, then the payment
    // screen with its bank card and voucher window.
    PaymentSession pay(dm, clock, entry.bill.dtsMain, entry.bill.dtsDetail);
    pay.open();
    const double due = pay.amountDue();
    if (pay.savingCard()) {
        if (*b.voucher || b.bankCardAmount != 0)
            return mismatch(QStringLiteral("a saving card's bill takes no bank card or voucher"));
        if (!pay.takeSavingCard(b.cardAmount, due - b.cardAmount)) return done(false);
    } else if (b.cardAmount != 0) {
        return mismatch(QStringLiteral("only a saving card pays a part of the bill"));
    } else if (*b.voucher || b.bankCardAmount != 0) {
        if (!pay.mayTakeBankCardOrVoucher()) return done(false);
        double voucherAmount = 0;
        if (*b.voucher) {
            const std::optional<FoundVoucher> v =
                FindVoucher(dm, QString::fromLatin1(b.voucher), BillNow(dm, clock).date());
            if (!v) return mismatch(QStringLiteral("voucher %1 is not found").arg(QString::fromLatin1(b.voucher)));
            if (std::llround(v->amount * 100) != std::llround(b.voucherAmount * 100))
                return mismatch(QStringLiteral("voucher %1 is worth %2").arg(v->code).arg(v->amount));
            voucherAmount = v->amount;
        }
        if (!pay.takeBankCardAndVoucher(b.bankCardAmount, QString::fromLatin1(b.voucher), voucherAmount,
                                        due - b.bankCardAmount - voucherAmount))
            return done(false);
    }
    // OK proposes the exact amount when nothing was tendered; OK again stores.
    PaymentSession::OkResult result = pay.ok();
    if (result == PaymentSession::OkResult::ProposedExact) result = pay.ok();
    return done(result == PaymentSession::OkResult::Committed);
}

} // namespace zarel::test
