#pragma once

// A till with an open bill, offline on the local file or online on a copy of
// the demo head office, for the bill and line pricing tests.
#include "support/TestHelpers.h"
#include "app/Clock.h"
#include "app/Startup.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"
#include "support/TestEnv.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

namespace zarel::test {


class SaleBillTest : public ::testing::Test {
protected:
    // Opens the local file (and the head office when `isOnline`), sets the shop,
    // the cashier 1111000001 (right 10) and the options, opens the buffers and
    // starts a bill on 5 March 2024, 18:00 by the till's clock.
    void start(bool isOnline)
    {
        online = isOnline;
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        // The rights a download would bring: 1111000002 lacks right 10.
        dm.conClient().exec("insert into QTCashierRight (CashierNo,RightID) values ('1111000001',8),"
                          " ('1111000001',9),('1111000001',10),('1111000002',8),('1111000002',11)");
        if (online) {
            pg.emplace(QStringLiteral("bill"));
            dir.pointAt(*pg);
            const HeadOffice& ho = HeadOffice::get();
            ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        }
        ASSERT_EQ(session().IsOnline, online);
        PosSession& ss = session();
        ss.ShopNo = "01";
        ss.ShopCode = "01";
        ss.StoreNo = "01";
        ss.CashierNo = "1111000001";
        ss.OnOverOrderNo = "JB012024030500001";
        ss.AmountPoint = 2;
        ss.SPNotDiscount = true;
        ss.VIPNotDiscount = true;
        OpenBillBuffers(dm, bill);
        ASSERT_TRUE(SetdtsMainValue(dm, bill, clock));
        dir.prompter.clear();
    }

    PosSession& session() { return dir.session; }
    BillBuffer& lines() { return bill.dtsDetail; }
    QVariant line(int row, const char* field) { return bill.dtsDetail.value(row, QLatin1String(field)); }
    QVariant header(const char* field) { return bill.dtsMain.value(0, QLatin1String(field)); }
    QStringList messages() const { return dir.prompter.texts(); }

    // "Now" as the pricing sees it: the server's clock online, the till's offline.
    QDateTime now() { return ServerNow(dm, clock); }

    bool online = false;
    std::optional<PgTestDb> pg;
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime(QDate(2024, 3, 5), QTime(18, 0))};
    SaleBill bill;
};

// The same, run once offline and once online.
class SaleBillTestP : public SaleBillTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { start(GetParam()); }
    std::string mode() const { return GetParam() ? " (online)" : " (offline)"; }
};

inline std::string ModeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Online" : "Offline";
}

} // namespace zarel::test
