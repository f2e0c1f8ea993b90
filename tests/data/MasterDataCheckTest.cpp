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
