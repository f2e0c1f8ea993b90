// The rows a download writes through SQLite's own API are the rows an insert
// bound through Qt stores: every table of the demo head office, with texts
// holding quotes, backslashes, line breaks and Chinese, nulls, odd numbers
// and dates, compared value by value and by storage class.
#include "data/BulkCopy.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"

#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace zarel::test {
namespace {

const char* const kTables[] = {
    "JBStore",  "JBEmployee", "JBGoodsType", "JBClothBarCode", "JBCGroup",  "JBCGroupDetail", "JBColor",
    "JBSGroup", "JBSGroupDetail", "JBSize",  "JBGoods",        "QTVoucher", "QTShop",         "QTShopTem",
    "QTCards",  "QTCashier",  "QTCashierRight", "QTCardDiscount", "QTSysSet",
};

class DownloadRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(pg);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        pg.exec(QString::fromUtf8(
            "SET search_path TO \"DemoZarel\";"
            "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, Model, SRefPrice, MemberPrice, CostPrice, "
            "SalesQty, FinishSaleQty, SalesPrice, SalesType, SBeginDate, SEndDate, CGroupNo) VALUES "
            "('00000901', E'O''Brien \"x\" \\\\ back', E'棉质 T 恤\\t制表\\n换行', '', 0.1, 1e-7, "
            "-12345.678901234567, 'Infinity', 'NaN', 1e300, -2147483648, '0099-01-01 00:00:00', 'infinity', NULL),"
            "('00000902', '  padded  ', NULL, NULL, NULL, 0, -0.0, 2.5, NULL, 59, 2147483647, "
            "'2026-02-28 23:59:59', '2026-12-31 00:00:00', '');"));
    }

    // Every row of the local `table`: each value quoted as SQLite stores it,
    // with its storage class, sorted.
    QStringList stored(const QString& table)
    {
        const QSqlRecord columns = dm.conClient().db().record(table);
        QStringList parts;
        for (int i = 0; i < columns.count(); ++i)
            parts << QStringLiteral("quote(%1)||':'||typeof(%1)").arg(columns.fieldName(i));
        QSqlQuery q = dm.conClient().execDirect(QStringLiteral("Select %1 From %2").arg(parts.join("||'|'||"), table));
        QStringList rows;
        while (q.next()) rows << q.value(0).toString();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    void clear(const QString& table) { dm.conClient().execDirect(QStringLiteral("Delete From ") + table); }

    PgTestDb pg{QStringLiteral("dlrows")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(DownloadRowsTest, NativeWritesStoreWhatQtBindingStored)
{
    enum class Read { Libpq, Qt };
    for (const Read read : {Read::Libpq, Read::Qt}) {
        for (const char* name : kTables) {
            const QString table = QLatin1String(name);
            SCOPED_TRACE(s(table) + (read == Read::Libpq ? " read from libpq" : " read through Qt"));
            const QString select = QStringLiteral("Select * From ") + table;

            // As rows were stored before: an insert bound through Qt per row.
            Transaction t(dm.conClient());
            clear(table);
            {
                QSqlQuery rows = dm.conServer().execDirect(select);
                InsertRows(dm, false, BuildCopyInsert(dm, table, rows.record(), false), rows);
            }
            const QStringList expected = stored(table);
            ASSERT_FALSE(expected.isEmpty());

            clear(table);
            CopiedRows copied;
            if (read == Read::Libpq) {
                copied = CopyServerRows(dm.conServer(), select, dm.conClient(), table);
            } else {
                QSqlQuery rows = dm.conServer().execDirect(select);
                copied = CopyQueryRows(rows, dm.conClient(), table);
            }
            EXPECT_EQ(copied.rows, expected.size());
            const QStringList got = stored(table);
            for (const QString& row : got)
                EXPECT_TRUE(expected.contains(row)) << "stored now: " << s(QString(row).replace('\n', "\\n"));
            for (const QString& row : expected)
                EXPECT_TRUE(got.contains(row)) << "stored before: " << s(QString(row).replace('\n', "\\n"));
            t.commit();
        }
    }
    // The odd values themselves arrived as the local file keeps them.
    QSqlQuery q = dm.conClient().execDirect(
        "Select GoodsCode, GoodsName, SBeginDate, typeof(SEndDate), SEndDate, typeof(FinishSaleQty) "
        "From JBGoods Where GoodsNo='00000901'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(s(q.value(0).toString()), "O'Brien \"x\" \\ back");
    EXPECT_EQ(s(q.value(1).toString()), s(QString::fromUtf8("棉质 T 恤\t制表\n换行")));
    EXPECT_EQ(s(q.value(2).toString()), "0099-01-01 00:00:00");
    EXPECT_EQ(s(q.value(3).toString()), "null"); // 'infinity' is no date the till can read
    EXPECT_TRUE(q.value(4).isNull());
    EXPECT_EQ(s(q.value(5).toString()), "null");
}

} // namespace
} // namespace zarel::test
