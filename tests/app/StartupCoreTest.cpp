// The start-up core: session fields from the settings file and the database,
// the shop options refresh, the shop choice, announcements and clearing the
// local data; on the delivered local file and on the demo head office.
#include "app/Clock.h"
#include "app/SettingsValueError.h"
#include "app/Startup.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QSqlQuery>
#include <QStringList>

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

namespace {

// The copy that ClearLocalData makes carries this time in its name, 20240305-091500, so the file
// names expected below change with it.
const QDateTime kTill(QDate(2024, 3, 5), QTime(9, 15, 0));


// The till offline on its delivered local file.
class OfflineStartupTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the tests can rely on an open
    // local file.
    void SetUp() override { ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath())); }

    // Writes to the settings file only; the session fields keep their old values until
    // InitShopInfo or InitShopSysSet runs.
    void set(const char* section, const char* key, const QString& value)
    {
        WriteSetting(dir.settingsPath(), section, key, value);
    }
    QString get(const char* section, const char* key) { return ReadSetting(dir.settingsPath(), section, key); }

    qint64 count(const QString& table) { return count(dm.conClient(), table); }
    // Takes the connection as an argument so that the copy made before clearing can be counted as
    // well as the till's own file. The table name is joined into the text because SQL cannot bind
    // a table name as a parameter.
    static qint64 count(const Connection& in, const QString& table)
    {
        QSqlQuery q = in.exec("select count(*) from " + table);
        q.next();
        return q.value(0).toLongLong();
    }

    // Must stay ahead of dm, which is built from this directory's session and prompter; members
    // are destroyed in reverse order, so dm also goes first.
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{kTill};
};

// The first cases fail in the conversion itself, such as month 13 in a date. The later ones
// convert but lie outside the allowed range, and their messages name that range: 99 is a whole
// number, yet AmountPoint must be 0 to 4.
TEST_F(OfflineStartupTest, UnconvertibleSettingStopsWithSectionKeyAndValue)
{
    static const struct {
        const char* section;
        const char* key;
        const char* value;
        const char* message;
    } cases[] = {
        {"Options", "AmountPoint", "abc",
         "The setting Options.AmountPoint has the value \"abc\", which is not a whole number."},
        {"Options", "AmountPoint", "2.5",
         "The setting Options.AmountPoint has the value \"2.5\", which is not a whole number."},
        {"SysSet", "OverFlag", "yes", "The setting SysSet.OverFlag has the value \"yes\", which is not a whole number."},
        {"Options", "BackDays", "7 days",
         "The setting Options.BackDays has the value \"7 days\", which is not a whole number."},
        {"Options", "PerJFAmount", "1,5", "The setting Options.PerJFAmount has the value \"1,5\", which is not a number."},
        {"SysSet", "OnDate", "yesterday", "The setting SysSet.OnDate has the value \"yesterday\", which is not a date-time."},
        {"SysSet", "OnDate", "2024-13-01 10:00:00",
         "The setting SysSet.OnDate has the value \"2024-13-01 10:00:00\", which is not a date-time."},
        // Numbers that would spoil the amounts and points of every bill.
        {"Options", "PerJFAmount", "nan",
         "The setting Options.PerJFAmount has the value \"nan\", which is not a number of 0 or more."},
        {"Options", "PerJFAmount", "inf",
         "The setting Options.PerJFAmount has the value \"inf\", which is not a number of 0 or more."},
        {"Options", "PerJFAmount", "-5",
         "The setting Options.PerJFAmount has the value \"-5\", which is not a number of 0 or more."},
        {"Options", "AmountPoint", "-5",
         "The setting Options.AmountPoint has the value \"-5\", which is not a whole number from 0 to 4."},
        {"Options", "AmountPoint", "99",
         "The setting Options.AmountPoint has the value \"99\", which is not a whole number from 0 to 4."},
        {"Options", "BackDays", "-5",
         "The setting Options.BackDays has the value \"-5\", which is not a whole number of 0 or more."},
    };
    for (const auto& c : cases) {
        // Each case gets its own program directory, so the bad value of one case cannot stop the
        // next. No local database is opened for fdm, so the settings error has to come without
        // one.
        ProgramDir fresh;
        TDMFM fdm{fresh.session, fresh.prompter};
        WriteSetting(fresh.settingsPath(), c.section, c.key, c.value);
        const std::string ctx = std::string(c.section) + "." + c.key + "=" + c.value;
        try {
            InitShopInfo(fdm, clock);
            // Reached only when InitShopInfo accepts the value. The failure is not fatal, so the
            // remaining cases still run.
            ADD_FAILURE() << ctx << ": no error";
        } catch (const SettingsValueError& e) {
            EXPECT_EQ(s(e.text()), c.message) << ctx;
        }
    }
}

TEST_F(OfflineStartupTest, MissingKeysGiveTheDefaults)
{
    // Pointing the session at a file that does not exist makes every key absent at once.
    // AmountPoint and OverFlag are first set to values other than their defaults, to show that
    // InitShopInfo overwrites them instead of leaving them alone.
    dir.session.SettingsPath = dir.path() + "/SysFile/absent.ini";
    dir.session.AmountPoint = 9;
    dir.session.OverFlag = 0;
    InitShopInfo(dm, clock);
    const PosSession& ss = dir.session;
    EXPECT_EQ(ss.AmountPoint, 3);
    EXPECT_EQ(ss.PerJFAmount, 1.0);
    EXPECT_EQ(ss.BackDays, 7);
    EXPECT_EQ(ss.OverFlag, 1);
    EXPECT_FALSE(ss.Voucher);
    EXPECT_TRUE(ss.SPNotDiscount);
    EXPECT_TRUE(ss.VIPNotDiscount);
    EXPECT_EQ(ss.OnDate, kTill) << "offline the till's clock stands in for the server";
    EXPECT_TRUE(ss.OnOverOrderNo.isEmpty());
    EXPECT_TRUE(ss.OnOperatorNo.isEmpty());
}

// The two kinds of flag read unknown text in opposite ways. Voucher is on only for "1", while the
// NotDiscount flags are off only for "0"; so "False" and an empty value leave Voucher off but both
// NotDiscount flags on.
TEST_F(OfflineStartupTest, FlagsAreOnOnlyForTheirExactText)
{
    static const struct {
        const char* value;
        bool voucher;
        bool notDiscount;
    } cases[] = {
        {"1", true, true}, {"0", false, false}, {"True", false, true}, {"False", false, true}, {"", false, true},
    };
    for (const auto& c : cases) {
        set("Options", "Voucher", c.value);
        set("Options", "SPNotDiscount", c.value);
        set("Options", "VIPNotDiscount", c.value);
        InitShopInfo(dm, clock);
        EXPECT_EQ(dir.session.Voucher, c.voucher) << '"' << c.value << '"';
        EXPECT_EQ(dir.session.SPNotDiscount, c.notDiscount) << '"' << c.value << '"';
        EXPECT_EQ(dir.session.VIPNotDiscount, c.notDiscount) << '"' << c.value << '"';
    }
}

TEST_F(OfflineStartupTest, ShopStoreAndOrganComeFromTheLocalFile)
{
    // The doubled quote is SQL's way of writing one quote, so the stored number is 0'1. The lookup
    // has to handle a quote inside the value to find this row.
    dm.conClient().exec("insert into QTShop (ShopNo,ShopCode,ShopName,StoreNo) values ('0''1','S1','Quote shop','01')");
    dm.conClient().exec("insert into JBStore (StoreNo,StoreCode,StoreName) values ('01','ST1','Store room')");
    dm.conClient().exec("update JBOrgan set FirstLen=2,LastLen=1");
    set("SysSet", "ShopNo", "0'1");
    set("SysSet", "StoreNo", "01");
    set("Options", "AmountPoint", "2");
    set("Options", "PerJFAmount", "12.5");
    set("Options", "BackDays", "30");

    InitShopInfo(dm, clock);
    // A reference, so the checks after the second InitShopInfo call see the refreshed session.
    const PosSession& ss = dir.session;
    EXPECT_EQ(s(ss.ShopNo), "0'1");
    EXPECT_EQ(s(ss.ShopCode), "S1");
    EXPECT_EQ(s(ss.ShopName), "Quote shop");
    EXPECT_EQ(s(ss.StoreNo), "01");
    EXPECT_EQ(s(ss.StoreName), "Store room");
    EXPECT_EQ(ss.FirstLen, 2);
    EXPECT_EQ(ss.LastLen, 1);
    EXPECT_EQ(ss.AmountPoint, 2);
    EXPECT_EQ(ss.PerJFAmount, 12.5);
    EXPECT_EQ(ss.BackDays, 30);

    // A shop number without a QTShop row leaves the shop fields empty.
    set("SysSet", "ShopNo", "99");
    // Only ShopNo has changed. The shop fields must be emptied rather than keep "Quote shop",
    // while the store, looked up by its own number, stays.
    InitShopInfo(dm, clock);
    EXPECT_TRUE(ss.ShopNo.isEmpty());
    EXPECT_TRUE(ss.ShopCode.isEmpty());
    EXPECT_TRUE(ss.ShopName.isEmpty());
    EXPECT_EQ(s(ss.StoreName), "Store room");
}

// Offline it is enough that both numbers are filled in: shop 99 passes here, although the online
// test below rejects it for lack of a shop row.
TEST_F(OfflineStartupTest, CheckShopOfflineLooksOnlyAtTheSettings)
{
    static const struct {
        const char* shop;
        const char* store;
        bool ok;
    } cases[] = {{"01", "01", true}, {"99", "99", true}, {"", "01", false}, {"01", "", false}, {"", "", false}};
    for (const auto& c : cases) {
        set("SysSet", "ShopNo", c.shop);
        set("SysSet", "StoreNo", c.store);
        EXPECT_EQ(CheckShop(dm), c.ok) << c.shop << "/" << c.store;
    }
}

// Without a head office ServerNow returns the till's own clock, so the date comparison holds by
// itself, and announcements come back empty rather than as an error.
TEST_F(OfflineStartupTest, OfflineServerTimeAndAnnouncementsAreTheTills)
{
    EXPECT_EQ(ServerNow(dm, clock), kTill);
    EXPECT_TRUE(TillDateMatchesServer(dm, clock));
    EXPECT_TRUE(RecentAffiches(dm).isEmpty());
    EXPECT_FALSE(AfficheDetail(dm, "0001").has_value());
}

// Every table ClearLocalData empties.
const QStringList kCleared = {
    "JBEmployee", "JBClothBarcode", "JBCGroupDetail", "JBCGroup", "JBColor", "JBSGroupDetail", "JBSGroup",
    "JBSize", "QTVoucher", "JBGoods", "JBGoodsType", "JBStore", "QTAddCardAmount", "QTCardDiscount", "QTCards",
    "QTCashier", "QTCashierRight", "QTHalSaleOrder", "QTHalSaleOrderDetail", "QTOnOverOrder", "QTSaleOrder",
    "QTSaleOrderDetail", "QTShop", "QTShopTem", "QTSysSet"};

// Puts one row into each table of kCleared and gives the settings values that differ from their
// cleared state. After a call, a count of 0 means the table was emptied and 1 means it was left
// alone or rolled back, so both outcomes can be told apart.
class ClearLocalDataTest : public OfflineStartupTest {
protected:
    void SetUp() override
    {
        OfflineStartupTest::SetUp();
        // One row in every table, every column "1".
        for (const QString& t : kCleared) {
            // SQLite returns one row per column here, with the column name in field 1. Building
            // the insert from it keeps the fixture independent of the table layouts: columns A and
            // B give "(A,B) values ('1','1')".
            QSqlQuery info = dm.conClient().exec("PRAGMA table_info(" + t + ")");
            QStringList cols, vals;
            while (info.next()) {
                cols << info.value(1).toString();
                vals << "'1'";
            }
            ASSERT_FALSE(cols.isEmpty()) << s(t);
            dm.conClient().exec("insert into " + t + " (" + cols.join(',') + ") values (" + vals.join(',') + ")");
        }
        // Gives every DownLog row a position other than 0, so that a reset to 0, or a rollback to
        // 5, can be seen.
        dm.conClient().exec("update DownLog set DownLogNo=5");
        // A marker value: QTBill is not among the cleared tables, and its rows must still hold 42
        // afterwards.
        dm.conClient().exec("update QTBill set BillLine=42");
        set("ConnectSet", "ServerName", "127.0.0.1,54329");
        set("ConnectSet", "DBAName", "sa");
        set("ConnectSet", "DBAPSW", "xyz");
        set("SysSet", "ShopNo", "01");
        set("SysSet", "StoreNo", "01");
        set("SysSet", "OnOverOrderNo", "JB0120240305000001");
        set("SysSet", "OverFlag", "0");
        set("SysSet", "OnDate", "2024-03-05 09:00:00");
        set("SysSet", "OnOperatorNo", "1111000001");
        set("SysSet", "OnverBoxAmount", "570");
        for (const char* k : {"HavePrinter", "HaveScreen", "HaveCashBox"}) set("HardWareSet", k, "Y");
    }

    // Counts the DownLog rows at one position. Comparing the result with the table's full row
    // count proves that every row has that position.
    qint64 downLogAt(int position)
    {
        QSqlQuery q = dm.conClient().exec("select count(*) from DownLog where DownLogNo=:P", {{"P", position}});
        q.next();
        return q.value(0).toLongLong();
    }
};

TEST_F(ClearLocalDataTest, EmptiesTheTablesAndResetsTheKeys)
{
    const qint64 downLogRows = count("DownLog");
    // With an empty DownLog the later comparisons would hold as 0 equals 0 and prove nothing.
    ASSERT_GT(downLogRows, 0);
    ASSERT_TRUE(ClearLocalData(dm, clock));
    // One bill and one shift record waited for the upload: named, asked
    // again with No as the default, and kept in a copy of the file.
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    const auto& question = dir.prompter.entries.first();
    EXPECT_EQ(s(question.caption), "Hint");
    EXPECT_EQ(question.icon, PromptIcon::Question);
    EXPECT_TRUE(question.question && question.defaultNo);
    // Both counts of 1 come from the fixture's single rows in QTSaleOrder and QTOnOverOrder.
    EXPECT_EQ(s(question.text), "(1)Pos Bill,(1)Shift msg have not been up-sent to the server yet and will be lost by "
                                "clearing the data! A copy of the local database file is kept in SysFile first. Do "
                                "you still want to clear the data?");
    {
        // The copy is opened under a connection name of its own, because Qt identifies connections
        // by name and the till's file is still open through dm.
        Connection copy(QStringLiteral("clearedCopy"));
        copy.setEngine(SqlEngine::Local);
        QSqlDatabase d = copy.db();
        d.setDatabaseName(dir.path() + "/SysFile/Zarel-before-clearing-20240305-091500.db");
        // SQLite creates a file that is not there, so a successful open does not prove that the
        // copy was made; the row counts that follow do.
        ASSERT_TRUE(d.open());
        for (const QString& t : kCleared) EXPECT_EQ(count(copy, t), 1) << s(t) << " in the copy";
    }

    for (const QString& t : kCleared) EXPECT_EQ(count(t), 0) << s(t);
    // DownLog keeps its rows and only its positions go back to 0, unlike the tables in kCleared,
    // which lose theirs.
    EXPECT_EQ(count("DownLog"), downLogRows);
    EXPECT_EQ(downLogAt(0), downLogRows);
    QSqlQuery bills = dm.conClient().exec("select count(*) from QTBill where BillLine=42");
    bills.next();
    EXPECT_EQ(bills.value(0).toInt(), 2) << "QTBill stays untouched";

    // DBAName is listed to show that it survives while the server name and password are emptied.
    // The others move from the fixture's values to their reset state, for example OnverBoxAmount
    // from 570 to 0 and OverFlag from 0 to 1.
    static const struct {
        const char* section;
        const char* key;
        const char* value;
    } keys[] = {
        {"ConnectSet", "ServerName", ""}, {"ConnectSet", "DBAPSW", ""},      {"ConnectSet", "DBAName", "sa"},
        {"SysSet", "ShopNo", ""},         {"SysSet", "StoreNo", ""},         {"SysSet", "OnOverOrderNo", ""},
        {"SysSet", "OnDate", ""},         {"SysSet", "OnOperatorNo", ""},    {"SysSet", "OverFlag", "1"},
        {"SysSet", "OnverBoxAmount", "0"}, {"HardWareSet", "HavePrinter", "N"}, {"HardWareSet", "HaveScreen", "N"},
        {"HardWareSet", "HaveCashBox", "N"},
    };
    for (const auto& k : keys) EXPECT_EQ(s(get(k.section, k.key)), k.value) << k.section << "." << k.key;
}

TEST_F(ClearLocalDataTest, AFailureRollsEverythingBackAndSaysWhy)
{
    // With this table gone the clearing fails on a real SQL error, after the question has been
    // answered and the copy made.
    dm.conClient().exec("drop table QTShopTem");
    EXPECT_FALSE(ClearLocalData(dm, clock));

    // The first entry is the question about the waiting bill and shift, the second the failure
    // message.
    ASSERT_EQ(dir.prompter.entries.size(), 2);
    const auto& box = dir.prompter.entries.last();
    EXPECT_EQ(s(box.caption), "");
    EXPECT_EQ(box.icon, PromptIcon::Information);
    EXPECT_EQ(s(box.text), "Clearing the data failed,Reason: no such table: QTShopTem");

    for (const QString& t : kCleared) {
        // The dropped table can no longer be counted.
        if (t == "QTShopTem") continue;
        EXPECT_EQ(count(t), 1) << s(t) << " was rolled back";
    }
    EXPECT_EQ(downLogAt(5), count("DownLog"));
    // The settings lie in a file that a database rollback does not reach, so their old values are
    // checked separately.
    EXPECT_EQ(s(get("ConnectSet", "ServerName")), "127.0.0.1,54329");
    EXPECT_EQ(s(get("SysSet", "ShopNo")), "01");
    EXPECT_EQ(s(get("SysSet", "OverFlag")), "0");
    EXPECT_EQ(s(get("HardWareSet", "HavePrinter")), "Y");
}

// No to the second question, or a copy that cannot be made: nothing is
// cleared and the settings still name the shop and the shift.
TEST_F(ClearLocalDataTest, NoOrAFailedCopyClearsNothing)
{
    // After "No" the question is the only box. When the copy fails the answer was yes, so the
    // failure message follows as the second.
    static const struct {
        const char* what;
        bool answer;
        bool copyFails;
        int boxes;
    } cases[] = {{"No", false, false, 1}, {"the copy fails", true, true, 2}};
    const QString sysFile = dir.path() + "/SysFile";
    // Both cases share one fixture. That works because neither may clear anything, so the second
    // still finds one row in each table.
    for (const auto& c : cases) {
        // Drops the boxes of the previous case, which would otherwise add to the expected number.
        dir.prompter.clear();
        dir.prompter.answers = {c.answer};
        // A name that leads into a folder that is not there.
        const QString copy = sysFile + "/Zarel-before-clearing-20240305-091500.db";
        QFile::remove(copy);
        if (c.copyFails) {
            // The link takes the exact name that the copy will get and points into a folder that
            // does not exist, so the file cannot be created there. QFile::link needs the name to
            // be free, hence the remove before it.
            ASSERT_TRUE(QFile::link(sysFile + "/no-such-folder/x.db", copy)) << c.what;
        }
        EXPECT_FALSE(ClearLocalData(dm, clock)) << c.what;
        ASSERT_EQ(dir.prompter.entries.size(), c.boxes) << c.what;
        // QFile::exists follows links and would report false for this dangling one whatever
        // happened, so the failing case is judged by its message instead.
        if (c.copyFails)
            EXPECT_TRUE(dir.prompter.entries.last().text.startsWith("Clearing the data failed,Reason: "))
                << s(dir.prompter.entries.last().text);
        else
            EXPECT_FALSE(QFile::exists(copy)) << c.what << ": no copy";
        // Removes the dangling link itself, as it has no target.
        QFile::remove(copy);
        for (const QString& t : kCleared) EXPECT_EQ(count(t), 1) << c.what << ": " << s(t);
        EXPECT_EQ(s(get("SysSet", "ShopNo")), "01") << c.what;
        EXPECT_EQ(s(get("SysSet", "OverFlag")), "0") << c.what;
    }
}

// Nothing waiting for the upload: the main menu's one question was enough.
TEST_F(ClearLocalDataTest, NothingWaitingAsksNothingMore)
{
    // Emptying these two tables is enough to bring the count of waiting records to 0, although the
    // other tables still have their rows.
    dm.conClient().exec("delete from QTSaleOrder");
    dm.conClient().exec("delete from QTOnOverOrder");
    const WaitingUpload waiting = CountWaitingUpload(dm);
    // Confirms the starting point; otherwise an unexpected waiting record would show up only as a
    // surprising question further down.
    EXPECT_EQ(waiting.bills + waiting.shifts, 0);
    ASSERT_TRUE(ClearLocalData(dm, clock));
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

// ------------------------------------------------------------ head office

class OnlineStartupTest : public OfflineStartupTest {
protected:
    // Runs the same till against a head office database. The local file is opened first by the
    // base fixture, then the program directory is pointed at the test database, and only then does
    // dm connect.
    void SetUp() override
    {
        OfflineStartupTest::SetUp();
        dir.pointAt(db);
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
        // The functions under test behave differently offline, so a session that is not marked
        // online would make these tests check the wrong path.
        ASSERT_TRUE(dir.session.IsOnline);
    }

    const HeadOffice& ho = HeadOffice::get();
    PgTestDb db{QStringLiteral("startup")};
};

TEST_F(OnlineStartupTest, ShopFieldsAndServerTimeComeFromTheHeadOffice)
{
    set("SysSet", "ShopNo", "01");
    set("SysSet", "StoreNo", "01");
    set("SysSet", "OnDate", "");
    // A till clock in 2001 is decades from the server's time, so the tolerance of 120 seconds
    // cannot confuse the two. The checks compare the server with this machine's clock, which
    // therefore have to agree to within two minutes.
    SettableClock oldClock{QDateTime(QDate(2001, 1, 1), QTime(0, 0))};
    InitShopInfo(dm, oldClock);
    EXPECT_EQ(s(dir.session.ShopNo), "01");
    EXPECT_EQ(s(dir.session.ShopName), "Zarel Downtown");
    EXPECT_EQ(s(dir.session.StoreNo), "01");
    EXPECT_EQ(s(dir.session.StoreName), "Downtown store room");
    EXPECT_LT(std::abs(dir.session.OnDate.secsTo(QDateTime::currentDateTime())), 120)
        << "OnDate absent online is the server's time, not the till's";

    EXPECT_LT(std::abs(ServerNow(dm, oldClock).secsTo(QDateTime::currentDateTime())), 120);
    EXPECT_FALSE(TillDateMatchesServer(dm, oldClock));
    // With the real clock the dates match, which shows that the mismatch above came from the 2001
    // date.
    SystemClock now;
    EXPECT_TRUE(TillDateMatchesServer(dm, now));
}

TEST_F(OnlineStartupTest, CheckShopOnlineNeedsTheShopRow)
{
    // The last number has to be looked up as plain text. Joined into the statement, its quotes
    // would end the value and the added condition would be true for every row, so a shop would be
    // found.
    static const struct {
        const char* shop;
        bool ok;
    } cases[] = {{"01", true}, {"02", true}, {"99", false}, {"01' or '1'='1", false}};
    set("SysSet", "StoreNo", "01");
    for (const auto& c : cases) {
        set("SysSet", "ShopNo", c.shop);
        EXPECT_EQ(CheckShop(dm), c.ok) << c.shop;
    }
}

TEST_F(OnlineStartupTest, ShopOptionsAreRefreshedFromTheServer)
{
    // The changed values differ from what the settings hold next, so each key shows which side
    // won. The NULL stands for a text the head office has not filled in.
    db.exec("update \"DemoZarel\".qtsysset set PerJFAmount=12.5, HeaderExplain='Server line 2', Footer='Server foot',"
            " FooterExplain=NULL, PrintDiscount=0, BackDays=14");
    set("Options", "Header", "Local header");
    set("Options", "HeaderExplain", "");
    set("Options", "Footer", "");
    set("Options", "FooterExplain", "");
    set("Options", "PrintDiscount", "1");
    // Both flags are set to the opposite of what the refresh writes to the file: SPNotDiscount
    // becomes "1" there while the session stays false, and VIPNotDiscount becomes "0" while the
    // session stays true.
    dir.session.SPNotDiscount = false;
    dir.session.VIPNotDiscount = true;

    InitShopSysSet(dm);

    // Header keeps its local text, while HeaderExplain and Footer were empty and take the
    // server's. FooterExplain stays empty because the server has NULL. PrintDiscount is replaced
    // although it had a local value.
    static const struct {
        const char* key;
        const char* value;
    } keys[] = {
        {"Header", "Local header"},
        {"HeaderExplain", "Server line 2"},
        {"Footer", "Server foot"},
        {"FooterExplain", ""},
        {"PrintContent", "Name+Qty+Price+Amount"},
        {"PrintDiscount", "0"},
        {"PrintCardNo", "1"},
        {"PrintOrderNo", "1"},
        {"PrintDisAmount", "1"},
        {"PrintPOSEmployee", "1"},
        {"AmountPoint", "2"},
        {"PerJFAmount", "12.5"},
        {"SPNotDiscount", "1"},
        {"VIPNotDiscount", "0"},
        {"BackDays", "14"},
        {"Voucher", "1"},
    };
    for (const auto& k : keys) EXPECT_EQ(s(get("Options", k.key)), k.value) << k.key;

    const PosSession& ss = dir.session;
    EXPECT_EQ(ss.AmountPoint, 2);
    EXPECT_EQ(ss.PerJFAmount, 12.5);
    EXPECT_EQ(ss.BackDays, 14);
    EXPECT_TRUE(ss.Voucher);
    EXPECT_FALSE(ss.SPNotDiscount) << "kept from the settings until the next start";
    EXPECT_TRUE(ss.VIPNotDiscount) << "kept from the settings until the next start";

    // Offline nothing is refreshed.
    dir.session.IsOnline = false;
    set("Options", "BackDays", "3");
    // The local 3 would turn back into the server's 14 if this call still refreshed anything.
    InitShopSysSet(dm);
    EXPECT_EQ(s(get("Options", "BackDays")), "3");
}

TEST_F(OnlineStartupTest, RegisteringAShopTakesItOutOfTheFreeList)
{
    // A shop whose IsRegist is NULL must count as free too, so shop 03 is expected in the list.
    db.exec("update \"DemoZarel\".qtshop set IsRegist=NULL where ShopNo='03'");
    // Queries the server anew on each call, so the same helper shows the list before and after the
    // registration. Sorting makes the expected text independent of the row order.
    auto numbers = [&] {
        QStringList out;
        for (const ShopChoice& c : FreeShops(dm)) out << c.ShopNo + "=" + c.ShopName;
        out.sort();
        return out.join(';');
    };
    EXPECT_EQ(s(numbers()), "01=Zarel Downtown;03=Zarel Airport");

    const auto detail = ShopDetails(dm, "01");
    ASSERT_TRUE(detail.has_value());
    EXPECT_EQ(s(detail->ShopNo), "01");
    EXPECT_EQ(s(detail->StoreNo), "01");
    EXPECT_EQ(s(detail->ShopCode), "01");
    EXPECT_EQ(s(detail->ShopName), "Zarel Downtown");
    EXPECT_EQ(s(detail->StoreName), "Downtown store room");
    EXPECT_FALSE(ShopDetails(dm, "99").has_value());
    EXPECT_FALSE(ShopDetails(dm, "01' or '1'='1").has_value());

    // Has two effects, both checked below: the shop and store numbers go into the local settings,
    // and the shop is marked as registered at the head office, which takes it off the free list.
    RegisterShop(dm, detail->ShopNo, detail->StoreNo);
    EXPECT_EQ(s(numbers()), "03=Zarel Airport");
    EXPECT_EQ(s(get("SysSet", "ShopNo")), "01");
    EXPECT_EQ(s(get("SysSet", "StoreNo")), "01");
    QSqlQuery q = dm.conServer().exec("select IsRegist from QTShop where ShopNo='01'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

TEST_F(OnlineStartupTest, AnnouncementsOfTheLastFifteenDays)
{
    // The ages are reckoned from the server's own time, so the test does not depend on the day it
    // runs. The rows at 15 and 16 days sit on either side of the limit: the fifteenth day is still
    // shown, the sixteenth is not.
    db.exec("delete from \"DemoZarel\".fzaffiche;"
            "insert into \"DemoZarel\".fzaffiche (AfficheNo,AfficheDate,AfficheMan,AfficheSubject,AfficheContent) values"
            " ('A0', LOCALTIMESTAMP(0), 'Head office', '  Today  ', 'Line 1\nLine 2'),"
            " ('A15', LOCALTIMESTAMP(0) - interval '15 days', 'Head office', 'Fifteen', 'x'),"
            " ('A16', LOCALTIMESTAMP(0) - interval '16 days', 'Head office', 'Sixteen', 'x'),"
            " ('A45', LOCALTIMESTAMP(0) - interval '45 days', 'Head office', 'Old', 'x')");
    QStringList items;
    for (const AfficheItem& a : RecentAffiches(dm)) items << a.AfficheNo + "=" + a.Subject;
    items.sort();
    // The list trims the subject, "  Today  " becoming "Today", whereas the detail below returns
    // it with its spaces as stored.
    EXPECT_EQ(s(items.join(';')), "A0=Today;A15=Fifteen");

    const auto a = AfficheDetail(dm, "A0");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(s(a->AfficheSubject), "  Today  ");
    EXPECT_EQ(s(a->AfficheMan), "Head office");
    EXPECT_EQ(s(a->AfficheContent), "Line 1\nLine 2");
    EXPECT_EQ(a->AfficheDate, QDate::currentDate());
    EXPECT_FALSE(AfficheDetail(dm, "").has_value());
    EXPECT_FALSE(AfficheDetail(dm, "A0' or '1'='1").has_value());
}

} // namespace
