// The full check of the master data on a real local file: a sound file, an
// index out of step with its table (a stale bar code entry made with
// writable_schema), garbage in a master data page; the goods lookup never
// brings other goods than the bar code's and is refused once the check has
// found the damage, until the entire download mends it.
#include "data/MasterDataCheck.h"
#include "data/TDMFM.h"
#include "sales/GoodsLookup.h"
#include "support/PageDamage.h"
#include "support/TestEnv.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace zarel::test {
namespace {

std::string s(const QString& t) { return t.toStdString(); }

// Runs `sql` on a connection of its own to the file at `path`, closed after.
void RunSql(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* error = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

class MasterDataCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.localDbPath();
        RunSql(path, "insert into JBGoods (GoodsNo, GoodsCode, BarCode, GoodsName, SRefPrice, StopFlag) values "
                  "('A', 'CA', 'BA', 'Shirt', 10, 0), ('B', 'CB', 'BB', 'Skirt', 20, 0)");
    }
    void TearDown() override { ClearMasterDataDamage(path); }

    // Swaps the two goods' bar codes behind the bar code index's back: the
    // index is declared empty (WHERE 0) while the rows change, then given
    // back its definition. Its entries still say BA is goods A.
    void staleBarCodeIndex()
    {
        RunSql(path, "PRAGMA writable_schema=ON; update sqlite_master set sql='CREATE INDEX IX_JBGoods_BarCode ON "
                  "JBGoods (BarCode) WHERE 0' where name='IX_JBGoods_BarCode'");
        RunSql(path, "update JBGoods set BarCode = case GoodsNo when 'A' then 'BB' else 'BA' end");
        RunSql(path, "PRAGMA writable_schema=ON; update sqlite_master set sql='CREATE INDEX IX_JBGoods_BarCode ON "
                  "JBGoods (BarCode)' where name='IX_JBGoods_BarCode'");
    }

    // The goods numbers the local lookup finds for `text`.
    QStringList found(const QString& text)
    {
        QStringList goods;
        const FoundGoods rows = QueryLocalGoods(dm, text);
        for (qsizetype i = 0; rows.has(i); ++i) goods << rows.at(i).value(QStringLiteral("GoodsNo")).toString();
        return goods;
    }

    ProgramDir dir;
    QString path;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(MasterDataCheckTest, ASoundFileHasNoDamage)
{
    const MasterDataDamage damage = CheckMasterData(path);
    EXPECT_TRUE(damage.isEmpty()) << s(damage.problems.join("; "));
}

TEST_F(MasterDataCheckTest, AStaleBarCodeEntryIsFoundAndNeverRingsUpOtherGoods)
{
    staleBarCodeIndex();
    ASSERT_TRUE(dm.OpenLocalDatabase(path)) << s(dir.prompter.texts().join('|'))
                                            << ": the start-up's quick check passes the file";
    // Before the check has run: the index still says BA is A, but only goods
    // whose bar code is BA come back (found by the search that reads the
    // table).
    for (const char* code : {"BA", "BB"}) {
        const QStringList goods = found(QLatin1String(code));
        EXPECT_EQ(goods.size(), 1) << code;
        for (const QString& g : goods) {
            const QString barCode = g == QLatin1String("A") ? "BB" : "BA";
            EXPECT_EQ(s(barCode), code) << "scanning " << code << " found goods " << s(g);
        }
    }

    // The check in the background tells what it found and marks the table.
    MasterDataCheck check(path);
    QSignalSpy finished(&check, &MasterDataCheck::finished);
    check.start();
    ASSERT_TRUE(finished.wait(30000));
    const auto damage = finished.first().first().value<MasterDataDamage>();
    EXPECT_EQ(damage.tables, QStringList{"JBGoods"});
    EXPECT_TRUE(damage.problems.join(' ').contains("IX_JBGoods_BarCode")) << s(damage.problems.join("; "));
    const QString text = MasterDataDamageText(damage);
    EXPECT_TRUE(text.contains("The basic data of the local file are damaged (JBGoods)")) << s(text);
    EXPECT_TRUE(text.contains("the entire download (Ctrl+X on the sale screen)")) << s(text);

    // Until the entire download, the damaged goods are not looked up.
    try {
        QueryLocalGoods(dm, "BA");
        ADD_FAILURE() << "the damaged table was used";
    } catch (const MasterDataDamagedError& e) {
        EXPECT_TRUE(e.text().contains("(JBGoods)")) << s(e.text());
    }
    ClearMasterDataDamage(path);
    EXPECT_NO_THROW(QueryLocalGoods(dm, "BA"));
}

// Each key an exact step looks up, its index made stale the same way (the
// two rows' values swapped behind its back): whatever is scanned, only
// goods whose own row holds the text come back, before any check has run.
// The codes are made five characters long, as the names are: a text the
// exact steps do not find goes on to the partial search, which the goods
// search index narrows from three characters on.
TEST_F(MasterDataCheckTest, NoStaleIndexEntryRingsUpOtherGoods)
{
    RunSql(path, "update JBGoods set GoodsCode = 'CODE' || GoodsNo");
    RunSql(path, "insert into JBClothBarCode (BarCode, GoodsNo, ColorNo, SizeNo) values ('MA', 'A', '001', '001'), "
                 "('MB', 'B', '001', '001')");
    const struct {
        const char* index;
        const char* table;
        const char* column;
        const char* texts[2];
    } keys[] = {
        {"IX_JBGoods_BarCode", "JBGoods", "BarCode", {"BA", "BB"}},
        {"IX_JBGoods_GoodsCode", "JBGoods", "GoodsCode", {"CODEA", "CODEB"}},
        {"IX_JBGoods_GoodsName", "JBGoods", "GoodsName", {"Shirt", "Skirt"}},
        {"IX_JBClothBarCode_BarCode", "JBClothBarCode", "BarCode", {"MA", "MB"}},
    };
    for (const auto& k : keys) {
        const QString index = QLatin1String(k.index), table = QLatin1String(k.table), column = QLatin1String(k.column);
        const QString definition = QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(index, table, column);
        const auto setDefinition = [&](const QString& sql) {
            RunSql(path, QStringLiteral("PRAGMA writable_schema=ON; update sqlite_master set sql='%1' where name='%2'")
                             .arg(sql, index)
                             .toUtf8()
                             .constData());
        };
        setDefinition(definition + QStringLiteral(" WHERE 0"));
        RunSql(path, QStringLiteral("update %1 set %2 = case GoodsNo when 'A' then '%4' else '%3' end")
                         .arg(table, column, QLatin1String(k.texts[0]), QLatin1String(k.texts[1]))
                         .toUtf8()
                         .constData());
        setDefinition(definition);
    }
    ASSERT_TRUE(dm.OpenLocalDatabase(path)) << s(dir.prompter.texts().join('|'));

    // The goods whose own rows hold `text`, read past every index.
    const auto holding = [&](const QString& text) {
        QStringList goods;
        QSqlQuery q = dm.conClient().exec(
            QStringLiteral("select GoodsNo from JBGoods not indexed where BarCode=:T or GoodsCode=:T or GoodsName=:T "
                           "union select GoodsNo from JBClothBarCode not indexed where BarCode=:T"),
            {{QStringLiteral("T"), text}});
        while (q.next()) goods << q.value(0).toString();
        return goods;
    };
    for (const auto& k : keys) {
        for (const char* text : k.texts) {
            const QStringList owners = holding(QLatin1String(text));
            ASSERT_EQ(owners.size(), 1) << text;
            for (const QString& g : found(QLatin1String(text)))
                EXPECT_EQ(s(g), s(owners.first())) << "scanning " << text << " (" << k.index << ")";
        }
    }
}

TEST_F(MasterDataCheckTest, GarbageInAMasterDataPageIsFound)
{
    RunSql(path, "with recursive n(i) as (select 1 union all select i+1 from n where i<400) "
              "insert into QTVoucher (VoucherNo, VoucherCode) select 'V'||i, 'GARBAGE-MARK-'||i from n");
    RunSql(path, "PRAGMA wal_checkpoint(TRUNCATE)");
    ASSERT_TRUE(OverwritePageHolding(path, "GARBAGE-MARK-200"));
    const MasterDataDamage damage = CheckMasterData(path);
    EXPECT_TRUE(damage.tables.contains("QTVoucher")) << s(damage.tables.join(','));
    EXPECT_FALSE(damage.tables.contains("JBGoods")) << "only the damaged table";
}

} // namespace
} // namespace zarel::test
