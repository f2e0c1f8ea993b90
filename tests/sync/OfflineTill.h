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
#include "sync/TillBills.h"
#include "support/TestHelpers.h"

#include <QSqlQuery>
#include <QVariant>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarel::test {


// The server's totals of one member card.
struct CardTotals {
    double amount = 0, totalSaleAmount = 0, pointTotal = 0;
    int totalSaleCount = 0;
};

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
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        copyToLocal("QTCards");
        copyToLocal("QTVoucher");
        UseDemoShopOffline(dir.session);
        dir.session.VIPNotDiscount = true;
        ASSERT_TRUE(OpenShift(dm, 0, clock));
        OpenBillBuffers(dm, bill);
        dir.prompter.clear();
    }

    // Rings up `b` offline and stores it as the payment screen does.
    QString ringUp(const TillBill& b) { return RingUpBill(dm, bill, clock, b); }

    // Back to linked-net sale on the connection opened at the start.
    void goOnline() { dir.session.IsOnline = true; }

    int rows(Connection& c, const char* table, const QString& orderNo)
    {
        return scalar(c, QStringLiteral("select count(*) from %1 where OrderNo=:No").arg(QLatin1String(table)),
                      {{QStringLiteral("No"), orderNo}})
            .toInt();
    }
    CardTotals serverCard(const char* code)
    {
        QSqlQuery q = dm.conServer().exec(QStringLiteral("select Amount,TotalSaleAmount,TotalSaleCount,PointTotal "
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
        QSqlQuery rows = dm.conServer().execDirect(QStringLiteral("Select * From %1").arg(QLatin1String(table)));
        const QString insert = BuildCopyInsert(dm, QLatin1String(table), rows.record(), false);
        InsertRows(dm, false, insert, rows);
    }
};

} // namespace zarel::test
