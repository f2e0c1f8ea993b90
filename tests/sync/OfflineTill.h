#pragma once

// A till linked to a fresh copy of the demo head office whose local file holds
// the master data a download would bring, with a shift taken over and the
// sale entry open, ringing up bills in off-net sale through the sale entry and
// the payment session.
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
#include "support/MasterData.h"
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
    // Opens the local file and the head office (online), copies the master
    // data into the local file, sets the shop options (PerJFAmount 10,
    // SPNotDiscount and VIPNotDiscount on), goes offline, takes over a shift
    // and opens the sale entry on its first bill.
    void start()
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        dir.pointAt(pg);
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        CopyMasterDataToLocal(dm);
        UseDemoShopOffline(dir.session);
        dir.session.VIPNotDiscount = true;
        ASSERT_TRUE(OpenShift(dm, 0, clock));
        ASSERT_TRUE(entry.open());
        dir.prompter.clear();
    }

    // Rings up `b` in the current work mode and stores it as the payment
    // screen does.
    QString ringUp(const TillBill& b) { return RingUpBill(entry, b); }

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
    // Today: the demo's vouchers, cards and promotions are dated around the
    // day its head office was built.
    SettableClock clock{QDateTime(QDate::currentDate(), QTime(12, 0))};
    SaleEntry entry{dm, clock};
};

} // namespace zarel::test
