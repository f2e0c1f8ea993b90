// The master data download from a fresh copy of the demo head office into a
// real local file, in both modes.
#include "sync/Download.h"

#include "app/Startup.h"
#include "data/Connection.h"
#include "data/GoodsSearchIndex.h"
#include "data/TDMFM.h"

#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QDateTime>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zarel::test {
namespace {


// Every table the download stores, and the counted ones with a position.
const char* const kTables[] = {
    "JBStore",  "JBEmployee", "JBGoodsType", "JBClothBarCode", "JBCGroup",  "JBCGroupDetail", "JBColor",
    "JBSGroup", "JBSGroupDetail", "JBSize",  "JBGoods",        "QTVoucher", "QTShop",         "QTShopTem",
    "QTCards",  "QTCashier",  "QTCashierRight", "QTCardDiscount", "QTSysSet",
};
const QHash<QString, QString> kLinks = {
    {"JBClothBarCode", "GoodsNo"}, {"JBCGroup", "CGroupNo"}, {"JBCGroupDetail", "CGroupNo"},
    {"JBSGroup", "SGroupNo"},      {"JBSGroupDetail", "SGroupNo"},
};
const char* const kCounted[] = {"JBStore", "JBEmployee", "JBGoods", "QTVoucher",
                                "QTShop",  "QTShopTem",  "QTCards", "QTCashier"};

const QStringList kProgressTexts = {
    "Download and upgrade the basic data from the server , Please wait..........",
    "Download and upgrade the warehouse data from the server , Please wait..........",
    "Download and upgrade the shopping guide data from the server , Please wait..........",
    "Download and upgrade the goods data from the server , Please wait..........",
    "Download and upgrade the shop data from the server , Please wait..........",
};

// A value as text that reads the same from either database: date-times in
// the local file's form, numbers through double.
QString normalised(const QVariant& v)
{
    if (v.isNull()) return QStringLiteral("<null>");
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(pg);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        dm.progress.show = [this](const QString& text) { shown << text; };
        dm.progress.hide = [this] { ++hidden; };
    }

    // Runs SQL on the account book of the till.
    void onServer(const QString& sql) const
    {
        pg.exec(QStringLiteral("SET search_path TO \"DemoZarel\";") + sql);
    }

    // The rows of `table` in one database over the columns both have, sorted.
    QStringList rows(Connection& c, const QString& table, const QStringList& columns, const QString& where = {}) const
    {
        QSqlQuery q = c.execDirect(QStringLiteral("Select %1 From %2%3")
                                       .arg(columns.join(','), table, where.isEmpty() ? QString() : " Where " + where));
        QStringList out;
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < columns.size(); ++i) values << normalised(q.value(i));
            out << values.join('|');
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    QStringList sharedColumns(const QString& table)
    {
        const QSqlRecord local = dm.conClient().execDirect("select * from " + table + " limit 1").record();
        const QSqlRecord server = dm.conServer().execDirect("select * from " + table + " limit 1").record();
        QStringList columns;
        for (int i = 0; i < local.count(); ++i)
            if (server.indexOf(local.fieldName(i)) >= 0) columns << local.fieldName(i);
        return columns;
    }

    // The local copy of `table` (restricted by `where`) holds the server's rows.
    void expectSameRows(const QString& table, const QString& where = {})
    {
        const QStringList columns = sharedColumns(table);
        ASSERT_FALSE(columns.isEmpty()) << s(table);
        const QStringList server = rows(dm.conServer(), table, columns, where);
        const QStringList local = rows(dm.conClient(), table, columns, where);
        EXPECT_EQ(local.size(), server.size()) << s(table);
        EXPECT_TRUE(local == server) << s(table) << ": first local row " << s(local.value(0)) << ", first server row "
                                     << s(server.value(0));
    }

    // Incremental downloads bring the rows of the goods-linked tables that
    // belong to some goods item; `linkedToGoods` compares only those.
    void expectAllTablesSame(bool linkedToGoods)
    {
        for (const char* t : kTables) {
            const QString table = QLatin1String(t);
            const QString link = kLinks.value(table);
            expectSameRows(table, linkedToGoods && !link.isEmpty()
                                      ? QStringLiteral("%1 In (Select %1 From JBGoods)").arg(link)
                                      : QString());
        }
    }

    qint64 position(const char* table)
    {
        QSqlQuery q = dm.conClient().exec("Select DownLogNo From DownLog Where DownTable=:T", {{"T", table}});
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    qint64 serverMax(const char* table)
    {
        QSqlQuery q = dm.conServer().execDirect(QStringLiteral("Select Max(DownlogNo) From ") + table);
        return q.next() ? q.value(0).toLongLong() : -1;
    }
    qint64 count(Connection& c, const QString& table, const QString& where)
    {
        QSqlQuery q = c.execDirect("Select Count(*) From " + table + " Where " + where);
        return q.next() ? q.value(0).toLongLong() : -1;
    }

    void expectPositionsAtServerMax()
    {
        for (const char* t : kCounted) EXPECT_EQ(position(t), serverMax(t)) << t;
    }

    // A first download, checked; the boxes and progress it left are cleared.
    void downloadAll()
    {
        ASSERT_TRUE(DownloadData(dm, DownloadIncremental)) << s(dir.prompter.texts().join('|'));
        ASSERT_TRUE(dir.prompter.entries.isEmpty());
        dir.prompter.clear();
        shown.clear();
        hidden = 0;
    }

    PgTestDb pg{QStringLiteral("download")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    QStringList shown;
    int hidden = 0;
};

// After the local data was cleared every position is 0: either mode brings
// every row of every table, values with their types, and moves each counted
// table's position to the server's largest counter.
TEST_F(DownloadTest, FirstDownloadCopiesEveryTable)
{
    for (int mode : {DownloadIncremental, DownloadEntire}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(ClearLocalData(dm));
        shown.clear();
        hidden = 0;
        EXPECT_TRUE(DownloadData(dm, mode));
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
        expectAllTablesSame(mode == DownloadIncremental);
        expectPositionsAtServerMax();
        EXPECT_EQ(shown, kProgressTexts);
        EXPECT_EQ(hidden, 1);
        EXPECT_EQ(count(dm.conClient(), "GoodsTemp", "1=1"), mode == DownloadIncremental ? 300 : 0);
        // Date-times are stored in the local file's text form.
        QSqlQuery q = dm.conClient().execDirect(
            "Select SBeginDate, typeof(SBeginDate) From JBGoods Where GoodsNo='00000006'");
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(1).toString(), "text");
        EXPECT_TRUE(QDateTime::fromString(q.value(0).toString(), "yyyy-MM-dd HH:mm:ss").isValid())
            << s(q.value(0).toString());
    }
}

// A goods item changed on the server brings its bar codes and colour and
// size groups anew; a bar code deleted on the server without a change of its
// goods stays, as does a deleted row of a counted table, until an entire
// download.
TEST_F(DownloadTest, IncrementalFollowsChangedGoodsOnly)
{
    downloadAll();
    const qint64 before = count(dm.conClient(), "JBClothBarCode", "GoodsNo='00000001'");
    ASSERT_GT(before, 2);
    onServer("UPDATE JBGoods SET GoodsName='Classic Crew Tee' WHERE GoodsNo='00000001';"
             "DELETE FROM JBClothBarCode WHERE BarCode='20000010204';"
             "UPDATE JBClothBarCode SET SizeNo='006' WHERE BarCode='20000010203';"
             "DELETE FROM JBCGroupDetail WHERE CGroupNo='01' AND ColorNo='005';"
             "DELETE FROM JBSGroupDetail WHERE SGroupNo='01' AND SizeNo='003';"
             "DELETE FROM JBClothBarCode WHERE BarCode='20000020110';"
             "DELETE FROM QTVoucher WHERE VoucherCode='VC000001';"
             "DELETE FROM QTShopTem;"
             // The scarf leaves the earth tones, which the rain jacket keeps;
             // a new goods item takes the brights.
             "UPDATE JBGoods SET CGroupNo='04' WHERE GoodsNo='00000003';"
             "INSERT INTO JBGoods (GoodsNo, GoodsCode, GoodsName, CSOptions, CGroupNo, SGroupNo) "
             "VALUES ('00000999', 'ZR000999', 'Rugby Shirt', 3, '02', '02');");

    EXPECT_TRUE(DownloadData(dm, DownloadIncremental));
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    expectSameRows("JBGoods");
    EXPECT_EQ(count(dm.conClient(), "JBGoods", "GoodsNo='00000001'"), 1);
    expectSameRows("JBClothBarCode", "GoodsNo='00000001'");
    EXPECT_EQ(count(dm.conClient(), "JBClothBarCode", "GoodsNo='00000001'"), before - 1);
    EXPECT_EQ(count(dm.conClient(), "JBClothBarCode", "BarCode='20000010204'"), 0);
    EXPECT_EQ(count(dm.conClient(), "JBClothBarCode", "BarCode='20000010203' And SizeNo='006'"), 1);
    for (const char* groups : {"JBCGroup", "JBCGroupDetail", "JBSGroup", "JBSGroupDetail"})
        expectSameRows(groups, kLinks.value(groups) + " In (Select " + kLinks.value(groups) + " From JBGoods)");
    EXPECT_EQ(count(dm.conClient(), "JBCGroupDetail", "CGroupNo='03'"), 4);
    EXPECT_EQ(count(dm.conClient(), "JBCGroupDetail", "CGroupNo='02'"), 4);
    // No change of goods 2: its deleted bar code stays.
    EXPECT_EQ(count(dm.conClient(), "JBClothBarCode", "BarCode='20000020110'"), 1);
    EXPECT_EQ(count(dm.conClient(), "QTVoucher", "VoucherCode='VC000001'"), 1);
    // Nothing left at or above its position: the position falls back to 0.
    EXPECT_EQ(count(dm.conClient(), "QTShopTem", "1=1"), 4);
    EXPECT_EQ(position("QTShopTem"), 0);
    expectPositionsAtServerMax();

    EXPECT_TRUE(DownloadData(dm, DownloadEntire));
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(count(dm.conClient(), "JBClothBarCode", "BarCode='20000020110'"), 0);
    EXPECT_EQ(count(dm.conClient(), "QTVoucher", "VoucherCode='VC000001'"), 0);
    EXPECT_EQ(count(dm.conClient(), "QTShopTem", "1=1"), 0);
    expectAllTablesSame(false);
    expectPositionsAtServerMax();
}

// Without server changes the incremental download re-fetches the rows at the
// positions and changes nothing. A table without a DownLog row is fetched
// whole and gets no row.
TEST_F(DownloadTest, IncrementalWithoutChangesKeepsEverything)
{
    downloadAll();
    dm.conClient().execDirect("Delete From DownLog Where DownTable='JBStore'");
    EXPECT_TRUE(DownloadData(dm, DownloadIncremental));
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(count(dm.conClient(), "GoodsTemp", "1=1"), 1);
    expectAllTablesSame(true);
    EXPECT_EQ(position("JBStore"), -1);
    for (const char* t : kCounted) {
        if (QLatin1String(t) != QLatin1String("JBStore")) {
            EXPECT_EQ(position(t), serverMax(t)) << t;
        }
    }
    EXPECT_EQ(shown, kProgressTexts);
}

// A table that cannot be stored shows its message, keeps its position and the
// download goes on; the deletions of a counted table stay done. The next
// download after the fault is gone stores what was missed.
TEST_F(DownloadTest, FailedTableKeepsItsPositionAndOthersGoOn)
{
    downloadAll();
    const qint64 shopTemPos = position("QTShopTem");
    const qint64 goodsPos = position("JBGoods");
    const qint64 colours = count(dm.conClient(), "JBColor", "1=1");
    dm.conClient().execDirect("Create Trigger refuse_shoptem Before Insert On QTShopTem "
                            "Begin Select Raise(Abort, 'shop templates refused'); End");
    dm.conClient().execDirect("Create Trigger refuse_color Before Insert On JBColor "
                            "Begin Select Raise(Abort, 'colours refused'); End");
    dm.conClient().execDirect("Create Trigger refuse_barcode Before Insert On JBClothBarCode "
                            "Begin Select Raise(Abort, 'bar codes refused'); End");
    onServer("UPDATE QTShopTem SET TemName=TemName;"
             "UPDATE JBGoods SET GoodsName='Classic Crew Tee' WHERE GoodsNo='00000001';"
             "UPDATE QTCards SET HolderNAme='Nora Lind-Berg' WHERE CardsCode='8800000001';");

    EXPECT_FALSE(DownloadData(dm, DownloadIncremental));
    ASSERT_EQ(dir.prompter.entries.size(), 3) << s(dir.prompter.texts().join('|'));
    const QStringList texts = dir.prompter.texts();
    EXPECT_EQ(s(texts.at(0)), s(QStringLiteral("下载表JBClothBarCode出错！！原因：bar codes refused")));
    EXPECT_EQ(s(texts.at(1)), "Downloading table JBColor has failed! Reason: colours refused");
    EXPECT_EQ(s(texts.at(2)), "Downloading table QTShopTem has failed! Reason: shop templates refused");
    for (const auto& e : dir.prompter.entries) {
        EXPECT_EQ(s(e.caption), "");
        EXPECT_EQ(e.icon, PromptIcon::Error);
    }
    dir.prompter.clear();
    // The whole table was rolled back; the counted table's rows were deleted
    // and its position stayed; the goods' bar codes were deleted and the goods
    // position stayed so that they come again.
    EXPECT_EQ(count(dm.conClient(), "JBColor", "1=1"), colours);
    EXPECT_EQ(count(dm.conClient(), "QTShopTem", "1=1"), 0);
    EXPECT_EQ(position("QTShopTem"), shopTemPos);
    EXPECT_EQ(count(dm.conClient(), "JBClothBarCode", "GoodsNo='00000001'"), 0);
    EXPECT_EQ(position("JBGoods"), goodsPos);
    expectSameRows("JBGoods");
    // The tables after the failed ones went on.
    EXPECT_EQ(count(dm.conClient(), "QTCards", "HolderNAme='Nora Lind-Berg'"), 1);
    EXPECT_EQ(position("QTCards"), serverMax("QTCards"));

    for (const char* trigger : {"refuse_shoptem", "refuse_color", "refuse_barcode"})
        dm.conClient().execDirect(QStringLiteral("Drop Trigger ") + trigger);
    EXPECT_TRUE(DownloadData(dm, DownloadIncremental));
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    expectAllTablesSame(true);
    expectPositionsAtServerMax();
}

// An entire download builds the indexes of each table after loading it; a
// table that fails gets its old rows and its indexes back.
TEST_F(DownloadTest, EntireDownloadLeavesEveryIndexInPlace)
{
    downloadAll();
    auto indexes = [this] {
        QStringList out;
        QSqlQuery q = dm.conClient().execDirect("Select name||': '||sql From sqlite_master Where type='index' "
                                                "And sql Is Not Null Order By name");
        while (q.next()) out << q.value(0).toString();
        return out;
    };
    const QStringList before = indexes();
    ASSERT_TRUE(before.contains("IX_JBColor_ColorNo: CREATE INDEX IX_JBColor_ColorNo ON JBColor (ColorNo)"));
    const qint64 colours = count(dm.conClient(), "JBColor", "1=1");
    dm.conClient().execDirect("Create Trigger refuse_color Before Insert On JBColor "
                              "Begin Select Raise(Abort, 'colours refused'); End");

    EXPECT_FALSE(DownloadData(dm, DownloadEntire));
    EXPECT_EQ(dir.prompter.texts(), QStringList{"Downloading table JBColor has failed! Reason: colours refused"});
    EXPECT_EQ(indexes(), before);
    EXPECT_EQ(count(dm.conClient(), "JBColor", "1=1"), colours);

    dir.prompter.clear();
    dm.conClient().execDirect("Drop Trigger refuse_color");
    EXPECT_TRUE(DownloadData(dm, DownloadEntire));
    EXPECT_EQ(indexes(), before);
    expectAllTablesSame(false);

    // The goods search index is filled once after the goods' load, and a
    // failed load of the goods leaves it as it was, in step.
    auto searchInStep = [this] {
        const qint64 goods = count(dm.conClient(), "JBGoods", "1=1");
        return GoodsSearchReady(dm.conClient()) && goods > 0 && count(dm.conClient(), "GoodsSearch", "1=1") == goods
            && count(dm.conClient(), "JBGoods g", "Exists (Select 1 From GoodsSearch s Where s.rowid=g.rowid "
                                                  "And s.GoodsName Is g.GoodsName And s.BarCode Is g.BarCode "
                                                  "And s.GoodsCode Is g.GoodsCode)") == goods;
    };
    EXPECT_TRUE(searchInStep());
    dm.conClient().execDirect("Create Trigger refuse_goods Before Insert On JBGoods "
                              "Begin Select Raise(Abort, 'goods refused'); End");
    EXPECT_FALSE(DownloadData(dm, DownloadEntire));
    EXPECT_TRUE(searchInStep());
    dm.conClient().execDirect("Drop Trigger refuse_goods");
}

// A fault on the server side (a table that cannot be read) is reported for
// that table like a storing fault.
TEST_F(DownloadTest, UnreadableServerTableIsReported)
{
    onServer("ALTER TABLE QTSysSet RENAME TO QTSysSetOld;");
    EXPECT_FALSE(DownloadData(dm, DownloadEntire));
    ASSERT_EQ(dir.prompter.entries.size(), 1) << s(dir.prompter.texts().join('|'));
    EXPECT_TRUE(dir.prompter.texts().first().startsWith("Downloading table QTSysSet has failed! Reason: "))
        << s(dir.prompter.texts().first());
    EXPECT_EQ(hidden, 1);
    expectSameRows("QTCardDiscount");
}

} // namespace
} // namespace zarel::test
