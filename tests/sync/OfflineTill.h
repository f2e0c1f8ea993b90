#pragma once

// A till linked to a fresh copy of the demo head office whose local file holds
// the member cards and vouchers a download would bring, with a shift taken
// over, ringing up bills in off-net sale as the payment screen stores them.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "cards/Cards.h"
#include "checkout/BillCommit.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"
#include "shifts/Shifts.h"
#include "support/TestEnv.h"

#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarel::test {

inline std::string s(const QString& t) { return t.toStdString(); }

// One line of an offline bill; PriceFlag 1 promotion, 2 member price.
struct TillLine {
    const char* goodsNo;
    double price, quantity;
    int priceFlag = 0;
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

// The server's totals of one member card.
struct CardTotals {
    double amount = 0, totalSaleAmount = 0, pointTotal = 0;
    int totalSaleCount = 0;
};

// Rings up `b` on `bill` (buffers open) in the current work mode and stores it
// as the payment screen does (shift flag set); gives its OrderNo, empty when
// the bill commit refused it.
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
    }
    if (*b.card) {
        const auto card = FindCard(dm, QString::fromLatin1(b.card));
        EXPECT_TRUE(card.has_value()) << b.card;
        if (card) ApplyCardToSession(dm, *card);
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

class OfflineTill {
public:
    // Opens the local file and the head office (online), copies the cards and
    // vouchers into the local file, sets the shop options (PerJFAmount 10,
    // SPNotDiscount and VIPNotDiscount on), goes offline and takes over a shift.
    void start()
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        dir.pointAt(pg);
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError);
        copyToLocal("QTCards");
        copyToLocal("QTVoucher");
        PosSession& ss = dir.session;
        ss.ShopNo = ss.ShopCode = ss.StoreNo = QStringLiteral("01");
        ss.CashierNo = QStringLiteral("1111000001");
        ss.AmountPoint = 2;
        ss.PerJFAmount = 10;
        ss.SPNotDiscount = true;
        ss.VIPNotDiscount = true;
        ss.IsOnline = false;
        ASSERT_TRUE(OpenShift(dm, 0, clock));
        OpenBillBuffers(dm, bill);
        dir.prompter.clear();
    }

    // Rings up `b` offline and stores it as the payment screen does.
    QString ringUp(const TillBill& b) { return RingUpBill(dm, bill, clock, b); }

    // Back to linked-net sale on the connection opened at the start.
    void goOnline() { dir.session.IsOnline = true; }

    QVariant scalar(Connection& c, const QString& sql, const QVariantMap& params = {})
    {
        QSqlQuery q = c.exec(sql, params);
        return q.next() ? q.value(0) : QVariant();
    }
    int rows(Connection& c, const char* table, const QString& orderNo)
    {
        return scalar(c, QStringLiteral("select count(*) from %1 where OrderNo=:No").arg(QLatin1String(table)),
                      {{QStringLiteral("No"), orderNo}})
            .toInt();
    }
    CardTotals serverCard(const char* code)
    {
        QSqlQuery q = dm.conServer.exec(QStringLiteral("select Amount,TotalSaleAmount,TotalSaleCount,PointTotal "
                                                       "from QTCards where CardsCode=:Code"),
                                        {{QStringLiteral("Code"), QString::fromLatin1(code)}});
        if (!q.next()) {
            ADD_FAILURE() << "no card " << code;
            return {};
        }
        return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(3).toDouble(), q.value(2).toInt()};
    }
    int voucherUsed(Connection& c, const char* code)
    {
        return scalar(c, QStringLiteral("select IsBack from QTVoucher where VoucherCode=:Code"),
                      {{QStringLiteral("Code"), QString::fromLatin1(code)}})
            .toInt();
    }

    PgTestDb pg{QStringLiteral("upload")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime(QDate(2024, 3, 5), QTime(18, 0))};
    SaleBill bill;

private:
    // Copies a head office table into the local file, as a download would.
    void copyToLocal(const char* table)
    {
        QSqlQuery rows = dm.conServer.execDirect(QStringLiteral("Select * From %1").arg(QLatin1String(table)));
        const QString insert = BuildCopyInsert(dm, QLatin1String(table), rows.record(), false);
        InsertRows(dm, false, insert, rows);
    }
};

} // namespace zarel::test
