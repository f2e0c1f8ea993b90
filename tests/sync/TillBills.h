#pragma once

// Bills rung up as the sale screen and the payment screen leave them, without
// the windows: lines, an optional member card and voucher, the tenders.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "cards/Cards.h"
#include "checkout/BillCommit.h"
#include "data/TDMFM.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"

#include <QString>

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

// One line of an offline bill; PriceFlag 1 promotion, 2 member price; a
// return line from a sold bill has the Memo "Return:" + its number.
struct TillLine {
    const char* goodsNo;
    double price, quantity;
    int priceFlag = 0;
    QString memo = QString();
};

// An offline bill: its lines, optional card and voucher, and its tenders
// (cash makes up what the others leave).
struct TillBill {
    std::vector<TillLine> lines;
    const char* card = "";
    double cardAmount = 0;
    const char* voucher = "";
    double voucherAmount = 0;
    double bankCardAmount = 0;
};

// Rings up `b` on `bill` (buffers open) in the current work mode and stores it
// as the payment screen does (shift flag set); gives its OrderNo, empty when
// its card is not found or the bill commit refused it.
inline QString RingUpBill(TDMFM& dm, SaleBill& bill, const Clock& clock, const TillBill& b)
{
    if (!SetdtsMainValue(dm, bill, clock)) return {};
    bill.dtsDetail.clear();
    const QString orderNo = bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    BillBuffer& l = bill.dtsDetail;
    int serial = 1;
    for (const TillLine& line : b.lines) {
        const int row = l.append();
        l.setValue(row, QStringLiteral("OrderNo"), orderNo);
        l.setValue(row, QStringLiteral("SerialNo"), serial++);
        l.setValue(row, QStringLiteral("GoodsNo"), QString::fromLatin1(line.goodsNo));
        l.setValue(row, QStringLiteral("ColorNo"), QStringLiteral("001"));
        l.setValue(row, QStringLiteral("SizeNo"), QStringLiteral("001"));
        l.setValue(row, QStringLiteral("OrigPrice"), line.price);
        l.setValue(row, QStringLiteral("CKPrice"), line.price);
        l.setValue(row, QStringLiteral("Price"), line.price);
        l.setValue(row, QStringLiteral("Quantity"), line.quantity);
        l.setValue(row, QStringLiteral("Discount"), 100.0);
        l.setValue(row, QStringLiteral("PriceFlag"), line.priceFlag);
        if (!line.memo.isEmpty()) l.setValue(row, QStringLiteral("Memo"), line.memo);
    }
    if (*b.card) {
        const auto card = FindCard(dm, QString::fromLatin1(b.card));
        if (!card) return {};
        ApplyCardToSession(dm, *card);
        bill.dtsMain.setValue(0, QStringLiteral("CardCode"), QString::fromLatin1(b.card));
    }
    const double real = SumBill(dm, bill).amount;
    BillBuffer& h = bill.dtsMain;
    h.setValue(0, QStringLiteral("CardAmount"), b.cardAmount);
    h.setValue(0, QStringLiteral("Card1Amount"), b.voucherAmount);
    h.setValue(0, QStringLiteral("BankCardAmount"), b.bankCardAmount);
    h.setValue(0, QStringLiteral("CashAmount"), real - b.cardAmount - b.voucherAmount - b.bankCardAmount);
    if (*b.voucher) h.setValue(0, QStringLiteral("CardNo1"), QString::fromLatin1(b.voucher));
    return SavePosBill(dm, bill.dtsMain, bill.dtsDetail, true) ? orderNo : QString();
}

} // namespace zarel::test
