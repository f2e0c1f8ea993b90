// The head office's goods search P_QTSelectGoods, called as the till calls it,
// on an account book of the test's own with only the rows each test puts in.
#include "support/TestEnv.h"

#include "support/TestHelpers.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/GoodsSearchIndex.h"
#include "data/TDMFM.h"
#include "sales/GoodsLookup.h"

#include <QFile>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zarel::test {
namespace {

QString headOfficeSql(const char* file)
{
    QFile f(QStringLiteral(ZAREL_SOURCE_DIR "/headoffice/sql/") + QLatin1String(file));
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("cannot read ") + file);
    return QString::fromUtf8(f.readAll());
}

// An account book as make-head-office builds it.
QString accountBookSql()
{
    return headOfficeSql("account-book.sql") + QLatin1Char('\n') + headOfficeSql("goods-search.sql");
}

struct Found {
    QString returnType; // of the first row; empty when none
    QStringList goods;  // GoodsNo of every row, in result order
};

class SelectGoodsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { pg_ = new PgTestDb(QStringLiteral("selectgoods")); }
    static void TearDownTestSuite()
    {
        delete pg_;
        pg_ = nullptr;
    }

    // Every test gets an empty account book schema of its own.
    void SetUp() override
    {
        static int n = 0;
        schema_ = QStringLiteral("SelBook%1").arg(++n);
        pg_->exec(QStringLiteral("CREATE SCHEMA \"%1\"; SET search_path TO \"%1\";\n").arg(schema_) + accountBookSql());

        const HeadOffice& ho = HeadOffice::get();
        con_ = std::make_unique<Connection>(QStringLiteral("selectgoods-") + schema_);
        con_->setEngine(SqlEngine::PostgreSQL);
        QSqlDatabase d = con_->db();
        d.setHostName(ho.host);
        d.setPort(ho.port);
        d.setUserName(ho.dba);
        d.setPassword(ho.dbaPassword);
        d.setDatabaseName(pg_->name());
        ASSERT_TRUE(d.open()) << "head office not reachable";
        con_->execDirect(con_->dialect().useDatabase(schema_));
    }
    void TearDown() override { con_.reset(); }

    void goods(const QString& no, const QString& code, const QString& barCode, const QString& name,
               const QVariant& stopFlag = 0)
    {
        con_->exec(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, StopFlag, CSOptions, "
                                  "Clolor, SRefPrice, MemberPrice, CGroupNo, SGroupNo) "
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
        con_->exec(QStringLiteral("insert into JBClothBarCode (BarCode, GoodsNo, ColorNo, SizeNo) "
                                  "values (:Bar, :No, '002', '004')"),
                   {{QStringLiteral("Bar"), barCode}, {QStringLiteral("No"), goodsNo}});
    }
    void organ(const QVariant& firstLen, const QVariant& lastLen)
    {
        con_->exec(QStringLiteral("insert into JBOrgan (OrganNo, FirstLen, LastLen) values ('1', :F, :L)"),
                   {{QStringLiteral("F"), firstLen}, {QStringLiteral("L"), lastLen}});
    }

    // The rows of the goods search for `text`; the paged search, read a page
    // of one and of two rows at a time, must give the same rows in the same
    // order.
    Found find(const QString& text) const
    {
        QSqlQuery q = con_->exec(con_->dialect().selectGoodsCall(),
                                 {{QStringLiteral("Goods"), text}, {QStringLiteral("SelectType"), 0}});
        Found f;
        while (q.next()) {
            if (f.goods.isEmpty()) f.returnType = q.value(QStringLiteral("ReturnType")).toString();
            f.goods << q.value(QStringLiteral("GoodsNo")).toString();
        }
        for (int pageSize : {1, 2}) {
            const Found paged = findPaged(text, pageSize);
            EXPECT_EQ(s(paged.returnType), s(f.returnType)) << s(text) << " in pages of " << pageSize;
            EXPECT_EQ(s(paged.goods.join(QLatin1Char(','))), s(f.goods.join(QLatin1Char(','))))
                << s(text) << " in pages of " << pageSize;
        }
        return f;
    }

    // The rows of the paged search, each page following the last row read.
    Found findPaged(const QString& text, int pageSize) const
    {
        Found f;
        QVariant step{QMetaType(QMetaType::QString)}, code{QMetaType(QMetaType::QString)},
            no{QMetaType(QMetaType::QString)};
        for (int page = 0; page < 100; ++page) {
            QSqlQuery q = con_->exec(con_->dialect().selectGoodsPageCall(),
                                     {{QStringLiteral("Goods"), text},
                                      {QStringLiteral("SelectType"), 0},
                                      {QStringLiteral("AfterStep"), step},
                                      {QStringLiteral("AfterCode"), code},
                                      {QStringLiteral("AfterNo"), no},
                                      {QStringLiteral("PageSize"), pageSize}});
            int rows = 0;
            while (q.next()) {
                ++rows;
                step = q.value(QStringLiteral("ReturnType"));
                code = q.value(QStringLiteral("GoodsCode"));
                no = q.value(QStringLiteral("GoodsNo"));
                if (f.goods.isEmpty()) f.returnType = step.toString();
                f.goods << no.toString();
            }
            EXPECT_LE(rows, pageSize) << s(text);
            if (rows < pageSize) return f;
        }
        ADD_FAILURE() << "the pages of " << s(text) << " do not end";
        return f;
    }

    std::unique_ptr<Connection> con_;
    QString schema_;
    static PgTestDb* pg_;
};

PgTestDb* SelectGoodsTest::pg_ = nullptr;

TEST_F(SelectGoodsTest, FirstStepWithRowsWins)
{
    con_->execDirect(QStringLiteral("insert into JBColor values ('002', 'BK', 'Black');"
                                    "insert into JBSize values ('004', 'M', 'M')"));
    goods(QStringLiteral("A1"), QStringLiteral("ALPHA"), QStringLiteral("111"), QStringLiteral("BETA"));
    goods(QStringLiteral("B1"), QStringLiteral("BETA"), QStringLiteral("222"), QStringLiteral("Gamma Coat"));
    goods(QStringLiteral("C1"), QStringLiteral("111"), QStringLiteral("333"), QStringLiteral("Gamma Coat Long"));
    clothBarCode(QStringLiteral("222"), QStringLiteral("A1"));

    static const struct {
        const char* text;
        const char* returnType;
        const char* goods;
    } cases[] = {
        {"222", "MBarCode", "A1"},          // colour/size bar code beats B1's goods bar code
        {"111", "BarCode", "A1"},           // goods bar code beats C1's code
        {"BETA", "Code", "B1"},             // code of B1 beats the name of A1
        {"Gamma Coat", "Name", "B1"},       // whole name beats the partial match of C1
        {"gAMMA cOAT", "Dazz", "C1,B1"},    // partial match ignores case (ordered by code)
        {"lph", "Dazz", "A1"},              // inside the code
        {"nowhere", "", ""},
    };
    for (const auto& c : cases) {
        const Found f = find(QString::fromUtf8(c.text));
        EXPECT_EQ(f.returnType.toStdString(), c.returnType) << c.text;
        EXPECT_EQ(f.goods.join(QLatin1Char(',')).toStdString(), c.goods) << c.text;
    }

    // Colour and size: real on a bar code row, the goods' Clolor elsewhere.
    QSqlQuery m = con_->exec(con_->dialect().selectGoodsCall(),
                             {{QStringLiteral("Goods"), QStringLiteral("222")}, {QStringLiteral("SelectType"), 0}});
    ASSERT_TRUE(m.next());
    EXPECT_EQ(m.value(QStringLiteral("ColorName")).toString(), QStringLiteral("Black"));
    EXPECT_EQ(m.value(QStringLiteral("SizeName")).toString(), QStringLiteral("M"));
    EXPECT_EQ(m.value(QStringLiteral("BarCode")).toString(), QStringLiteral("222"));
    EXPECT_EQ(m.value(QStringLiteral("GoodsCode")).toString(), QStringLiteral("ALPHA"));

    QSqlQuery q = con_->exec(con_->dialect().selectGoodsCall(),
                             {{QStringLiteral("Goods"), QStringLiteral("BETA")}, {QStringLiteral("SelectType"), 0}});
    ASSERT_TRUE(q.next());
    for (const char* col : {"ColorNo", "ColorName", "SizeNo", "SizeName"})
        EXPECT_EQ(q.value(QString::fromLatin1(col)).toString(), QStringLiteral("C-B1")) << col;
    EXPECT_EQ(q.value(QStringLiteral("UnitRate")).toDouble(), 1.0);
    EXPECT_EQ(q.value(QStringLiteral("SRefPrice")).toDouble(), 100.0);
    EXPECT_EQ(q.value(QStringLiteral("MemberPrice")).toDouble(), 90.0);
    EXPECT_EQ(q.value(QStringLiteral("CSOptions")).toInt(), 3);

    // Every column the till's goods rows carry, online as offline.
    static const char* const columns[] = {
        "ReturnType", "GoodsNo", "ColorNo", "ColorName", "SizeNo", "SizeName", "BarCode", "GoodsCode", "GoodsName",
        "ProduceArea", "ProduceName", "Model", "BaseUnit", "MinSPrice", "SRefPrice", "CostPrice", "MemberPrice",
        "StoreFlag", "DiscountFlag", "UnitRate", "CGroupNo", "SGroupNo", "CSOptions", "SUSRefPrice", "SUMemberPrice",
        "BUSRefPrice", "BMemberPrice", "SalesType", "SalesPrice", "SBeginDate", "SEndDate", "SalesQty",
        "FinishSaleQty"};
    const QSqlRecord rec = q.record();
    for (const char* col : columns) EXPECT_GE(rec.indexOf(QString::fromLatin1(col)), 0) << "no column " << col;
    EXPECT_EQ(rec.count(), int(std::size(columns)));
}

TEST_F(SelectGoodsTest, BarCodeIsCutByFirstLenAndLastLen)
{
    goods(QStringLiteral("G1"), QStringLiteral("G1"), QStringLiteral("900"), QStringLiteral("Cut shirt"));
    goods(QStringLiteral("G2"), QStringLiteral("G2"), QStringLiteral("XY999999Z"), QStringLiteral("Whole shirt"));
    clothBarCode(QStringLiteral("123456"), QStringLiteral("G1"));

    // No JBOrgan row: nothing is cut.
    EXPECT_EQ(find(QStringLiteral("123456")).returnType.toStdString(), "MBarCode");
    EXPECT_EQ(find(QStringLiteral("XY123456Z")).goods.size(), 0);

    organ(2, 1);
    static const struct {
        const char* text;
        const char* returnType;
        const char* goods;
    } cases[] = {
        {"XY123456Z", "MBarCode", "G1"},
        {"123456", "", ""},               // cut to 345
        {"XY999999Z", "BarCode", "G2"},   // no bar code 999999: the whole text as goods bar code
        {"AB", "", ""},                   // shorter than the cut: no error
        {"A", "", ""},
    };
    for (const auto& c : cases) {
        Found f;
        ASSERT_NO_THROW(f = find(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(f.returnType.toStdString(), c.returnType) << c.text;
        EXPECT_EQ(f.goods.join(QLatin1Char(',')).toStdString(), c.goods) << c.text;
    }
}

TEST_F(SelectGoodsTest, WithdrawnGoodsAreSkippedInEveryStep)
{
    goods(QStringLiteral("W1"), QStringLiteral("WCODE"), QStringLiteral("WBAR"), QStringLiteral("Withdrawn coat"), 1);
    clothBarCode(QStringLiteral("WCLOTH"), QStringLiteral("W1"));
    // A live goods item whose name is the withdrawn one's code: the search goes on past the skipped rows.
    goods(QStringLiteral("L1"), QStringLiteral("LCODE"), QStringLiteral("LBAR"), QStringLiteral("WCODE"));
    goods(QStringLiteral("N1"), QStringLiteral("NCODE"), QStringLiteral("NBAR"), QStringLiteral("No flag scarf"),
          QVariant());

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
        {"NCODE", "Code", "N1"},          // StopFlag without value counts as 0
        {"flag sc", "Dazz", "N1"},
    };
    for (const auto& c : cases) {
        const Found f = find(QString::fromUtf8(c.text));
        EXPECT_EQ(f.returnType.toStdString(), c.returnType) << c.text;
        EXPECT_EQ(f.goods.join(QLatin1Char(',')).toStdString(), c.goods) << c.text;
    }
}

TEST_F(SelectGoodsTest, TextIsSearchedUnchanged)
{
    goods(QStringLiteral("Q1"), QStringLiteral("Q1"), QStringLiteral("Q1BAR"), QStringLiteral("O'Brien 100% wool -- scarf"));
    goods(QStringLiteral("Q2"), QStringLiteral("Q2"), QStringLiteral("Q2BAR"), QStringLiteral("Linen shirt"));
    goods(QStringLiteral("Q3"), QStringLiteral("Q3"), QStringLiteral("Q3BAR"), QStringLiteral("Striped linen shirt"));

    static const struct {
        const char* text;
        const char* returnType;
        const char* goods;
    } cases[] = {
        {"O'Brien 100% wool -- scarf", "Name", "Q1"},
        {"'", "Dazz", "Q1"},
        {"%", "Dazz", "Q1"},              // no wildcard: only the name holding a %
        {"--", "Dazz", "Q1"},
        {"0% w", "Dazz", "Q1"},
        {"_", "", ""},
        {"'; delete from JBGoods; --", "", ""},
        {"linen", "Dazz", "Q2,Q3"},       // two partial matches
    };
    for (const auto& c : cases) {
        Found f;
        ASSERT_NO_THROW(f = find(QString::fromUtf8(c.text))) << c.text;
        EXPECT_EQ(f.returnType.toStdString(), c.returnType) << c.text;
        EXPECT_EQ(f.goods.join(QLatin1Char(',')).toStdString(), c.goods) << c.text;
    }
    QSqlQuery n = con_->execDirect(QStringLiteral("select count(*) from JBGoods"));
    ASSERT_TRUE(n.next());
    EXPECT_EQ(n.value(0).toInt(), 3) << "the goods are all still there";
}

// The partial match through the indexes gives the rows the plain
// containment test gives, in the same order, on both engines: texts with
// pattern characters, quotes, Chinese, accented letters and mixed case; with
// the indexes in step, without them, and on the local file after a whole
// load that suspended its index.
TEST_F(SelectGoodsTest, IndexesGiveTheRowsOfTheContainmentTest)
{
    struct Row {
        const char *no, *code, *bar, *name;
        int stop;
    };
    static const Row rows[] = {
        {"K1", "QX-Alpha", "QXB001", "Wool Coat 羊毛大衣", 0},
        {"K2", "qx-alpha2", "QXB002", "wool coat long", 0},
        {"K3", "QX3", "QXB003", "100% Cotton_Tee", 0},
        {"K4", "QX4", "QXB004", "100 Cotton Tee", 0},
        {"K5", "QX5", "QXB005", "O'Brien \"Duffle\" \\ coat", 0},
        {"K6", "QX6", "QXB006", "Écru Shirt", 0},
        {"K7", "QX7", "QXB007", "écru scarf", 0},
        {"K8", "QX-Alpha", "QXB008", "羊毛 Scarf", 1}, // withdrawn
        {"K0", "QX-Alpha", nullptr, nullptr, 0},       // same code as K1: ordered by GoodsNo
        {"K9", nullptr, "qxb009", "Wool socks", 0},
    };
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    const auto put = [&](Connection& c) {
        for (const Row& r : rows)
            c.exec(QStringLiteral("insert into JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, StopFlag, CSOptions, "
                                  "Clolor) values (:No, :Code, :Bar, :Name, :Stop, 0, '')"),
                   {{QStringLiteral("No"), QString::fromUtf8(r.no)},
                    {QStringLiteral("Code"), r.code ? QVariant(QString::fromUtf8(r.code)) : QVariant()},
                    {QStringLiteral("Bar"), r.bar ? QVariant(QString::fromUtf8(r.bar)) : QVariant()},
                    {QStringLiteral("Name"), r.name ? QVariant(QString::fromUtf8(r.name)) : QVariant()},
                    {QStringLiteral("Stop"), r.stop}});
    };
    put(*con_);
    put(dm.conClient());
    ASSERT_TRUE(GoodsSearchReady(dm.conClient()));

    // Today's containment test, read straight from the goods table.
    const auto contained = [](Connection& c, const QString& text) {
        const Dialect& d = c.dialect();
        const QString sql =
            QStringLiteral("select GoodsNo from JBGoods g where %1<>1 and (%2 or %3 or %4) order by GoodsCode, GoodsNo")
                .arg(d.nullDefault(QStringLiteral("g.StopFlag"), QStringLiteral("0")),
                     d.contains(QStringLiteral("g.BarCode"), QStringLiteral(":T")),
                     d.contains(QStringLiteral("g.GoodsCode"), QStringLiteral(":T")),
                     d.contains(QStringLiteral("g.GoodsName"), QStringLiteral(":T")));
        QSqlQuery q = c.exec(sql, {{QStringLiteral("T"), text}});
        QStringList goods;
        while (q.next()) goods << q.value(0).toString();
        return goods.join(QLatin1Char(','));
    };
    const auto local = [&](const QString& text) {
        QStringList goods;
        for (const QSqlRecord& r : QueryLocalGoods(dm, text).toList()) {
            EXPECT_EQ(s(r.value(QStringLiteral("ReturnType")).toString()), "Dazz") << s(text);
            goods << r.value(QStringLiteral("GoodsNo")).toString();
        }
        return goods.join(QLatin1Char(','));
    };
    const auto server = [&](const QString& text) {
        const Found f = find(text);
        if (!f.goods.isEmpty()) {
            EXPECT_EQ(s(f.returnType), "Dazz") << s(text);
        }
        return f.goods.join(QLatin1Char(','));
    };

    static const struct {
        const char* text;
        const char* local;  // the rows on the local file (lower() folds A to Z only)
        const char* server; // the rows on the head office (lower() folds every letter)
    } cases[] = {
        {"wool", "K9,K1,K2", "K1,K2,K9"}, // a goods code without value sorts first locally, last there
        {"WOOL COAT", "K1,K2", "K1,K2"},
        {"oOl c", "K1,K2", "K1,K2"},
        {"qx-alpha", "K0,K1,K2", "K0,K1,K2"}, // K8 withdrawn; K0 before K1 by number
        {"羊毛", "K1", "K1"},
        {"羊毛大衣", "K1", "K1"},
        {"毛大", "K1", "K1"}, // two characters: read without the index
        {"100%", "K3", "K3"},
        {"0% c", "K3", "K3"},
        {"%", "K3", "K3"},
        {"_", "K3", "K3"},
        {"n_t", "K3", "K3"},     // not "n T" of K4
        {"\\", "K5", "K5"},
        {"\\ c", "K5", "K5"},
        {"\"duffle\"", "K5", "K5"},
        {"'", "K5", "K5"},
        {"o'b", "K5", "K5"},
        {"écru", "K7", "K6,K7"}, // É is not lowered on the local file
        {"ÉCRU", "K6", "K6,K7"},
        {"cru", "K6,K7", "K6,K7"},
        {"qxb00", "K9,K1,K3,K4,K5,K6,K7,K2", "K1,K3,K4,K5,K6,K7,K2,K9"},
        {"xb009", "K9", "K9"},
        {"ox", "", ""},
        {"nothing like it", "", ""},
    };
    const auto check = [&](const char* how) {
        for (const auto& c : cases) {
            const QString text = QString::fromUtf8(c.text);
            const std::string ctx = std::string(how) + ": " + c.text;
            EXPECT_EQ(s(local(text)), c.local) << ctx;
            EXPECT_EQ(s(local(text)), s(contained(dm.conClient(), text))) << ctx;
            EXPECT_EQ(s(server(text)), c.server) << ctx;
            EXPECT_EQ(s(server(text)), s(contained(*con_, text))) << ctx;
        }
    };
    check("with the indexes");

    con_->execDirect(QStringLiteral("DROP INDEX ix_jbgoods_search_barcode, ix_jbgoods_search_goodscode, "
                                    "ix_jbgoods_search_goodsname"));
    SuspendGoodsSearch(dm.conClient());
    ASSERT_FALSE(GoodsSearchReady(dm.conClient()));
    check("without the indexes");

    // Goods written while the index is suspended are found once it is rebuilt.
    dm.conClient().execDirect(QStringLiteral("delete from JBGoods"));
    put(dm.conClient());
    RebuildGoodsSearch(dm.conClient());
    ASSERT_TRUE(GoodsSearchReady(dm.conClient()));
    check("local index rebuilt");
}

} // namespace
} // namespace zarel::test
