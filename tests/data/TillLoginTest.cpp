// The till's login at the head office: the tills' role holds exactly the
// rights of headoffice/sql/till-rights.sql (read from the server's catalog),
// the server refuses everything else a stolen till could try, and the role
// is taken only over TLS with the head office's certificate checked.
#include "app/Clock.h"
#include "app/StartupSequence.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "support/MasterData.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"
#include "sync/TillBills.h"
#include "sync/Upload.h"

#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace zarel::test {
namespace {

// Tests the tills' role against a running PostgreSQL server from both ends. One test compares the
// rights in the server's catalog with a hand-kept list. The others connect a till through TDMFM
// and look at what the server or the till itself refuses, and at what still works. Those tests
// share a fixture holding a fresh database, a program directory with its settings file, and the
// data module built on them. TLS settings go into that file before a connection is made, so a test
// writes them first and connects afterwards. Results are mostly read back through the separate
// administrator view, so they do not depend on the role under test.
const HeadOffice& ho() { return HeadOffice::get(); }

// What the tills' role may do in one account book: one line per right, as
// the catalog query below writes them. A right added to till-rights.sql is
// added here too, on purpose.
QStringList bookRights(const QString& b)
{
    // The lines must match the catalog query's output character for character. The book's name
    // keeps its capitals because the schema was created quoted, while table and column names are
    // lower case because PostgreSQL folds unquoted names: DemoZarel and jbgoods give
    // "DemoZarel.jbgoods: SELECT".
    QStringList r{QStringLiteral("schema %1: USAGE").arg(b)};
    for (const char* t : {"jbgoods", "jbgoodstype", "jbclothbarcode", "jbcolor", "jbcgroup", "jbcgroupdetail",
                          "jbsize", "jbsgroup", "jbsgroupdetail", "ckcurrstorecs", "jbstore", "jbemployee",
                          "jborgan", "qtshop", "qtshoptem", "qtcashier", "qtcashierright", "qtsysset", "qtcards",
                          "qtcarddiscount", "qtvoucher", "qtsaleorder", "qtsaleorderdetail", "qtonoverorder",
                          "fzaffiche"})
        r << QStringLiteral("%1.%2: SELECT").arg(b, QLatin1String(t));
    // Rights on single columns: the query prints a column only when the role lacks the same right
    // on the whole table. These four columns can be read while "SELECT * FROM JBUser" is still
    // refused, which a test below relies on.
    r << QStringLiteral("%1.jbuser.userno: SELECT").arg(b) << QStringLiteral("%1.qtaddcardamount.addcardno: SELECT").arg(b)
      << QStringLiteral("%1.qtaddcardamount.cardscode: SELECT").arg(b)
      << QStringLiteral("%1.qtpointoffset.offsetno: SELECT").arg(b);
    // Rights to insert whole rows. qtspendconflict is missing from the SELECT list above, so a
    // till can add to that table but not read it.
    for (const char* t : {"qtsaleorder", "qtsaleorderdetail", "qtonoverorder", "qtspendconflict"})
        r << QStringLiteral("%1.%2: INSERT").arg(b, QLatin1String(t));
    // Appends one line per column to r, which it captures by reference. For example qtvoucher,
    // UPDATE and isback give "DemoZarel.qtvoucher.isback: UPDATE".
    auto columns = [&](const char* table, const char* privilege, std::initializer_list<const char*> cols) {
        for (const char* c : cols)
            r << QStringLiteral("%1.%2.%3: %4").arg(b, QLatin1String(table), QLatin1String(c), QLatin1String(privilege));
    };
    // cardscode is left out on purpose of the columns that may be updated: the refusal test
    // expects a change of a card's code to fail.
    columns("qtcards", "UPDATE", {"totalsaleamount", "totalsalecount", "pointtotal", "amount", "password", "downlogno"});
    // The running totals and points are not among the columns a new card may be given. The
    // spelling "birhtdate" has to stay, since it is compared with the column name in the catalog.
    columns("qtcards", "INSERT", {"cardno", "cardscode", "holdername", "cardtype", "salestype", "discount", "password",
                                  "sex", "senddate", "begindate", "birhtdate", "telephone", "address", "postno",
                                  "idcardtype", "idcardno", "sendoperator", "amount", "stopflag", "downlogno"});
    columns("qtaddcardamount", "INSERT", {"addcardno", "cardscode", "adddate", "operator", "endamount", "amount"});
    columns("qtpointoffset", "INSERT", {"offsetno", "cardscode", "points"});
    columns("qtvoucher", "UPDATE", {"isback", "downlogno"});
    // The price column srefprice is absent, so a till can count sales on a goods row but an update
    // of its price is refused.
    columns("jbgoods", "UPDATE", {"finishsaleqty", "salesqty", "salestype", "sbegindate", "senddate"});
    columns("qtcashier", "UPDATE", {"password"});
    columns("qtshop", "UPDATE", {"isregist"});
    // The query prints argument names as well as types, so renaming an argument of one of these
    // functions makes the comparison fail just as a new argument would.
    r << QStringLiteral("%1.p_qtselectgoods(goods text, selecttype integer): EXECUTE").arg(b);
    r << QStringLiteral("%1.p_qtselectgoodspage(goods text, selecttype integer, afterstep text, aftercode text, "
                        "afterno text, pagesize integer): EXECUTE")
             .arg(b);
    r << QStringLiteral("%1.p_qtselectgoodschoicepage(goods text, selecttype integer, afterstep text, aftercode text, "
                        "afterno text, pagesize integer): EXECUTE")
             .arg(b);
    return r;
}

// Everything the role may do in the database, from the catalog: table,
// column (beyond the table's), sequence, function, schema and database
// rights, role attributes and memberships. Objects of extensions and of the
// system schemas are left out.
const char* const kRightsQuery = R"(
with ours as (
  select n.oid, n.nspname from pg_namespace n
   where n.nspname !~ '^pg_' and n.nspname <> 'information_schema'),
rels as (
  select c.oid, o.nspname, c.relname, c.relkind from pg_class c join ours o on o.oid = c.relnamespace
   where c.relkind in ('r','v','m','S','p','f')
     and not exists (select 1 from pg_depend d where d.objid = c.oid and d.deptype = 'e')),
r(x) as (
  select format('%s.%s: %s', nspname, relname, p) from rels,
         unnest(array['SELECT','INSERT','UPDATE','DELETE','TRUNCATE','REFERENCES','TRIGGER']) p
   where relkind <> 'S' and has_table_privilege(:'till', oid, p)
  union all
  select format('%s.%s.%s: %s', o.nspname, o.relname, a.attname, p)
    from rels o join pg_attribute a on a.attrelid = o.oid and a.attnum > 0 and not a.attisdropped,
         unnest(array['SELECT','INSERT','UPDATE','REFERENCES']) p
   where o.relkind <> 'S' and has_column_privilege(:'till', o.oid, a.attnum, p)
     and not has_table_privilege(:'till', o.oid, p)
  union all
  select format('%s.%s: %s', nspname, relname, p) from rels, unnest(array['USAGE','SELECT','UPDATE']) p
   where relkind = 'S' and has_sequence_privilege(:'till', oid, p)
  union all
  select format('%s.%s(%s): EXECUTE', o.nspname, f.proname, pg_get_function_identity_arguments(f.oid))
    from pg_proc f join ours o on o.oid = f.pronamespace
   where not exists (select 1 from pg_depend d where d.objid = f.oid and d.deptype = 'e')
     and has_function_privilege(:'till', f.oid, 'EXECUTE')
  union all
  select format('schema %s: %s', nspname, p) from ours, unnest(array['USAGE','CREATE']) p
   where has_schema_privilege(:'till', oid, p)
  union all
  select 'database: CREATE' where has_database_privilege(:'till', current_database(), 'CREATE')
  union all
  select 'role: ' || a from pg_roles,
         unnest(array[case when rolsuper then 'SUPERUSER' end, case when rolcreaterole then 'CREATEROLE' end,
                      case when rolcreatedb then 'CREATEDB' end, case when rolreplication then 'REPLICATION' end,
                      case when rolbypassrls then 'BYPASSRLS' end, case when rolinherit then 'INHERIT' end]) a
   where rolname = :'till' and a is not null
  union all
  select 'member of ' || g.rolname from pg_auth_members m join pg_roles g on g.oid = m.roleid
    join pg_roles u on u.oid = m.member where u.rolname = :'till')
select string_agg(x, E'\n' order by x) from r)";

TEST(TillRoleTest, HoldsExactlyTheRightsATillUses)
{
    // The rights are read from a database of the test's own, so grants made by other tests can't
    // show up in the comparison.
    PgTestDb db(QStringLiteral("tillrights"));
    // The query marks the role as :'till', which is psql's notation for a quoted variable. It is
    // sent through Qt here, so the quoted role name is put in as text at each place.
    const QString sql = QString::fromLatin1(kRightsQuery).replace(QStringLiteral(":'till'"),
                                                                  QLatin1Char('\'') + ho().admin + QLatin1Char('\''));
    // The query returns one text with a right on each line. Skipping empty parts makes a role
    // without rights an empty list instead of a list with one empty entry.
    const QStringList got = AdminValue(ho(), db.name(), sql).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList want{QStringLiteral("schema msdb: USAGE"), QStringLiteral("msdb.accountinfo: SELECT"),
                     // PostgreSQL's default for every login; the till creates nothing there.
                     QStringLiteral("schema public: USAGE")};
    want << bookRights(QStringLiteral("DemoZarel")) << bookRights(QStringLiteral("ZarelShop"));
    // Sets make the comparison independent of order and let both directions be taken by
    // subtraction. An extra grant of UPDATE on qtsaleorder would appear in more as
    // "DemoZarel.qtsaleorder: UPDATE"; a forgotten grant would appear in lacking.
    const QSet<QString> gotSet(got.begin(), got.end()), wantSet(want.begin(), want.end());
    QStringList more = (gotSet - wantSet).values(), lacking = (wantSet - gotSet).values();
    // A QSet has no stable order, so the differences are sorted to keep the failure text readable
    // and the same from run to run.
    more.sort();
    lacking.sort();
    EXPECT_TRUE(more.isEmpty()) << "the tills' role can do more than a till uses:\n" << s(more.join('\n'));
    EXPECT_TRUE(lacking.isEmpty()) << "the tills' role lacks:\n" << s(lacking.join('\n'));
}

// A till online as the tills' role on a fresh copy of the demo head office.
class TillLoginTest : public ::testing::Test {
protected:
    // Opens only the local database. Each test connects to the head office itself, because some
    // must change the TLS settings first. A failed assertion here keeps the test body from
    // running.
    void SetUp() override
    {
        dir.pointAt(pg);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    }

    // Writes one key of [ConnectSet] to the till's settings file. It affects the next connection,
    // not one that is already open.
    void setting(const char* key, const QString& value)
    {
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QLatin1String(key), value);
    }

    // Logs in as the tills' role. The server can be replaced to reach the head office through
    // another address, as the certificate test does.
    bool connect(const QString& server = ho().serverName())
    {
        return dm.ConnectServer(server, ho().admin, ho().password);
    }

    // The text the head office gives for `sql` run by the till; empty when it ran.
    QString refusal(const QString& sql)
    {
        // execDirect reports a refusal by throwing DbError, so the empty text at the end is
        // reached only when the server carried the statement out.
        try {
            dm.conServer().execDirect(sql);
        } catch (const DbError& e) {
            return e.text();
        }
        return QString();
    }

    // The order of the members matters: dm is built from dir's session and prompter, so dir must
    // come before it. Destruction runs backwards, so the database outlives the data module
    // connected to it.
    PgTestDb pg{QStringLiteral("tilllogin")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(TillLoginTest, TheServerRefusesWhatNoTillDoes)
{
    // A schema in the same database for which nothing is granted to the tills' role. The quotes
    // keep its capitals, which is how the name appears in the expected refusal.
    pg.exec(QStringLiteral("CREATE SCHEMA \"OtherBook\"; CREATE TABLE \"OtherBook\".Secrets (x text);"
                           "INSERT INTO \"OtherBook\".Secrets VALUES ('s')"));
    ASSERT_TRUE(connect()) << s(dm.lastError());
    // Kept to compare after the loop, where an unchanged count shows that none of the statements
    // removed or added a bill.
    const QString orders = scalar(dm.conServer(), QStringLiteral("select count(*) from QTSaleOrder")).toString();
    // The expected text tells which check refused the statement. DROP and ALTER need ownership, so
    // they report "must be owner", while missing grants report "permission denied". The read from
    // another database fails for a different reason: PostgreSQL does not support such references
    // at all.
    static const struct {
        const char* what;
        const char* sql;
        const char* refusal; // a part of the server's text
    } cases[] = {
        {"drop a table", "DROP TABLE QTSaleOrder", "must be owner of table qtsaleorder"},
        {"create a table", "CREATE TABLE Evil (x integer)", "permission denied for schema"},
        {"alter a table", "ALTER TABLE QTCards ADD COLUMN Evil integer", "must be owner of table qtcards"},
        {"empty a table", "TRUNCATE QTSaleOrder", "permission denied for table qtsaleorder"},
        {"change a bill", "UPDATE QTSaleOrder SET Amount=0", "permission denied for table qtsaleorder"},
        {"change a bill's line", "UPDATE QTSaleOrderDetail SET Price=0", "permission denied for table qtsaleorderdetail"},
        {"change a card's code", "UPDATE QTCards SET CardsCode='8800000001' WHERE CardsCode='8800000002'",
         "permission denied for table qtcards"},
        {"delete a bill", "DELETE FROM QTSaleOrder", "permission denied for table qtsaleorder"},
        {"delete a bill's lines", "DELETE FROM QTSaleOrderDetail", "permission denied for table qtsaleorderdetail"},
        {"delete a card", "DELETE FROM QTCards", "permission denied for table qtcards"},
        {"change a price", "UPDATE JBGoods SET SRefPrice=0", "permission denied for table jbgoods"},
        {"grant a cashier a right", "INSERT INTO QTCashierRight (CashierNo,RightID) VALUES ('1111000002',99)",
         "permission denied for table qtcashierright"},
        {"move the account book", "UPDATE msdb.AccountInfo SET PosFlag=1", "permission denied for table accountinfo"},
        {"set the change counter back", "SELECT setval('downlog_seq', 1)", "permission denied for sequence downlog_seq"},
        {"read another database", "SELECT * FROM zarel_tpl.\"DemoZarel\".QTCards", "cross-database references"},
        {"read a schema that is no account book", "SELECT * FROM \"OtherBook\".Secrets",
         "permission denied for schema OtherBook"},
        {"read the head office's users", "SELECT * FROM JBUser", "permission denied for table jbuser"},
        {"read the logins' passwords", "SELECT rolpassword FROM pg_authid", "permission denied for table pg_authid"},
        {"read a server file", "SELECT pg_read_file('postgresql.conf')", "permission denied for function pg_read_file"},
        {"write a server file", "COPY QTCards TO '/tmp/zarel-cards'", "pg_write_server_files"},
        {"create a role", "CREATE ROLE evil LOGIN", "permission denied to create role"},
        {"create a schema", "CREATE SCHEMA evil", "permission denied for database"},
        {"create a function", "CREATE FUNCTION public.evil() RETURNS integer LANGUAGE sql AS 'select 1'",
         "permission denied for schema public"},
        {"run the demo generator", "CALL public.zarel_demo_data('small', 0.5)",
         "permission denied for procedure zarel_demo_data"},
    };
    for (const auto& c : cases) {
        const QString text = refusal(QString::fromLatin1(c.sql));
        // A statement that ran gives an empty text, which contains none of the expected parts, so
        // the check fails and prints "it ran".
        EXPECT_TRUE(text.contains(QLatin1String(c.refusal), Qt::CaseInsensitive))
            << c.what << ": " << (text.isEmpty() ? std::string("it ran") : s(text));
    }
    EXPECT_EQ(scalar(dm.conServer(), QStringLiteral("select count(*) from QTSaleOrder")).toString(), orders);
    // The card that two of the statements tried to recode or delete must still be there under its
    // old code.
    EXPECT_EQ(AdminValue(ho(), pg.name(), QStringLiteral("select count(*) from \"DemoZarel\".QTCards "
                                                         "where CardsCode='8800000002'")).toInt(), 1);
}

// A certificate authority of the test's own, which did not sign the head
// office's certificate.
QString otherCa(const QTemporaryDir& tmp)
{
    const QString crt = tmp.filePath(QStringLiteral("other-ca.crt"));
    QProcess p;
    // Makes a self-signed certificate with a new elliptic-curve key, valid for two days. With
    // -nodes the key is written without a passphrase, so openssl has nothing to ask for and can't
    // hang waiting for input.
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-new"), QStringLiteral("-newkey"),
             QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
             QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
             QStringLiteral("/CN=Another CA"), QStringLiteral("-keyout"), tmp.filePath(QStringLiteral("other-ca.key")),
             QStringLiteral("-out"), crt});
    // An empty path tells the caller that openssl did not start, took longer than 30 seconds or
    // failed.
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return QString();
    return crt;
}

// A socat listening on `address` that forwards to the head office, or (with
// `answerNoTls`) a server that answers every TLS request "no"; stopped when
// it goes.
class Socat {
public:
    Socat(const QString& address, bool answerNoTls)
    {
        QTcpServer probe;
        // Listening on port 0 lets the system pick a free port, which socat then takes over. If
        // even this fails, up() stays false and the port stays 0.
        if (!probe.listen(QHostAddress(address), 0)) return;
        port_ = probe.serverPort();
        // The probe must let go of the port before socat can bind it.
        probe.close();
        // With fork socat serves each connection in a child and goes on listening. Without it the
        // trial connection below would use up the only one, and the till would find nobody there.
        const QString listen = QStringLiteral("TCP-LISTEN:%1,bind=%2,reuseaddr,fork").arg(port_).arg(address);
        // A PostgreSQL client first asks whether the server speaks TLS, and the single byte N
        // means no. The sleep keeps the connection open for a while after that answer.
        const QString to = answerNoTls ? QStringLiteral("SYSTEM:printf N; sleep 5")
                                       : QStringLiteral("TCP:127.0.0.1:%1").arg(ho().port);
        p_.start(QStringLiteral("socat"), {listen, to});
        // waitForStarted only tells that the process runs, not that it listens yet. So connections
        // are tried, each for up to 200 ms, until one succeeds or 10 seconds have passed.
        up_ = p_.waitForStarted(5000) && QTest::qWaitFor([&] {
                  QTcpSocket s;
                  s.connectToHost(QHostAddress(address), port_);
                  return s.waitForConnected(200);
              }, 10000);
    }
    ~Socat()
    {
        // The wait after the kill lets the process end before p_ is destroyed.
        p_.kill();
        p_.waitForFinished(5000);
    }
    bool up() const { return up_; }
    int port() const { return port_; }

private:
    QProcess p_;
    int port_ = 0;
    bool up_ = false;
};

TEST_F(TillLoginTest, AServerThatCannotBeTrustedIsRefusedWithAClearMessage)
{
    QTemporaryDir tmp;
    const QString other = otherCa(tmp);
    ASSERT_FALSE(other.isEmpty()) << "openssl could not make a CA";
    // Forwards to the real head office, so the till meets the genuine certificate, but under an
    // address it was not issued for.
    Socat wrongName(QStringLiteral("127.0.0.2"), false);
    ASSERT_TRUE(wrongName.up());
    Socat plain(QStringLiteral("127.0.0.1"), true);
    ASSERT_TRUE(plain.up());
    const QString missing = tmp.filePath(QStringLiteral("no-such-ca.crt"));
    const QString wrongNameServer = QStringLiteral("127.0.0.2,%1").arg(wrongName.port());
    const QString plainServer = QStringLiteral("127.0.0.1,%1").arg(plain.port());

    // An empty mode still checks both the signer and the name, as the rows for another CA and for
    // the wrong name show. In the first row the CA file is right, so only the missing TLS can be
    // the cause of the refusal.
    const struct {
        const char* what;
        QString mode, rootCert, server;
        QString message;
    } cases[] = {
        {"no TLS", "disable", HeadOffice::caFile(), ho().serverName(),
         "The head office takes this login over TLS only: set [ConnectSet] SslMode to verify-full and SslRootCert to "
         "the head office's certificate authority file."},
        {"another CA", "", other, ho().serverName(),
         "The head office's certificate was not signed by the certificate authority of [ConnectSet] SslRootCert (" +
             other + "): the connection is refused."},
        {"a name the certificate does not carry", "", HeadOffice::caFile(), wrongNameServer,
         "The head office's certificate is not made out to the server name \"127.0.0.2\": the connection is "
         "refused."},
        {"a server without TLS", "verify-ca", HeadOffice::caFile(), plainServer,
         "The head office at \"127.0.0.1\" does not offer TLS, which [ConnectSet] SslMode verify-ca requires: the "
         "connection is refused."},
        {"a CA file that is not there", "", missing, ho().serverName(),
         "The certificate authority file of [ConnectSet] SslRootCert (" + missing +
             ") can not be read: the connection to the head office is refused."},
        {"an unknown mode", "check-all", HeadOffice::caFile(), ho().serverName(),
         "Unknown TLS mode \"check-all\" in ConnectSet.SslMode (disable, allow, prefer, require, verify-ca or "
         "verify-full)"},
    };
    for (const auto& c : cases) {
        // All three settings are written in every round, so nothing is left over from the row
        // before. The server goes into the file as well because SwitchWorkMode takes no server
        // argument.
        setting("SslMode", c.mode);
        setting("SslRootCert", c.rootCert);
        setting("ServerName", c.server);
        // Cleared before connect, so the comparison of the texts below also shows that
        // ConnectServer reports its failure through lastError alone and puts up no message itself.
        dir.prompter.clear();
        EXPECT_FALSE(connect(c.server)) << c.what;
        EXPECT_FALSE(dir.session.IsOnline) << c.what;
        EXPECT_EQ(dm.lastError(), c.message) << c.what;
        // A switch to linked-net sale gives it as its reason.
        EXPECT_FALSE(dm.SwitchWorkMode()) << c.what;
        // The reason is followed by a full stop of its own, so a message that already ends with
        // one ends with two here.
        EXPECT_EQ(dir.prompter.texts(),
                  QStringList{" switching to [linked-net sale] has failed,Reason: " + c.message + "."})
            << c.what;
    }

    // At start-up the cashier reads why before being offered off-net sale.
    struct NoQuestions : StartupChooser {
        // Stands in for the start-up dialogs: it picks linked-net sale and then declines to edit
        // the server settings, choose a shop or log in, so the failed connection is what ends the
        // start-up.
        WorkModeChoice chooseWorkMode() override { return WorkModeChoice::LinkedNet; }
        bool editServerSettings() override { return false; }
        bool chooseShop() override { return false; }
        bool acceptsDemoCashier() override { return true; }
        bool logIn() override { return false; }
    } chooser;
    // The loop left the mode at "check-all" and the right CA file in the settings, so both are
    // replaced to get the refusal for a wrong signer.
    setting("SslMode", QString());
    setting("SslRootCert", other);
    setting("ServerName", ho().serverName());
    dir.prompter.clear();
    // The one scripted answer says no to the offer of off-net sale, and ConnectToServer then
    // returns false.
    dir.prompter.answers = {false};
    EXPECT_FALSE(ConnectToServer(dm, chooser));
    // Exactly two entries in this order: the error with its reason, then the question.
    ASSERT_EQ(dir.prompter.entries.size(), 2);
    EXPECT_EQ(dir.prompter.entries[0].caption, "Error");
    EXPECT_TRUE(dir.prompter.entries[0].text.startsWith("The head office's certificate was not signed"));
    EXPECT_TRUE(dir.prompter.entries[1].text.startsWith("Can not connect with the server!"));
}

// Takes one till through a whole round: online bills, a switch to off-net sale, a bill there, the
// switch back and the upload. It shows that the listed rights are enough for that work, where the
// tests above show what is refused.
TEST_F(TillLoginTest, WithTheRightCaTheTillSellsOnlineOfflineAndBack)
{
    SettableClock clock{QDateTime::currentDateTime()};
    ASSERT_TRUE(connect()) << s(dm.lastError());
    // TLS with the server's certificate checked, as the tills' role.
    EXPECT_EQ(scalar(dm.conServer(), QStringLiteral("select current_user")).toString(), ho().admin);
    // This is the server's view of the connection. It would also be true in a mode that encrypts
    // without checking the certificate, so the next line looks at the client's mode too.
    EXPECT_TRUE(scalar(dm.conServer(), QStringLiteral("select ssl from pg_stat_ssl where pid=pg_backend_pid()")).toBool());
    EXPECT_TRUE(dm.conServer().db().connectOptions().contains(QStringLiteral("sslmode=verify-full")));

    // The goods and other master data must be in the local database before the switch, since the
    // offline bill further down is rung up from there.
    CopyMasterDataToLocal(dm);
    UseDemoShopOffline(dir.session);
    ASSERT_TRUE(OpenShift(dm, 0, clock));
    // Set by hand: the connection made above is still open, so the flag alone puts the session
    // back online.
    dir.session.IsOnline = true;
    SaleEntry entry(dm, clock);
    ASSERT_TRUE(entry.open());
    // A saving card's part, and a voucher with a bank card part: what the
    // till writes on the card and the voucher.
    const QString online = RingUpBill(entry, TillBill{{{"00000004", 129, 1}}, "8800000005", 20});
    // This bill and the next write to the card and the voucher, so they succeed only if the column
    // rights listed for qtcards and qtvoucher cover what a sale updates.
    ASSERT_FALSE(online.isEmpty()) << s(dir.prompter.texts().join('|'));
    const QString onlineVoucher = RingUpBill(entry, TillBill{{{"00000005", 145, 1}}, "", 0, "VC000002", 100, 30});
    ASSERT_FALSE(onlineVoucher.isEmpty()) << s(dir.prompter.texts().join('|'));

    // The same call switches both ways: here it takes the till offline, and after the offline bill
    // it connects to the head office again.
    ASSERT_TRUE(dm.SwitchWorkMode());
    ASSERT_FALSE(dir.session.IsOnline);
    const QString offline = RingUpBill(entry, TillBill{{{"00000001", 59, 2}}});
    ASSERT_FALSE(offline.isEmpty()) << s(dir.prompter.texts().join('|'));

    ASSERT_TRUE(dm.SwitchWorkMode()) << s(dir.prompter.texts().join('|'));
    ASSERT_TRUE(dir.session.IsOnline);
    // Only the offline bill is waiting. A count of 1 shows that the two bills stored online are
    // not sent a second time.
    const UploadCounts sent = UploadData(dm);
    EXPECT_EQ(sent.billsSent, 1) << s(dir.prompter.texts().join('|'));
    // Each of the three order numbers must be found exactly once, which rules out both a lost bill
    // and a doubled one.
    for (const QString& no : {online, onlineVoucher, offline})
        EXPECT_EQ(AdminValue(ho(), pg.name(), QStringLiteral("select count(*) from \"DemoZarel\".QTSaleOrder "
                                                             "where OrderNo='%1'").arg(no)).toInt(), 1) << s(no);
}

TEST_F(TillLoginTest, TheAdministratorLoginStillWorksWithoutTls)
{
    // A shop may keep its tills on the administrator's login (the README says
    // why it should not): it is not held to TLS.
    setting("SslMode", QStringLiteral("disable"));
    // The same mode makes the tills' role fail in the first row of the refusal test, so the
    // difference lies in the login and not in the settings.
    ASSERT_TRUE(dm.ConnectServer(ho().serverName(), ho().dba, ho().dbaPassword)) << s(dm.lastError());
    // Confirms that the connection really runs without TLS, so the login did not succeed merely
    // because the mode was ignored.
    EXPECT_FALSE(scalar(dm.conServer(), QStringLiteral("select ssl from pg_stat_ssl where pid=pg_backend_pid()")).toBool());
}

} // namespace
} // namespace zarel::test
