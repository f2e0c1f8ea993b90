#pragma once
// The till of the sale screen tests in either work mode: parameter true keeps
// it linked to its copy of the demo head office, false copies what offline
// selling needs into the local file (as a download would) and works there.
// Both databases keep the member cards and vouchers, so a test can see that
// only the database of the work mode changes. Reads the stored bills, cards,
// vouchers and the shift record.
#include "ui/SaleScreenFixture.h"
#include "support/TestHelpers.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <optional>

namespace zarel::test {

struct ShiftFigures {
    double cash = 0, card = 0, bankCard = 0, card1 = 0, sale = 0;
};

struct CardFigures {
    double amount = 0, totalSaleAmount = 0, pointTotal = 0;
    int totalSaleCount = 0;
};

class PaymentFixture : public SaleScreenTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override
    {
        SaleScreenTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* table : {"QTCards", "QTVoucher", "QTCardDiscount"}) copyToLocal(table, "1=1");
        if (online()) return;
        for (const char* table : {"JBGoods", "QTCashier", "QTCashierRight"}) copyToLocal(table, "1=1");
        dir.session.IsOnline = false;
    }

    bool online() const { return GetParam(); }
    std::string mode() const { return online() ? " (online)" : " (offline)"; }
    Connection& billDb() { return dm.current(); }
    Connection& otherDb() { return online() ? dm.conClient() : dm.conServer(); }


    // The stored header of bill `orderNo`; empty when there is none.
    QSqlRecord storedBill(Connection& c, const QString& orderNo)
    {
        QSqlQuery q = c.exec(QStringLiteral("select * from QTSaleOrder where OrderNo=:No"), {{"No", orderNo}});
        return q.next() ? q.record() : QSqlRecord();
    }
    int storedLines(Connection& c, const QString& orderNo)
    {
        return scalar(c, "select count(*) from QTSaleOrderDetail where OrderNo=:No", {{"No", orderNo}}).toInt();
    }
    int storedBills(Connection& c) { return scalar(c, "select count(*) from QTSaleOrder").toInt(); }

    ShiftFigures shift()
    {
        QSqlQuery q = dm.conClient().exec(QStringLiteral("select CashAmount,CardAmount,BankCardAmount,Card1Amount,"
                                                       "SaleAmount from QTOnOverOrder where OrderNo=:No"),
                                        {{"No", dir.session.OnOverOrderNo}});
        if (!q.next()) {
            ADD_FAILURE() << "no shift record";
            return {};
        }
        return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble(),
                q.value(4).toDouble()};
    }

    CardFigures card(Connection& c, const char* code)
    {
        QSqlQuery q = c.exec(QStringLiteral("select Amount,TotalSaleAmount,PointTotal,TotalSaleCount from QTCards "
                                            "where CardsCode=:Code"),
                             {{"Code", QString::fromLatin1(code)}});
        if (!q.next()) {
            ADD_FAILURE() << "no card " << code;
            return {};
        }
        return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toInt()};
    }

    // Sets a card's balance (and a plain discount, so that prices stay) on
    // both databases.
    void setBalance(const char* code, double balance)
    {
        // On the head office as its administrator: a card's terms are not the
        // till's to change.
        for (Connection* c : {&db.book(), &dm.conClient()})
            c->exec(QStringLiteral("update QTCards set Amount=:Amount,SalesType='User-define discount',Discount=100 "
                                   "where CardsCode=:Code"),
                    {{"Amount", balance}, {"Code", QString::fromLatin1(code)}});
    }

    // Makes the bill's database refuse every new bill header.
    void refuseBills()
    {
        if (online()) {
            db.exec(QStringLiteral("create function public.refuse_bill() returns trigger language plpgsql as "
                                   "$$begin raise exception 'bill refused by the head office'; end$$;"
                                   "create trigger refuse_bill before insert on \"DemoZarel\".qtsaleorder "
                                   "for each row execute function public.refuse_bill()"));
        } else {
            dm.conClient().execDirect(QStringLiteral("create trigger refuse_bill before insert on QTSaleOrder "
                                                   "begin select raise(abort,'bill refused by the local file'); end"));
        }
    }
    void acceptBills()
    {
        if (online())
            db.exec(QStringLiteral("drop trigger refuse_bill on \"DemoZarel\".qtsaleorder"));
        else
            dm.conClient().execDirect(QStringLiteral("drop trigger refuse_bill"));
    }
    // What the commit shows first when the bill's database refuses it.
    QString commitFailurePrefix() const
    {
        return online() ? QStringLiteral(" Saving pos bill has failed! Reason: ")
                        : QStringLiteral("Saving pos bill has failed! Reason:");
    }
};

inline std::string paymentModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Online" : "Offline";
}

} // namespace zarel::test
