// The goods lookup's searches and its colour/size step: the local search
// chain on the delivered local file, the head office's search on the demo
// head office, the colour/size lists of both modes, and the step that asks
// for colour and size and writes them into the chosen row.
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/GoodsSearchIndex.h"
#include "data/TDMFM.h"
#include "sales/GoodsLookup.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QDateTime>
#include <QSqlField>

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

namespace {


struct Found {
    QString returnType; // of the first row; empty when none
    QString goods;      // GoodsNo of every row, joined by ","
};

Found summary(const FoundGoods& found)
{
    const QList<QSqlRecord> rows = found.toList();
    Found f;
    QStringList goods;
    for (const QSqlRecord& r : rows) {
        if (f.returnType.isEmpty()) f.returnType = r.value(QStringLiteral("ReturnType")).toString();
        goods << r.value(QStringLiteral("GoodsNo")).toString();
    }
    f.goods = goods.join(QLatin1Char(','));
    return f;
}

// The delivered local file with goods rows each test puts in.
class LocalGoodsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath())); }

    void goods(const QString& no, const QString& code, const QString& barCode, const QString& name,
               const QVariant& stopFlag = 0)
    {
        dm.conClient().exec(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, StopFlag, "
                                         "CSOptions, Clolor, SRefPrice, MemberPrice, CGroupNo, SGroupNo) "
                                         "values (:No, :Code, :Bar, :Name, :Stop, 3, :Clolor, 100, 90, '01', '01')"),
                          {{QStringLiteral("No"), no},
                           {QStringLiteral("Code"), code},
                           {QStringLiteral("Bar"), barCode},
                           {QStringLiteral("Name"), name},
                           {QStringLiteral("Stop"), stopFlag},
                           {QStringLiteral("Clolor"), QStringLiteral("C-") + no}});
    }
    void clothBarCode(const QString& barCode, const QString& goodsNo)
    {
        dm.conClient().exec(QStringLiteral("insert into JBClothBarCode (BarCode, GoodsNo, ColorNo, SizeNo) "
                                         "values (:Bar, :No, '002', '004')"),
                          {{QStringLiteral("Bar"), barCode}, {QStringLiteral("No"), goodsNo}});
    }
    Found find(const QString& text) { return summary(QueryLocalGoods(dm, text)); }

    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(LocalGoodsTest, FirstStepWithRowsWins)
{
    dm.conClient().execDirect(QStringLiteral("insert into JBColor values ('002', 'BK', 'Black')"));
    dm.conClient().execDirect(QStringLiteral("insert into JBSize values ('004', 'M', 'M')"));
    goods(QStringLiteral("A1"), QStringLiteral("ALPHA"), QStringLiteral("111"), QStringLiteral("BETA"));
    goods(QStringLiteral("B1"), QStringLiteral("BETA"), QStringLiteral("222"), QStringLiteral("Gamma Coat"));
    goods(QStringLiteral("C1"), QStringLiteral("111"), QStringLiteral("333"), QStringLiteral("Gamma Coat Long"));
    clothBarCode(QStringLiteral("222"), QStringLiteral("A1"));

    static const struct {
        const char* text;
        const char* returnType;
        const char* goods;
    } cases[] = {
        {"222", "MBarCode", "A1"},       // colour/size bar code beats B1's goods bar code
        {"111", "BarCode", "A1"},        // goods bar code beats C1's code
        {"BETA", "Code", "B1"},          // the code of B1 beats the name of A1, which is not offered
        {"Gamma Coat", "Name", "B1"},    // whole name beats the partial match of C1
        {"gAMMA cOAT", "Dazz", "C1,B1"}, // partial match ignores case, ordered by code
        {"lph", "Dazz", "A1"},           // inside the code
        {"33", "Dazz", "C1"},            // inside the bar code
        {"nowhere", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const Found f = find(QString::fromUtf8(c.text));
        EXPECT_EQ(s(f.returnType), c.returnType) << c.text;
        EXPECT_EQ(s(f.goods), c.goods) << c.text;
    }

    // Colour and size: real on a colour/size bar code row, the goods' Clolor elsewhere.
    const QList<QSqlRecord> m = QueryLocalGoods(dm, QStringLiteral("222")).toList();
    ASSERT_EQ(m.size(), 1);
    EXPECT_EQ(s(m[0].value("ColorNo").toString()), "002");
    EXPECT_EQ(s(m[0].value("ColorName").toString()), "Black");
    EXPECT_EQ(s(m[0].value("SizeNo").toString()), "004");
    EXPECT_EQ(s(m[0].value("SizeName").toString()), "M");
    EXPECT_EQ(s(m[0].value("BarCode").toString()), "222");
    EXPECT_EQ(s(m[0].value("GoodsCode").toString()), "ALPHA");
    EXPECT_EQ(m[0].value("UnitRate").toDouble(), 1.0);

    const QList<QSqlRecord> b = QueryLocalGoods(dm, QStringLiteral("BETA")).toList();
    ASSERT_EQ(b.size(), 1);
    for (const char* col : {"ColorNo", "ColorName", "SizeNo", "SizeName"})
        EXPECT_EQ(s(b[0].value(QLatin1String(col)).toString()), "C-B1") << col;
    EXPECT_EQ(b[0].value("UnitRate").toDouble(), 1.0);
    EXPECT_EQ(b[0].value("SRefPrice").toDouble(), 100.0);
    EXPECT_EQ(b[0].value("MemberPrice").toDouble(), 90.0);
    EXPECT_EQ(b[0].value("CSOptions").toInt(), 3);
}

// An exact step that finds several rows gives them in the order SQLite's
// "order by GoodsNo" gives them (its bytes, NULL first; rows of one goods in
// the order of the key's index), whatever order they were put in.
TEST_F(LocalGoodsTest, AnExactStepWithSeveralRowsGivesThemAsOrderedByGoodsNo)
{
    // Goods whose code is the others' bar code, first in the file and first
    // by GoodsNo: the bar code's rows are found without it.
    goods(QStringLiteral("0X"), QStringLiteral("777"), QStringLiteral("0XBAR"), QStringLiteral("Other Name"));
    // Put in out of order; "b10" sorts after "B2" and "Z" by its bytes.
    for (const char* no : {"Z", "b10", "B2", "A1"})
        goods(QString::fromLatin1(no), QStringLiteral("SAME"), QStringLiteral("777"), QStringLiteral("Same Name"));
    // One colour/size bar code on three goods, twice on one of them.
    const struct {
        const char* goodsNo;
        const char* colorNo;
    } cloth[] = {{"Z", "001"}, {"B2", "003"}, {"A1", "002"}, {"B2", "001"}, {"B2", "002"}};
    for (const auto& c : cloth)
        dm.conClient().exec(QStringLiteral("insert into JBClothBarCode (BarCode, GoodsNo, ColorNo, SizeNo) "
                                           "values ('888', :No, :Color, '004')"),
                            {{QStringLiteral("No"), QString::fromLatin1(c.goodsNo)},
                             {QStringLiteral("Color"), QString::fromLatin1(c.colorNo)}});

    // What SQLite's own ordering gives, as "goods/colour" of each row.
    const auto ordered = [&](const QString& sql) {
        QStringList out;
        QSqlQuery q = dm.conClient().execDirect(sql);
        while (q.next()) out << q.value(0).toString() + QLatin1Char('/') + q.value(1).toString();
        return out.join(QLatin1Char(','));
    };
    const auto found = [&](const QString& text) {
        QStringList out;
        for (const QSqlRecord& r : QueryLocalGoods(dm, text).toList())
            out << r.value("GoodsNo").toString() + QLatin1Char('/') + r.value("ColorNo").toString();
        return out.join(QLatin1Char(','));
    };
    static const struct {
        const char* text;
        const char* sql;
    } cases[] = {
        {"888", "select b.GoodsNo, b.ColorNo from JBClothBarCode b join JBGoods g on g.GoodsNo=b.GoodsNo "
                "where b.BarCode='888' order by b.BarCode, b.GoodsNo"},
        {"777", "select GoodsNo, Clolor from JBGoods where BarCode='777' order by GoodsNo"},
        {"SAME", "select GoodsNo, Clolor from JBGoods where GoodsCode='SAME' order by GoodsNo"},
        {"Same Name", "select GoodsNo, Clolor from JBGoods where GoodsName='Same Name' order by GoodsNo"},
    };
    for (const auto& c : cases) {
        const QString want = ordered(QString::fromLatin1(c.sql));
        ASSERT_EQ(want.count(QLatin1Char(',')), QString::fromLatin1(c.text) == QLatin1String("888") ? 4 : 3) << c.text;
        EXPECT_EQ(s(found(QString::fromLatin1(c.text))), s(want)) << c.text;
    }
    EXPECT_EQ(s(found(QStringLiteral("777"))), "A1/C-A1,B2/C-B2,Z/C-Z,b10/C-b10");
    EXPECT_EQ(s(find(QStringLiteral("777")).returnType), "BarCode");
    EXPECT_EQ(s(found(QStringLiteral("0XBAR"))), "0X/C-0X");
}

TEST_F(LocalGoodsTest, BarCodeIsCutByFirstLenAndLastLen)
{
    goods(QStringLiteral("G1"), QStringLiteral("G1"), QStringLiteral("900"), QStringLiteral("Cut shirt"));
    goods(QStringLiteral("G2"), QStringLiteral("G2"), QStringLiteral("XY999999Z"), QStringLiteral("Whole shirt"));
    goods(QStringLiteral("G3"), QStringLiteral("G3"), QStringLiteral("800"), QStringLiteral("Empty code shirt"));
    clothBarCode(QStringLiteral("123456"), QStringLiteral("G1"));
    // A colour/size bar code without characters: a text with nothing left
    // after the cut must not find it.
    clothBarCode(QString(QLatin1String("")), QStringLiteral("G3"));

    static const struct {
        int firstLen, lastLen;
        const char* text;
        const char* returnType;
        const char* goods;
    } cases[] = {
        {2, 1, "XY123456Z", "MBarCode", "G1"}, // step 1 looks for 123456
        {2, 1, "XY999999Z", "BarCode", "G2"},  // no bar code 999999: step 2 takes the whole text
        {2, 1, "123456", "", ""},              // cut to 345
        {3, 0, "ABC123456", "MBarCode", "G1"},
        {0, 3, "123456ABC", "MBarCode", "G1"},
        {2, 1, "XYZ", "", ""},                 // nothing left after the cut
        {2, 1, "AB", "", ""},                  // shorter than the cut
        {2, 1, "A", "", ""},
        {0, 0, "123456", "MBarCode", "G1"},    // nothing cut: the whole text
        {0, 0, "XY123456Z", "", ""},
        {-1, -1, "123456", "MBarCode", "G1"},  // a negative length cuts nothing
    };
    for (const auto& c : cases) {
        const std::string ctx = std::to_string(c.firstLen) + "/" + std::to_string(c.lastLen) + " " + c.text;
        dm.session.FirstLen = c.firstLen;
        dm.session.LastLen = c.lastLen;
        Found f;
        ASSERT_NO_THROW(f = find(QString::fromUtf8(c.text))) << ctx;
        EXPECT_EQ(s(f.returnType), c.returnType) << ctx;
        EXPECT_EQ(s(f.goods), c.goods) << ctx;
    }
}

TEST_F(LocalGoodsTest, WithdrawnGoodsAreSkippedInEveryStep)
{
    goods(QStringLiteral("W1"), QStringLiteral("WCODE"), QStringLiteral("WBAR"), QStringLiteral("Withdrawn coat"), 1);
    clothBarCode(QStringLiteral("WCLOTH"), QStringLiteral("W1"));
    // A live goods item named like the withdrawn one's code: the chain goes on past the skipped rows.
    goods(QStringLiteral("L1"), QStringLiteral("LCODE"), QStringLiteral("LBAR"), QStringLiteral("WCODE"));
    goods(QStringLiteral("N1"), QStringLiteral("NCODE"), QStringLiteral("NBAR"), QStringLiteral("No flag scarf"),
          QVariant());
    clothBarCode(QStringLiteral("NCLOTH"), QStringLiteral("N1"));
    goods(QStringLiteral("Z1"), QStringLiteral("ZCODE"), QStringLiteral("ZBAR"), QStringLiteral("Zero flag cap"), 0);

    static const struct {
        const char* text;
        const char* returnType;
        const char* goods;
    } cases[] = {
        {"WCLOTH", "", ""},
        {"WBAR", "", ""},
        {"WCODE", "Name", "L1"},
        {"Withdrawn coat", "", ""},
        {"drawn", "", ""},
        {"NCLOTH", "MBarCode", "N1"}, // StopFlag without value counts as 0
        {"NBAR", "BarCode", "N1"},
        {"NCODE", "Code", "N1"},
        {"No flag scarf", "Name", "N1"},
        {"flag", "Dazz", "N1,Z1"},
    };
    for (const auto& c : cases) {
        const Found f = find(QString::fromUtf8(c.text));
        EXPECT_EQ(s(f.returnType), c.returnType) << c.text;
        EXPECT_EQ(s(f.goods), c.goods) << c.text;
    }
}

TEST_F(LocalGoodsTest, TextIsSearchedUnchanged)
{
    goods(QStringLiteral("Q1"), QStringLiteral("Q1"), QStringLiteral("Q1BAR"), QStringLiteral("O'Brien 100% wool_scarf"));
    goods(QStringLiteral("Q2"), QStringLiteral("Q2"), QStringLiteral("Q2BAR"), QStringLiteral("Linen shirt"));
    goods(QStringLiteral("Q3"), QStringLiteral("Q3"), QStringLiteral("Q3BAR"), QStringLiteral("100 wool scarf"));

    static const struct {
        const char* text;
        const char* returnType;
        const char* goods;
    } cases[] = {
        {"O'Brien 100% wool_scarf", "Name", "Q1"},
        {"'", "Dazz", "Q1"},
        {"%", "Dazz", "Q1"},          // not a wildcard: only the name holding a %
        {"_", "Dazz", "Q1"},          // not a one-character wildcard either
        {"wool_scarf", "Dazz", "Q1"}, // Q3's "wool scarf" is not matched
        {"n_s", "", ""},              // would match "Linen shirt" as a pattern
        {"100%", "Dazz", "Q1"},
        {"'; delete from JBGoods; --", "", ""},
    };
    for (const auto& c : cases) {
        Found f;
        ASSERT_NO_THROW(f = find(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(s(f.returnType), c.returnType) << c.text;
        EXPECT_EQ(s(f.goods), c.goods) << c.text;
    }
    QSqlQuery n = dm.conClient().execDirect(QStringLiteral("select count(*) from JBGoods"));
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.value(0).toInt(), 3) << "the goods are all still there";
}

// The index follows every write to the goods, and a file whose index is
// missing or out of step gets it anew when it is opened.
TEST_F(LocalGoodsTest, SearchIndexStaysInStepWithTheGoods)
{
    Connection& c = dm.conClient();
    ASSERT_TRUE(GoodsSearchReady(c));
    goods(QStringLiteral("A1"), QStringLiteral("ACODE"), QStringLiteral("ABAR"), QStringLiteral("Alpine fleece"));
    goods(QStringLiteral("B1"), QStringLiteral("BCODE"), QStringLiteral("BBAR"), QStringLiteral("Boreal fleece"));
    goods(QStringLiteral("C1"), QStringLiteral("CCODE"), QStringLiteral("CBAR"), QStringLiteral("Coastal fleece"));
    EXPECT_EQ(s(find(QStringLiteral("fleece")).goods), "A1,B1,C1");

    c.execDirect(QStringLiteral("update JBGoods set GoodsName='Boreal parka' where GoodsNo='B1'"));
    c.execDirect(QStringLiteral("update JBGoods set FinishSaleQty=3 where GoodsNo='C1'"));
    c.execDirect(QStringLiteral("delete from JBGoods where GoodsNo='A1'"));
    EXPECT_EQ(s(find(QStringLiteral("fleece")).goods), "C1");
    EXPECT_EQ(s(find(QStringLiteral("real pa")).goods), "B1");

    static const struct {
        const char* how;
        const char* damage;
    } cases[] = {
        {"a row missing from the index", "delete from GoodsSearch where rowid=(select rowid from JBGoods "
                                         "where GoodsNo='C1')"},
        {"no index at all", "drop table GoodsSearch"},
        {"no triggers", "drop trigger GoodsSearch_Insert"},
        {"no marker", "drop table GoodsSearchStep"},
        {"a marker out of step", "update GoodsSearchStep set Goods=Goods+1"},
    };
    for (const auto& k : cases) {
        c.execDirect(QLatin1String(k.damage));
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath())) << k.how;
        EXPECT_TRUE(GoodsSearchReady(c)) << k.how;
        EXPECT_EQ(s(find(QStringLiteral("fleece")).goods), "C1") << k.how;
        EXPECT_EQ(s(find(QStringLiteral("boreal")).goods), "B1") << k.how;
    }

    // An older version's triggers, which keep no count of the goods: the
    // goods it wrote are in the index after the next opening, and its
    // triggers are replaced by ours.
    c.execDirect(QStringLiteral("drop trigger GoodsSearch_Insert"));
    c.execDirect(QStringLiteral("create trigger GoodsSearch_Insert after insert on JBGoods begin "
                                "insert into GoodsSearch(rowid, BarCode, GoodsCode, GoodsName) "
                                "values (new.rowid, new.BarCode, new.GoodsCode, new.GoodsName); end"));
    goods(QStringLiteral("E1"), QStringLiteral("ECODE"), QStringLiteral("EBAR"), QStringLiteral("Eider fleece"));
    ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    EXPECT_EQ(s(find(QStringLiteral("fleece")).goods), "C1,E1");
    goods(QStringLiteral("F1"), QStringLiteral("FCODE"), QStringLiteral("FBAR"), QStringLiteral("Fjord fleece"));
    c.execDirect(QStringLiteral("delete from JBGoods where GoodsNo='E1'"));
    {
        QSqlQuery marked = c.execDirect(QStringLiteral("select Goods from GoodsSearchStep"));
        ASSERT_TRUE(marked.next());
        EXPECT_EQ(marked.value(0).toInt(), 3) << "the marker follows the goods (B1, C1, F1)";
    }
    EXPECT_EQ(s(find(QStringLiteral("fleece")).goods), "C1,F1");
    c.execDirect(QStringLiteral("delete from JBGoods where GoodsNo='F1'"));

    // Suspended for a whole load: found by reading the goods meanwhile, and
    // through the index again once it is rebuilt.
    SuspendGoodsSearch(c);
    goods(QStringLiteral("D1"), QStringLiteral("DCODE"), QStringLiteral("DBAR"), QStringLiteral("Delta fleece"));
    EXPECT_FALSE(GoodsSearchReady(c));
    EXPECT_EQ(s(find(QStringLiteral("fleece")).goods), "C1,D1");
    RebuildGoodsSearch(c);
    EXPECT_TRUE(GoodsSearchReady(c));
    EXPECT_EQ(s(find(QStringLiteral("fleece")).goods), "C1,D1");
}

// A partial match with many rows (more than the index's candidates that are
// sorted whole) builds the first at once and the others as they are read;
// counting them builds none.
TEST_F(LocalGoodsTest, ManyRowsAreBuiltAsTheyAreRead)
{
    Connection& c = dm.conClient();
    c.execDirect(QStringLiteral(
        "with recursive n(i) as (select 1 union all select i+1 from n where i<1200) "
        "insert into JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, StopFlag, CSOptions, Clolor, SBeginDate) "
        "select printf('M%04d', i), printf('MC%04d', 1201-i), printf('MB%04d', i), 'Merino jumper ' || i, "
        "i % 50 = 0, 0, '', case when i % 2 then '2024-05-01 08:30:00' end from n"));

    FoundGoods rows = QueryLocalGoods(dm, QStringLiteral("merino"));
    EXPECT_EQ(rows.fetched(), 1);
    EXPECT_TRUE(rows.several());
    EXPECT_EQ(rows.fetched(), 2);
    EXPECT_EQ(rows.size(), 1176); // every 50th withdrawn
    EXPECT_EQ(rows.fetched(), 2);
    EXPECT_TRUE(rows.canFetchMore());
    EXPECT_EQ(s(rows.at(0).value("GoodsCode").toString()), "MC0002"); // by code: M1199 first
    rows.fetchMore(98);
    EXPECT_EQ(rows.fetched(), 100);
    EXPECT_TRUE(rows.has(1175));
    EXPECT_FALSE(rows.has(1176));
    EXPECT_EQ(s(rows.at(1175).value("GoodsCode").toString()), "MC1200");
    EXPECT_FALSE(rows.canFetchMore());

    // Built rows are those of the whole result read at once, dates included.
    SuspendGoodsSearch(c);
    const QList<QSqlRecord> scanned = QueryLocalGoods(dm, QStringLiteral("merino")).toList();
    ASSERT_EQ(scanned.size(), 1176);
    for (int i = 0; i < 1176; ++i) {
        ASSERT_EQ(rows.at(i).count(), scanned.at(i).count());
        for (int f = 0; f < scanned.at(i).count(); ++f) {
            EXPECT_EQ(rows.at(i).field(f).name(), scanned.at(i).field(f).name());
            EXPECT_EQ(rows.at(i).value(f), scanned.at(i).value(f)) << i << " " << s(scanned.at(i).fieldName(f));
        }
    }
    const QVariant begin = scanned.at(1).value("SBeginDate"); // M1198: no date
    const QVariant dated = scanned.at(0).value("SBeginDate"); // M1199
    EXPECT_EQ(begin.typeId(), QMetaType::QDateTime);
    EXPECT_TRUE(begin.isNull());
    EXPECT_EQ(s(dated.toDateTime().toString(Qt::ISODate)), "2024-05-01T08:30:00");
}

// ------------------------------------------------------------ head office

// The demo head office (one database for the suite) and a local file, with
// the till online.
class ServerGoodsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pg_ = new PgTestDb(QStringLiteral("goodslookup")); }
    static void TearDownTestSuite()
    {
        delete pg_;
        pg_ = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        dir.pointAt(*pg_);
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        ASSERT_TRUE(dir.session.IsOnline);
    }

    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    static PgTestDb* pg_;
};

PgTestDb* ServerGoodsTest::pg_ = nullptr;

TEST_F(ServerGoodsTest, FindsTheDemoGoods)
{
    static const struct {
        const char* text;
        const char* returnType;
        const char* goods;
        const char* color; // ColorName of the first row
        const char* size;
    } cases[] = {
        {"20000010204", "MBarCode", "00000001", "Black", "M"},
        {"20000031001", "MBarCode", "00000003", "Beige", "Non-Size"},
        {"690000000004", "BarCode", "00000004", "", ""},
        {"ZR000004", "Code", "00000004", "", ""},
        {"ZR000011", "", "", "", ""}, // withdrawn
        {"ZR000012", "Code", "00000012", "", ""}, // StopFlag without value
        {"O'Brien 100%", "", "", "", ""},
        {"_", "", "", "", ""},
    };
    for (const auto& c : cases) {
        QList<QSqlRecord> rows;
        ASSERT_NO_THROW(rows = QueryServerGoods(dm, QString::fromUtf8(c.text)).toList()) << c.text;
        const Found f = summary(FoundGoods(rows));
        EXPECT_EQ(s(f.returnType), c.returnType) << c.text;
        EXPECT_EQ(s(f.goods), c.goods) << c.text;
        if (rows.isEmpty()) continue;
        EXPECT_EQ(s(rows[0].value("ColorName").toString()), c.color) << c.text;
        EXPECT_EQ(s(rows[0].value("SizeName").toString()), c.size) << c.text;
        EXPECT_EQ(rows[0].value("UnitRate").toDouble(), 1.0) << c.text;
    }
    // A partial code: several rows, ordered by code.
    const QList<QSqlRecord> partial = QueryServerGoods(dm, QStringLiteral("zr00000")).toList();
    ASSERT_GE(partial.size(), 9);
    EXPECT_EQ(s(partial[0].value("ReturnType").toString()), "Dazz");
    EXPECT_EQ(s(partial[0].value("GoodsCode").toString()), "ZR000001");
    EXPECT_EQ(s(partial[1].value("GoodsCode").toString()), "ZR000002");
}

// The same goods item in both databases is found with the same columns,
// spelt the same, in the same order, with the same values.
TEST_F(ServerGoodsTest, LocalRowsMatchTheHeadOfficeRows)
{
    const QString columns = QStringLiteral(
        "GoodsNo, GoodsCode, BarCode, GoodsName, Model, BaseUnit, ProduceArea, ProduceName, SRefPrice, MinSPrice, "
        "MemberPrice, CostPrice, SUSRefPrice, SUMemberPrice, BUSRefPrice, BMemberPrice, SalesType, SalesPrice, "
        "SBeginDate, SEndDate, SalesQty, FinishSaleQty, DiscountFlag, StoreFlag, CSOptions, CGroupNo, SGroupNo, "
        "StopFlag, Clolor");
    const QString values = QStringLiteral(
        "'T0000001', 'TCODE01', 'TBAR01', 'Test Duffle Coat', 'M-1', 'pcs', '90', 'Maker', 300, 180, 270, 135, "
        "310, 280, 320, 290, 1, 249.5, '2024-05-01 08:30:00', '2025-05-01 22:00:00', 50, 7, 1, 1, 3, '01', '02', "
        "NULL, 'Ph'");
    pg_->exec(QStringLiteral("SET search_path TO \"DemoZarel\"; insert into JBGoods (%1) values (%2); "
                             "insert into JBClothBarCode values ('TCLOTH01', 'T0000001', '004', '005')")
                  .arg(columns, values));
    dm.conClient().execDirect(QStringLiteral("insert into JBGoods (%1) values (%2)").arg(columns, values));
    dm.conClient().execDirect(QStringLiteral("insert into JBClothBarCode values ('TCLOTH01', 'T0000001', '004', '005')"));
    dm.conClient().execDirect(QStringLiteral("insert into JBColor values ('004', '04', 'Navy')"));
    dm.conClient().execDirect(QStringLiteral("insert into JBSize values ('005', '05', 'L')"));

    for (const char* text : {"TCLOTH01", "TBAR01", "TCODE01", "Test Duffle Coat", "duffle"}) {
        const QList<QSqlRecord> server = QueryServerGoods(dm, QLatin1String(text)).toList();
        const QList<QSqlRecord> local = QueryLocalGoods(dm, QLatin1String(text)).toList();
        ASSERT_EQ(server.size(), 1) << text;
        ASSERT_EQ(local.size(), 1) << text;
        const QSqlRecord& sr = server[0];
        const QSqlRecord& lr = local[0];
        // The head office's rows carry the colour and size lists after the
        // columns both share.
        EXPECT_EQ(lr.count(), 33) << text;
        ASSERT_EQ(sr.count(), lr.count() + 2) << text;
        EXPECT_EQ(s(sr.fieldName(33)), "ColorChoices");
        EXPECT_EQ(s(sr.fieldName(34)), "SizeChoices");
        const bool clothBarCode = qstrcmp(text, "TCLOTH01") == 0;
        EXPECT_EQ(sr.isNull(33), clothBarCode) << text;
        EXPECT_EQ(sr.isNull(34), clothBarCode) << text;
        if (!clothBarCode) {
            EXPECT_EQ(s(sr.value(33).toString()),
                      s(AdminValue(pg_->server(), pg_->name(),
                                   QStringLiteral("select string_agg(a.ColorNo || chr(31) || coalesce(b.ColorName,''), "
                                                  "chr(30) order by a.ColorNo) from \"DemoZarel\".JBCGroupDetail a "
                                                  "left join \"DemoZarel\".JBColor b on b.ColorNo=a.ColorNo "
                                                  "where a.CGroupNo='01'"))
                            .toString()))
                << text;
        }
        for (int i = 0; i < lr.count(); ++i) {
            const QString name = sr.fieldName(i);
            EXPECT_EQ(s(lr.fieldName(i)), s(name)) << text << " column " << i;
            const QVariant a = sr.value(i), b = lr.value(i);
            EXPECT_EQ(a.isNull(), b.isNull()) << text << " " << s(name);
            if (name == QLatin1String("SBeginDate") || name == QLatin1String("SEndDate")) {
                EXPECT_EQ(b.typeId(), QMetaType::QDateTime) << text << " " << s(name);
                EXPECT_EQ(a.toDateTime(), b.toDateTime()) << text << " " << s(name);
            } else {
                EXPECT_EQ(s(a.toString()), s(b.toString())) << text << " " << s(name);
            }
        }
    }
    EXPECT_EQ(s(QueryLocalGoods(dm, QStringLiteral("TCLOTH01"))[0].value("SizeName").toString()), "L");
    EXPECT_EQ(s(QueryLocalGoods(dm, QStringLiteral("TCODE01"))[0].value("SBeginDate").toDateTime().toString(
                  Qt::ISODate)),
              "2024-05-01T08:30:00");
}

TEST_F(ServerGoodsTest, ColourAndSizeListsOfTheCurrentMode)
{
    dm.conClient().execDirect(QStringLiteral("insert into JBColor values ('002', '02', 'Local black')"));
    dm.conClient().execDirect(QStringLiteral("insert into JBColor values ('006', '06', 'Local red')"));
    dm.conClient().execDirect(QStringLiteral("insert into JBCGroupDetail values ('01', '006')"));
    dm.conClient().execDirect(QStringLiteral("insert into JBCGroupDetail values ('01', '002')"));
    dm.conClient().execDirect(QStringLiteral("insert into JBCGroupDetail values ('07', '002')"));
    dm.conClient().execDirect(QStringLiteral("insert into JBSGroupDetail values ('01', '009')")); // no JBSize row

    static const struct {
        bool online;
        int type;
        const char* group;
        const char* expected; // "No Name" pairs joined by ","
    } cases[] = {
        {true, 1, "01", "002 Black,003 White,004 Navy,005 Grey"},
        {true, 2, "01", "003 S,004 M,005 L,006 XL"},
        {true, 1, "05", ""}, // an empty colour group
        {true, 2, "04", ""},
        {true, 1, "07", ""}, // only in the local file
        {true, 1, "' or ''='", ""},
        {false, 1, "01", "002 Local black,006 Local red"},
        {false, 1, "07", "002 Local black"},
        {false, 2, "01", "009 "}, // listed although its size row is missing
        {false, 1, "05", ""},
    };
    for (const auto& c : cases) {
        const std::string ctx = std::string(c.online ? "online" : "offline") + " type " + std::to_string(c.type)
            + " group " + c.group;
        dir.session.IsOnline = c.online;
        QStringList got;
        for (const ColorSizeChoice& ch : QueryColorSizeChoices(dm, c.type, QString::fromUtf8(c.group)))
            got << ch.strCSNo + QLatin1Char(' ') + ch.strColorSizeName;
        EXPECT_EQ(s(got.join(QLatin1Char(','))), c.expected) << ctx;
    }
}

// Many goods found on the head office come a page at a time: the first page
// at once, the next as they are read, each page a statement read to its end,
// so another statement can run on the connection in between and nothing is
// lost or waits unread. The rows are the whole search's, in its order, across the goods
// without a code (last) and past the withdrawn ones.
TEST_F(ServerGoodsTest, ManyRowsAreReadAPageAtATime)
{
    pg_->exec(QStringLiteral(
        "SET search_path TO \"DemoZarel\"; "
        "insert into JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, StopFlag, CSOptions, Clolor) "
        "select 'PG' || lpad(i::text, 4, '0'), case when i % 7 = 0 then null else 'PGC' || lpad((300 - i)::text, 4, '0') end, "
        "'PGB' || i, 'Pagoda scarf ' || i, (i % 50 = 0)::int, 0, '' from generate_series(1, 260) i"));
    QStringList whole;
    QSqlQuery q = dm.conServer().exec(dm.conServer().dialect().selectGoodsCall(),
                                      {{QStringLiteral("Goods"), QStringLiteral("pagoda")},
                                       {QStringLiteral("SelectType"), 0}});
    while (q.next()) whole << q.value(QStringLiteral("GoodsNo")).toString();
    ASSERT_EQ(whole.size(), 255); // every 50th withdrawn

    FoundGoods rows = QueryServerGoods(dm, QStringLiteral("pagoda"));
    EXPECT_EQ(rows.fetched(), kFoundGoodsPage);
    EXPECT_TRUE(rows.canFetchMore());
    // Another statement on the connection between two pages.
    EXPECT_EQ(QueryColorSizeChoices(dm, 1, QStringLiteral("01")).size(), 4);

    // Counting reads every row that is left, the same as reading them.
    EXPECT_EQ(QueryServerGoods(dm, QStringLiteral("pagoda")).size(), 255);

    EXPECT_TRUE(rows.has(kFoundGoodsPage)); // the next page
    EXPECT_EQ(rows.fetched(), 2 * kFoundGoodsPage);
    QStringList paged;
    for (qsizetype i = 0; rows.has(i); ++i) paged << rows.at(i).value(QStringLiteral("GoodsNo")).toString();
    EXPECT_EQ(s(paged.join(QLatin1Char(','))), s(whole.join(QLatin1Char(','))));
    EXPECT_FALSE(rows.canFetchMore());
    EXPECT_EQ(rows.size(), 255);
    EXPECT_EQ(s(rows.at(0).value(QStringLiteral("ReturnType")).toString()), "Dazz");
    EXPECT_TRUE(rows.at(254).value(QStringLiteral("GoodsCode")).isNull());

    // The exact steps page the same way.
    EXPECT_EQ(QueryServerGoods(dm, QStringLiteral("PGC0290")).size(), 1);
    pg_->exec(QStringLiteral("SET search_path TO \"DemoZarel\"; delete from JBGoods where GoodsNo like 'PG%'"));
}

TEST_F(ServerGoodsTest, LostServerIsThrown)
{
    dm.conServer().close();
    EXPECT_THROW(QueryServerGoods(dm, QStringLiteral("ZR000001")), DbError);
    EXPECT_THROW(QueryColorSizeChoices(dm, 1, QStringLiteral("01")), DbError);
}

// ------------------------------------------------------------ colour/size step

// A found row read by column and the same row as a record stay one row,
// whichever of the two is changed; a row made from a record finds its
// columns wherever and in whatever case the record has them.
TEST_F(LocalGoodsTest, FoundRowsAndTheirRecordsStayInStep)
{
    goods(QStringLiteral("G1"), QStringLiteral("Z1"), QStringLiteral("B1"), QStringLiteral("Linen Shirt"));
    FoundGoods rows = QueryLocalGoods(dm, QStringLiteral("Z1"));
    ASSERT_TRUE(rows.has(0));
    EXPECT_EQ(s(rows.row(0).value(FoundColumn::ReturnType).toString()), "Code");
    EXPECT_EQ(s(rows.row(0).value(FoundColumn::GoodsName).toString()), "Linen Shirt");
    EXPECT_EQ(rows.row(0).count(), kFoundColumns);

    // The record has every column, spelt and typed as the head office's.
    const QSqlRecord& record = rows.at(0);
    ASSERT_EQ(record.count(), kFoundColumns);
    for (int i = 0; i < kFoundColumns; ++i)
        EXPECT_EQ(s(record.fieldName(i)), s(FoundColumnName(FoundColumn(i)))) << i;
    EXPECT_EQ(record.field(QStringLiteral("SBeginDate")).metaType().id(), QMetaType::QDateTime);
    EXPECT_EQ(s(record.value(QStringLiteral("GoodsCode")).toString()), "Z1");

    // Changed by column: the record shows it.
    rows.row(0).setValue(FoundColumn::SizeNo, QStringLiteral("004"));
    EXPECT_EQ(s(rows.at(0).value(QStringLiteral("SizeNo")).toString()), "004");
    // Changed in the record handed out for editing: the row reads it back.
    rows[0].setValue(QStringLiteral("ColorNo"), QStringLiteral("006"));
    EXPECT_EQ(s(rows.row(0).value(FoundColumn::ColorNo).toString()), "006");
    EXPECT_EQ(s(rows.row(0).value(QStringLiteral("colorno")).toString()), "006");
    rows.row(0).setValue(FoundColumn::ColorName, QStringLiteral("Red"));
    EXPECT_EQ(s(rows.at(0).value(QStringLiteral("ColorName")).toString()), "Red");
    EXPECT_EQ(s(rows.toList().value(0).value(QStringLiteral("ColorNo")).toString()), "006");

    // A record of a few columns, in another order and case.
    QSqlRecord few;
    few.append(QSqlField(QStringLiteral("goodsname"), QMetaType(QMetaType::QString)));
    few.append(QSqlField(QStringLiteral("GoodsNo"), QMetaType(QMetaType::QString)));
    few.setValue(0, QStringLiteral("Wool Cap"));
    few.setValue(1, QStringLiteral("G2"));
    FoundRow row(few);
    EXPECT_EQ(s(row.value(FoundColumn::GoodsName).toString()), "Wool Cap");
    EXPECT_EQ(s(row.value(FoundColumn::GoodsNo).toString()), "G2");
    EXPECT_FALSE(row.has(FoundColumn::ColorNo));
    EXPECT_TRUE(row.value(FoundColumn::ColorNo).isNull());
    row.setValue(FoundColumn::ColorNo, QStringLiteral("001")); // a column it lacks: nothing
    EXPECT_EQ(row.record().count(), 2);
    EXPECT_EQ(s(row.record().fieldName(0)), "goodsname") << "the record stays as it was given";
}

TEST(SettleColorSizeTest, AsksForWhatTheGoodsNeed)
{
    struct Call {
        int type;
        QString group, name;
    };
    static const struct {
        const char* context;
        const char* returnType;
        int csOptions;
        bool online;
        const char* colour; // answer to the colour question ("" nothing chosen)
        const char* size;
        bool handedOn;
        const char* calls;    // questions asked, "type:group"
        const char* settled;  // ColorNo/ColorName/SizeNo/SizeName afterwards
        const char* message;  // the one box shown, "" none
    } cases[] = {
        {"bar code row", "MBarCode", 3, false, "", "", true, "", "002/Black/004/M", ""},
        {"no colour, no size", "Code", 0, false, "", "", true, "", "001/Non-Color/001/Non-Size", ""},
        {"unknown options", "Dazz", 7, true, "", "", true, "", "001/Non-Color/001/Non-Size", ""},
        {"colour only", "Name", 1, false, "006", "", true, "1:CG", "006/Red 006/001/Non-Size", ""},
        {"size only", "BarCode", 2, true, "", "005", true, "2:SG", "001/Non-Color/005/Size 005", ""},
        {"both", "Code", 3, true, "003", "004", true, "1:CG,2:SG", "003/Red 003/004/Size 004", ""},
        {"no colour online", "Code", 3, true, "", "004", false, "1:CG", "", "you didn't choose the color!"},
        {"no colour offline", "Code", 1, false, "", "", false, "1:CG", "", "you didn't choose the color!"},
        {"no size online", "Code", 3, true, "003", "", false, "1:CG,2:SG", "", "you did not choose the size"},
        {"no size offline", "Code", 3, false, "003", "", false, "1:CG,2:SG", "", "you didn't choose  the size!"},
        {"no size, size only", "Dazz", 2, false, "", "", false, "2:SG", "", "you didn't choose  the size!"},
    };
    for (const auto& c : cases) {
        ProgramDir dir;
        TDMFM dm(dir.session, dir.prompter);
        QSqlRecord row;
        for (const char* col : {"ReturnType", "GoodsName", "CSOptions", "CGroupNo", "SGroupNo", "ColorNo",
                                "ColorName", "SizeNo", "SizeName"})
            row.append(QSqlField(QLatin1String(col), QMetaType(QMetaType::QString)));
        row.setValue("ReturnType", QLatin1String(c.returnType));
        row.setValue("GoodsName", QStringLiteral("Rain Jacket"));
        row.setValue("CSOptions", c.csOptions);
        row.setValue("CGroupNo", QStringLiteral("CG"));
        row.setValue("SGroupNo", QStringLiteral("SG"));
        row.setValue("ColorNo", QStringLiteral("002"));
        row.setValue("ColorName", QStringLiteral("Black"));
        row.setValue("SizeNo", QStringLiteral("004"));
        row.setValue("SizeName", QStringLiteral("M"));

        QStringList calls;
        const auto chooser = [&](int type, const QString& group, const QString& name) {
            calls << QStringLiteral("%1:%2").arg(type).arg(group);
            EXPECT_EQ(s(name), "Rain Jacket") << c.context;
            const QString no = QString::fromUtf8(type == 1 ? c.colour : c.size);
            if (no.isEmpty()) return ColorSizeChoice{};
            return ColorSizeChoice{no, (type == 1 ? QStringLiteral("Red ") : QStringLiteral("Size ")) + no};
        };
        const bool handedOn = SettleColorSize(dm, row, c.online, chooser);
        EXPECT_EQ(handedOn, c.handedOn) << c.context;
        EXPECT_EQ(s(calls.join(QLatin1Char(','))), c.calls) << c.context;
        if (handedOn) {
            const QString settled = QStringList{row.value("ColorNo").toString(), row.value("ColorName").toString(),
                                                row.value("SizeNo").toString(), row.value("SizeName").toString()}
                                        .join(QLatin1Char('/'));
            EXPECT_EQ(s(settled), c.settled) << c.context;
        }
        if (*c.message) {
            ASSERT_EQ(dir.prompter.entries.size(), 1) << c.context;
            EXPECT_EQ(s(dir.prompter.entries[0].caption), "Hint") << c.context;
            EXPECT_EQ(dir.prompter.entries[0].icon, PromptIcon::Information) << c.context;
            EXPECT_EQ(s(dir.prompter.entries[0].text), c.message) << c.context;
        } else {
            EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.context << ": " << s(dir.prompter.texts().join('|'));
        }
    }
}

} // namespace
