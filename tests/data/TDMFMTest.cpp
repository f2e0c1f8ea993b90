// The two connections of the data module and the switch between the work
// modes, against the demo head office and real local database files.
#include "data/DbError.h"
#include "data/ServerAddress.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "support/PageDamage.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zarel;
using namespace zarel::test;

namespace {

// Gives the first column of the first row as text. An empty result comes back as the marker "<no
// row>", so it can't be mistaken for a NULL or empty value, which turns into an empty string. A
// failing query throws DbError out of exec instead of returning here.
QString one(const Connection& c, const QString& sql, const QVariantMap& params = {})
{
    QSqlQuery q = c.exec(sql, params);
    return q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
}

// In PostgreSQL an account book is a schema, so current_schema() tells which book the connection
// works in. This goes to server connections alone: SQLite has no such function.
QString schemaOf(const Connection& c)
{
    return one(c, QStringLiteral("select current_schema()"));
}

} // namespace

// ---------------------------------------------------------------- addresses

TEST(ServerAddressTest, ParsesNamesAndDefaultsPorts)
{
    // For rows with valid false, host and port are not compared. Both a comma and a single colon
    // can split off the port: "db.shop.lan,1500" gives 1500 and "db.shop.lan:6000" gives 6000.
    // "::1" keeps its colons and takes the engine's default port. A named instance after a
    // backslash gets port 0 instead of a default.
    static const struct {
        QString name;
        SqlEngine engine;
        bool valid;
        QString host;
        int port;
    } cases[] = {
        {"", SqlEngine::PostgreSQL, true, "127.0.0.1", 5432},
        {".", SqlEngine::PostgreSQL, true, "127.0.0.1", 5432},
        {".", SqlEngine::SqlServer, true, "127.0.0.1", 1433},
        {".,54329", SqlEngine::PostgreSQL, true, "127.0.0.1", 54329},
        {"db.shop.lan", SqlEngine::PostgreSQL, true, "db.shop.lan", 5432},
        {"db.shop.lan,1500", SqlEngine::SqlServer, true, "db.shop.lan", 1500},
        {"db.shop.lan:6000", SqlEngine::PostgreSQL, true, "db.shop.lan", 6000},
        {"HQ\\SQLEXPRESS", SqlEngine::SqlServer, true, "HQ\\SQLEXPRESS", 0},
        {"::1", SqlEngine::PostgreSQL, true, "::1", 5432},
        {"host ", SqlEngine::PostgreSQL, true, "host ", 5432}, // blanks are part of the name
        {"host,", SqlEngine::PostgreSQL, false, "", 0},
        {"host,abc", SqlEngine::PostgreSQL, false, "", 0},
        {"host:70000", SqlEngine::PostgreSQL, false, "", 0},
    };
    for (const auto& c : cases) {
        const auto a = ServerAddress::parse(c.name, c.engine);
        // ASSERT, because after a mismatch the fields below might be read from an empty result.
        ASSERT_EQ(a.has_value(), c.valid) << c.name.toStdString();
        if (!a) continue;
        EXPECT_EQ(a->host, c.host) << c.name.toStdString();
        EXPECT_EQ(a->port, c.port) << c.name.toStdString();
    }
}

TEST(ServerAddressTest, EngineSetting)
{
    // An empty setting counts as PostgreSQL. Other names must match exactly: "postgres" gives no
    // engine at all and does not fall back to the default.
    EXPECT_EQ(headOfficeEngine(""), SqlEngine::PostgreSQL);
    EXPECT_EQ(headOfficeEngine("PostgreSQL"), SqlEngine::PostgreSQL);
    EXPECT_EQ(headOfficeEngine("SQLServer"), SqlEngine::SqlServer);
    EXPECT_FALSE(headOfficeEngine("postgres").has_value());
    EXPECT_FALSE(headOfficeEngine("Oracle").has_value());
}

// ----------------------------------------------------------- local database

TEST(OpenLocalDatabaseTest, MissingOrBrokenFileIsRefusedWithItsMessage)
{
    static const struct {
        const char* what;
        const char* content; // null: no file at all
        QString caption;
        PromptIcon icon;
        QString text;
    } cases[] = {
        {"missing file", nullptr, "Hint!", PromptIcon::Information, "Can not find the local database file!"},
        // SQLite would take an empty file for a new, empty database.
        {"empty file", "", "Hint!", PromptIcon::Information, "Can not find the local database file!"},
        {"text file", "just some text, not a database\n", "Error", PromptIcon::Error,
         "Can not connect with local server!"},
    };
    for (const auto& c : cases) {
        // A fresh program directory per case starts with an empty prompter, so the count of one
        // box below belongs to this case. dm is declared after dir and is destroyed before the
        // session and prompter it refers to.
        ProgramDir dir;
        TDMFM dm(dir.session, dir.prompter);
        // The program directory comes with a working database file, which has to go first.
        // Otherwise the missing-file case would open it.
        QFile::remove(dir.localDbPath());
        // The pointer is tested, not the text: nullptr leaves no file, while "" still creates one
        // of zero bytes.
        if (c.content) {
            // The file object ends with this block, which flushes and closes the file before
            // OpenLocalDatabase looks at it.
            QFile f(dir.localDbPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The 31 bytes of text become 6200, well beyond SQLite's 100-byte file header, so the
            // file is refused for its content and not for being too short. Repeating the empty
            // text still gives zero bytes.
            f.write(QByteArray(c.content).repeated(200));
        }
        EXPECT_FALSE(dm.OpenLocalDatabase(dir.localDbPath())) << c.what;
        EXPECT_FALSE(dm.conClient().isOpen()) << c.what;
        ASSERT_EQ(dir.prompter.entries.size(), 1) << c.what;
        EXPECT_EQ(dir.prompter.entries[0].caption, c.caption) << c.what;
        EXPECT_EQ(dir.prompter.entries[0].icon, c.icon) << c.what;
        EXPECT_EQ(dir.prompter.entries[0].text, c.text) << c.what;
    }
}

// A page of the bill lines overwritten with garbage: opening reads only the
// schema, so the check is what refuses the file, with what to do about it.
TEST(OpenLocalDatabaseTest, DamagedBillLinesAreRefusedWithWhatToDo)
{
    ProgramDir dir;
    {
        // This first data module lives in a block of its own, so that its connection is gone
        // before the file is overwritten underneath.
        TDMFM dm(dir.session, dir.prompter);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        // Each memo is over 300 characters, so the 40 lines take more than 12,000 bytes and spread
        // over several pages of SQLite's usual 4096 bytes. The dash after the number makes the
        // marker unique: "LINE-2-" does not occur inside "LINE-20-".
        for (int n = 1; n <= 40; ++n)
            dm.conClient().exec("insert into QTSaleOrderDetail (OrderNo,SerialNo,Memo) values ('XS0012024030500001',:N,:Memo)",
                              {{"N", n}, {"Memo", QStringLiteral("LINE-%1-").arg(n) + QString(300, 'x')}});
        // In WAL mode new rows can still sit in the log beside the database file. The checkpoint
        // moves them into the main file and cuts the log to nothing, so the marker can be found
        // there and no good copy of the page is left in the log to hide the damage.
        dm.conClient().execDirect("PRAGMA wal_checkpoint(TRUNCATE)");
        dm.conClient().close();
    }
    ASSERT_TRUE(OverwritePageHolding(dir.localDbPath(), "LINE-20-"));

    // A new data module opens the damaged file from scratch, with no pages cached from the
    // inserts.
    TDMFM dm(dir.session, dir.prompter);
    EXPECT_FALSE(dm.OpenLocalDatabase(dir.localDbPath()));
    EXPECT_FALSE(dm.conClient().isOpen());
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    const auto& box = dir.prompter.entries.first();
    EXPECT_EQ(box.caption, "Error");
    EXPECT_EQ(box.icon, PromptIcon::Error);
    // The reason in the middle of the message comes from the check itself, so only the fixed start
    // and end are compared.
    EXPECT_TRUE(box.text.startsWith("The local database file is damaged, the till can not work on it! Reason: "))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith("\r\nClose the program, keep a copy of SysFile/Zarel.db for the head office and put "
                                  "a sound copy of the file in its place, then start the program again."))
        << box.text.toStdString();
}

TEST(OpenLocalDatabaseTest, DeliveredFileOpensDurableWithLocalFunctions)
{
    ProgramDir dir;
    TDMFM dm(dir.session, dir.prompter);
    ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
    EXPECT_EQ(dm.conClient().engine(), SqlEngine::Local);
    // The WAL mode is stored in the database file. The three settings after it belong to the
    // connection, so opening has to set them each time, and they must be read over this same
    // connection.
    EXPECT_EQ(one(dm.conClient(), "PRAGMA journal_mode"), "wal");
    EXPECT_EQ(one(dm.conClient(), "PRAGMA synchronous"), "2"); // FULL
    EXPECT_EQ(one(dm.conClient(), "PRAGMA foreign_keys"), "1");
    EXPECT_EQ(one(dm.conClient(), "PRAGMA busy_timeout"), "5000");
    // DateDiff and CInt are not SQLite functions, so a value here proves that they were registered
    // on this connection. 2024 is a leap year: from 27 February over the 28th and 29th to 1 March
    // is 3 days.
    EXPECT_EQ(one(dm.conClient(), "select DateDiff('d','2024-02-27','2024-03-01')"), "3");
    EXPECT_EQ(one(dm.conClient(), "select CInt('12')"), "12");
    EXPECT_EQ(one(dm.conClient(), "select count(*) from sqlite_master where name='QTBill'"), "1");
    // Offline, the current connection is the local one.
    EXPECT_EQ(&dm.current(), &dm.conClient());

    // Opening another file replaces the first.
    const QString copy = dir.path() + "/Copy.db";
    ASSERT_TRUE(QFile::copy(dir.localDbPath(), copy));
    ASSERT_TRUE(dm.OpenLocalDatabase(copy));
    // The first row of database_list is the main database, and its third column is the path of the
    // file. That shows which file is really open, which the return value alone would not.
    QSqlQuery q = dm.conClient().exec("PRAGMA database_list");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(2).toString(), copy);
}

// ------------------------------------------------------------ head office

class HeadOfficeTest : public ::testing::Test {
protected:
    // The members are built before this body runs, so db exists when the settings are pointed at
    // it. They are destroyed in reverse order, so dm and its connections go while dir and db still
    // exist.
    HeadOfficeTest() { dir.pointAt(db); }

    // Passes the server and the login but no database name. That comes from the settings which
    // pointAt prepared, so a test changes database by calling pointAt again.
    bool connect() { return dm.ConnectServer(ho.serverName(), ho.admin, ho.password); }

    const HeadOffice& ho = HeadOffice::get();
    PgTestDb db{QStringLiteral("tdmfm")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(HeadOfficeTest, ConnectServerSelectsThePosAccountBook)
{
    // Both hooks write into one list, so it records the order of the calls as well as their texts.
    // They have to be set before connecting.
    QStringList progress;
    dm.progress.show = [&](const QString& t) { progress << "show:" + t; };
    dm.progress.hide = [&] { progress << "hide"; };

    ASSERT_TRUE(connect()) << dm.lastError().toStdString();
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_TRUE(dir.session.IsDemoData);
    EXPECT_EQ(dm.conServer().engine(), SqlEngine::PostgreSQL);
    EXPECT_EQ(schemaOf(dm.conServer()), "DemoZarel");
    EXPECT_EQ(&dm.current(), &dm.conServer());
    // Business tables of the book are reached unqualified.
    EXPECT_NE(one(dm.conServer(), "select count(*) from QTShop"), "<no row>");
    // Command time-out of the server connection.
    EXPECT_EQ(one(dm.conServer(), "select current_setting('statement_timeout')"), "80s");
    // Comparing the whole list proves one show followed by one hide, so the notice is not left
    // standing after a successful connection.
    EXPECT_EQ(progress, (QStringList{"show:Connecting with the server ,please wait...........", "hide"}));
}

TEST_F(HeadOfficeTest, DemoDataOnlyForBooksBeginningWithDemo)
{
    // Only a name that begins with "Demo" in exactly this case counts as demo data: "ZarelDemo"
    // has it in the wrong place and "DEMOZarel" in the wrong case.
    static const struct {
        QString book;
        bool demo;
    } cases[] = {
        {"demoZarel", false}, {"DEMOZarel", false}, {"ZarelDemo", false}, {"Demo", true}, {"DemoZarel", true},
    };
    QString current = QStringLiteral("DemoZarel");
    for (const auto& c : cases) {
        // The schema and its AccountInfo row are renamed together, since the book is looked up by
        // DBName and then entered as a schema. Each row renames from the name the row before left,
        // which current keeps.
        db.exec(QStringLiteral("ALTER SCHEMA \"%1\" RENAME TO \"%2\";"
                               "UPDATE msdb.AccountInfo SET DBName='%2' WHERE DBName='%1'")
                    .arg(current, c.book));
        current = c.book;
        // The flag starts as the opposite of what is expected, so the check passes only if
        // ConnectServer sets it. For "Demo" it starts false and must become true.
        dir.session.IsDemoData = !c.demo;
        ASSERT_TRUE(connect()) << c.book.toStdString() << " " << dm.lastError().toStdString();
        EXPECT_EQ(dir.session.IsDemoData, c.demo) << c.book.toStdString();
        EXPECT_EQ(schemaOf(dm.conServer()), c.book);
    }
}

TEST_F(HeadOfficeTest, FirstMarkedBookWins)
{
    // A second marked book with a smaller account number comes first.
    // (The tills' login gets into a new book as headoffice/update-till-rights lets it.)
    db.exec("CREATE SCHEMA \"AaBook\";"
            "INSERT INTO msdb.AccountInfo (AccountNo, AccountName, DBName, PosFlag) VALUES ('00', 'a', 'AaBook', 1);"
            "GRANT USAGE ON SCHEMA \"AaBook\" TO " + HeadOffice::get().admin);
    ASSERT_TRUE(connect());
    EXPECT_EQ(schemaOf(dm.conServer()), "AaBook");
    EXPECT_FALSE(dir.session.IsDemoData);
    QString name;
    // The lookup can also be called on its own over the open connection. It gives the name through
    // its argument and must agree with the book ConnectServer chose.
    ASSERT_TRUE(dm.FindAccountBook(name));
    EXPECT_EQ(name, "AaBook");
}

TEST_F(HeadOfficeTest, AccountBookFailuresShowTheirMessagesInOrder)
{
    // Each row spoils the head office in one way. The first message names the cause, and the same
    // general message about the account book follows it in all rows.
    static const struct {
        const char* what;
        const char* sql;
        QString first;
    } cases[] = {
        {"no marked book", "UPDATE msdb.AccountInfo SET PosFlag=0",
         "The POS account book is not found! Set it in the server please!"},
        {"null flags", "UPDATE msdb.AccountInfo SET PosFlag=NULL",
         "The POS account book is not found! Set it in the server please!"},
        {"missing schema", "UPDATE msdb.AccountInfo SET DBName='NoSuchBook' WHERE PosFlag=1",
         "Can not connect with the POS account book!"},
        {"schema of another case", "ALTER SCHEMA \"DemoZarel\" RENAME TO \"demozarel\"",
         "Can not connect with the POS account book!"},
    };
    for (const auto& c : cases) {
        // Every row changes the head office's data for good, so each gets a new database and none
        // sees the damage of the row before.
        PgTestDb fresh(QStringLiteral("books"));
        dir.pointAt(fresh);
        fresh.exec(QString::fromUtf8(c.sql));
        dir.prompter.clear();
        dir.session.IsOnline = false;
        EXPECT_FALSE(connect()) << c.what;
        EXPECT_FALSE(dir.session.IsOnline) << c.what;
        ASSERT_EQ(dir.prompter.entries.size(), 2) << c.what;
        // The order counts: the cause is shown first, then its consequence.
        EXPECT_EQ(dir.prompter.texts(), (QStringList{c.first, "Can not get the data of account book!"})) << c.what;
        for (const auto& e : dir.prompter.entries) {
            EXPECT_EQ(e.caption, "Error") << c.what;
            EXPECT_EQ(e.icon, PromptIcon::Error) << c.what;
        }
    }
}

TEST_F(HeadOfficeTest, RefusedOrUnreachableServerFailsQuicklyWithoutMessage)
{
    static const struct {
        const char* what;
        QString engine;
        QString server; // empty: the head office
        QString password; // empty: the right one
    } cases[] = {
        {"wrong password", "PostgreSQL", "", "not-the-password"},
        {"nothing listens", "PostgreSQL", "127.0.0.1,1", ""},
        {"port not a number", "PostgreSQL", "127.0.0.1,x", ""},
        {"unknown engine", "Oracle", "", ""},
        {"SQL Server, nothing listens", "SQLServer", "127.0.0.1,1", ""},
    };
    // Each row begins with a good connection. The closed conServer at the end therefore proves
    // that a failed attempt drops the old connection and does not leave the till working on it.
    for (const auto& c : cases) {
        WriteSetting(dir.settingsPath(), "ConnectSet", "Engine", "PostgreSQL");
        ASSERT_TRUE(connect()) << c.what;
        WriteSetting(dir.settingsPath(), "ConnectSet", "Engine", c.engine);
        dir.prompter.clear();
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(dm.ConnectServer(c.server.isEmpty() ? ho.serverName() : c.server, ho.admin,
                                      c.password.isEmpty() ? ho.password : c.password))
            << c.what;
        // The limit leaves room for a slow machine, but a wait without end on a dead address would
        // break it.
        EXPECT_LT(t.elapsed(), 10000) << c.what;
        // ConnectServer shows no box for a refused link. The reason is left in lastError for the
        // caller to show, unlike the account book failures, which show their own.
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.what;
        EXPECT_FALSE(dm.conServer().isOpen()) << c.what;
        EXPECT_FALSE(dm.lastError().isEmpty()) << c.what;
        // The error text can end up on the screen as the reason of a failed switch, so it must not
        // carry the password.
        EXPECT_FALSE(dm.lastError().contains(ho.password)) << c.what;
    }
}

TEST_F(HeadOfficeTest, TestServerConnectionUsesItsOwnConnection)
{
    ASSERT_TRUE(connect());
    // Qt keeps its named connections in one list for the whole program. Taking it before the loop
    // lets each case show that the trial connection was removed again, after a failure too.
    const QStringList before = QSqlDatabase::connectionNames();
    // An empty catalog tries the login alone. With a name, the book must exist as well.
    static const struct {
        const char* what;
        QString password; // empty: the right one
        QString catalog;
        bool ok;
    } cases[] = {
        {"no catalog", "", "", true},
        {"msdb", "", "msdb", true},
        {"account book", "", "ZarelShop", true},
        {"missing catalog", "", "NoSuchBook", false},
        {"wrong password", "bad", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dm.TestServerConnection(ho.serverName(), ho.admin,
                                          c.password.isEmpty() ? ho.password : c.password, c.catalog),
                  c.ok)
            << c.what << ": " << dm.lastError().toStdString();
        EXPECT_EQ(QSqlDatabase::connectionNames(), before) << c.what;
    }
    // conServer stays where it was.
    EXPECT_TRUE(dm.conServer().isOpen());
    EXPECT_EQ(schemaOf(dm.conServer()), "DemoZarel");
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(HeadOfficeTest, UseDatabaseNeedsAnExistingBook)
{
    // msdb is a schema in the same database here, not a database of its own, so a connection can
    // start there and move to a book later.
    ASSERT_TRUE(dm.OpenServerConnection(dm.conServer(), ho.serverName(), ho.admin, "msdb", ho.password));
    EXPECT_EQ(schemaOf(dm.conServer()), "msdb");
    // The rows run in order on one connection. After "ZarelShop" the three refused names must
    // leave it in that book, and the last row shows that it can still move on. Names are compared
    // with their case, so "zarelshop" is not "ZarelShop".
    static const struct {
        QString book;
        bool ok;
        QString schemaAfter;
    } cases[] = {
        {"ZarelShop", true, "ZarelShop"},
        {"NoSuchBook", false, "ZarelShop"},
        {"zarelshop", false, "ZarelShop"},
        {"Demo\"Zarel", false, "ZarelShop"},
        {"DemoZarel", true, "DemoZarel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dm.UseDatabase(dm.conServer(), c.book), c.ok) << c.book.toStdString();
        EXPECT_EQ(schemaOf(dm.conServer()), c.schemaAfter) << c.book.toStdString();
    }
    // The local connection has no account books, so the call is refused with false and without a
    // box or an exception.
    EXPECT_FALSE(dm.UseDatabase(dm.conClient(), "DemoZarel"));
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(HeadOfficeTest, SwitchingBackOnlineFindsTheBookAgain)
{
    // No connect() comes before this: the switch takes server, login and password from the
    // settings. The session starts offline, so the first call goes online and each further success
    // flips the mode.
    ASSERT_TRUE(dm.SwitchWorkMode()) << dir.prompter.texts().join('|').toStdString();
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_EQ(schemaOf(dm.conServer()), "DemoZarel");

    ASSERT_TRUE(dm.SwitchWorkMode());
    EXPECT_FALSE(dir.session.IsOnline);
    EXPECT_TRUE(dm.conServer().isOpen()); // left as it was
    // The current connection follows the session's mode, not which connections are open: the
    // server link is still up here.
    EXPECT_EQ(&dm.current(), &dm.conClient());

    // Head office moves the till to another book while it works offline.
    db.exec("UPDATE msdb.AccountInfo SET PosFlag=CASE WHEN DBName='ZarelShop' THEN 1 ELSE 0 END");
    // The server connection is still open in DemoZarel from before. Landing in ZarelShop shows
    // that going online looks the book up again and does not reuse the old one.
    ASSERT_TRUE(dm.SwitchWorkMode());
    EXPECT_TRUE(dir.session.IsOnline);
    EXPECT_FALSE(dir.session.IsDemoData);
    EXPECT_EQ(schemaOf(dm.conServer()), "ZarelShop");
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(HeadOfficeTest, SwitchReadsSealedOrScrambledPassword)
{
    static const struct {
        const char* what;
        bool sealed;
    } cases[] = {{"scrambled", false}, {"sealed", true}};
    for (const auto& c : cases) {
        // Both stored forms must lead back to the same password at the switch. Sealing also takes
        // the settings path, scrambling needs the password alone.
        const QString stored =
            c.sealed ? SealDbaPassword(dir.settingsPath(), ho.password) : ScramblePassword(ho.password);
        WriteSetting(dir.settingsPath(), "ConnectSet", "DBAPSW", stored);
        // The first row leaves the session online. Without this reset the second switch would go
        // offline and never read the password.
        dir.session.IsOnline = false;
        EXPECT_TRUE(dm.SwitchWorkMode()) << c.what << ": " << dir.prompter.texts().join('|').toStdString();
        EXPECT_TRUE(dir.session.IsOnline) << c.what;
    }
}

TEST_F(HeadOfficeTest, FailedSwitchStaysOfflineWithItsReason)
{
    // The whole sentence is compared, with its leading blank and the "!." at its end, where the
    // reason's own mark meets the full stop.
    const QString failed = " switching to [linked-net sale] has failed,Reason: can not connect with the server!.";
    // A null key changes no setting and an empty sql runs nothing, so each row breaks one thing
    // only.
    static const struct {
        const char* what;
        const char* key;
        QString value;
        const char* sql;
        QStringList before; // messages shown before the switch's own
    } cases[] = {
        {"wrong password", "DBAPSW", "wrong", "", {}},
        {"nothing listens", "ServerName", "127.0.0.1,1", "", {}},
        {"no marked book", nullptr, "", "UPDATE msdb.AccountInfo SET PosFlag=0",
         {"The POS account book is not found! Set it in the server please!", "Can not get the data of account book!"}},
    };
    for (const auto& c : cases) {
        PgTestDb fresh(QStringLiteral("switch"));
        // The third row can reach its account book messages only if this also replaces the
        // password and server name which the rows before set.
        dir.pointAt(fresh);
        if (c.key) WriteSetting(dir.settingsPath(), "ConnectSet", c.key, c.value);
        if (*c.sql) fresh.exec(QString::fromUtf8(c.sql));
        dir.prompter.clear();
        dir.session.IsOnline = false;
        EXPECT_FALSE(dm.SwitchWorkMode()) << c.what;
        EXPECT_FALSE(dir.session.IsOnline) << c.what;
        // The switch adds exactly one box of its own after those listed in before. For the
        // unmarked book that makes three.
        ASSERT_EQ(dir.prompter.entries.size(), c.before.size() + 1) << c.what;
        EXPECT_EQ(dir.prompter.texts().mid(0, c.before.size()), c.before) << c.what;
        const auto& last = dir.prompter.entries.last();
        // The switch reports its failure as a hint with the information icon, while the account
        // book failures before it use "Error".
        EXPECT_EQ(last.caption, "Hint") << c.what;
        EXPECT_EQ(last.icon, PromptIcon::Information) << c.what;
        EXPECT_EQ(last.text, failed) << c.what;
    }
}

TEST_F(HeadOfficeTest, FailedSwitchWithUnknownEngineGivesTheErrorAsReason)
{
    WriteSetting(dir.settingsPath(), "ConnectSet", "Engine", "Oracle");
    EXPECT_FALSE(dm.SwitchWorkMode());
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    // Here the reason is the error itself and not the general "can not connect with the server!",
    // so whoever reads it learns which setting to change.
    EXPECT_EQ(dir.prompter.entries[0].text,
              " switching to [linked-net sale] has failed,Reason: Unknown database engine \"Oracle\" in "
              "ConnectSet.Engine.");
}

TEST_F(HeadOfficeTest, ProbeTellsABrokenLinkFromAHealthyOne)
{
    EXPECT_FALSE(dm.ProbeConnection(dm.conServer())); // never opened
    ASSERT_TRUE(connect());
    EXPECT_TRUE(dm.ProbeConnection(dm.conServer()));
    // The number of the server process behind this link. It has to be read now, since nothing can
    // be asked over the link once the process has ended.
    const QString pid = one(dm.conServer(), "select pg_backend_pid()");

    // A second connection must do the ending, because it has to survive to report the result.
    // PostgreSQL lets a login end its own sessions, so the same login will do.
    Connection killer(QStringLiteral("killer"));
    ASSERT_TRUE(dm.OpenServerConnection(killer, ho.serverName(), ho.admin, "DemoZarel", ho.password));
    // The second argument makes the server wait up to 5000 ms until the process is gone, and
    // "true" means that it is. Without the wait the probe below could still meet a living link.
    EXPECT_EQ(one(killer, "select pg_terminate_backend(CAST(:Pid AS integer), 5000)", {{"Pid", pid}}), "true");

    QElapsedTimer t;
    t.start();
    // The client has not noticed the loss yet, so the probe must really talk to the server to find
    // out. It also has to give up quickly, as a cashier would be waiting.
    EXPECT_FALSE(dm.ProbeConnection(dm.conServer()));
    EXPECT_LT(t.elapsed(), 5000);
    // The other link still answers, so the failure above lies in the one connection and not in the
    // server.
    EXPECT_TRUE(dm.ProbeConnection(killer));
    // A business query on the broken link is a database error, not a hang.
    EXPECT_THROW(dm.conServer().exec("select count(*) from QTShop"), DbError);
}
