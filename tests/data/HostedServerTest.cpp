// Hosted server names (zarhub./zarnode.) resolved through a directory
// document served over loopback HTTP and a directory schema in the demo head
// office.
#include "data/HostedDirectory.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "support/HttpTestServer.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zarel;
using namespace zarel::test;

namespace {

QByteArray directoryDocument(const QString& ip, const QString& ip2, const QString& dbname, const QString& sa,
                             const QString& password)
{
    // Values may contain markup characters: a password p&w has to be written as p&amp;w for the
    // XML parser to give back the same text.
    auto esc = [](const QString& v) { return v.toHtmlEscaped().toUtf8(); };
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<directory>\n  <ip>" + esc(ip) + "</ip>\n  <ip2>" +
           esc(ip2) + "</ip2>\n  <dbname>" + esc(dbname) + "</dbname>\n  <sa>" + esc(sa) +
           "</sa>\n  <password>" + esc(password) + "</password>\n</directory>\n";
}

// A file that cannot be opened gives an empty string, not an error; the fixture takes that as the
// sign to use its own table definition.
QString readSource(const char* relative)
{
    QFile f(QStringLiteral(ZAREL_SOURCE_DIR "/") + QLatin1String(relative));
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromUtf8(f.readAll());
}

} // namespace

TEST(HostedDirectoryTest, ParsesTheRootsChildren)
{
    QString error;
    // The second ip sits inside another element and must not replace the root's own. The blanks
    // around ip2 are trimmed, the entity in the password is decoded, and the port stays part of
    // ip.
    const auto d = HostedDirectory::parse(
        "<root><ip>10.0.0.1,1433</ip><ip2> backup.lan </ip2><other><ip>nested</ip></other>"
        "<dbname>Dir</dbname><sa>dirsa</sa><password>p&amp;w</password></root>",
        error);
    ASSERT_TRUE(d.has_value()) << error.toStdString();
    EXPECT_EQ(d->ip, "10.0.0.1,1433");
    EXPECT_EQ(d->ip2, "backup.lan");
    EXPECT_EQ(d->dbname, "Dir");
    EXPECT_EQ(d->sa, "dirsa");
    EXPECT_EQ(d->password, "p&w");

    // In the last text the ip element is complete and only the root is left open. It must still be
    // refused, so values read before a syntax error are not handed out.
    static const QByteArray broken[] = {"", "not xml at all", "<root><ip>1</root>", "<root><ip>1</ip>"};
    for (const auto& b : broken) {
        // Cleared on each pass, so a message left by the previous text cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(HostedDirectory::parse(b, error).has_value()) << b.toStdString();
        EXPECT_TRUE(error.contains("not valid XML")) << b.toStdString() << ": " << error.toStdString();
    }
}

TEST(HostedDirectoryTest, FetchFollowsOnlyHttpAndGivesUp)
{
    HttpTestServer http;
    const QByteArray doc = directoryDocument("a", "b", "c", "d", "e");
    http.serve("/doc.xml", doc);
    // A redirect that stays on HTTP is followed; the next two lead to other schemes and must fail,
    // so the rule holds for the target and not just for the address first asked.
    http.serve("/moved", {}, 302, http.url("/doc.xml").toEncoded());
    http.serve("/to-https", {}, 302, "https://127.0.0.1:1/doc.xml");
    http.serve("/to-file", {}, 302, "file:///etc/passwd");
    http.serve("/garbage", "<<<");

    // errorHas is looked at only for a fetch that fails, which is why the two successful rows
    // leave it empty.
    static const struct {
        const char* path;
        bool ok;
        QString errorHas;
    } cases[] = {
        {"/doc.xml", true, ""},
        {"/moved", true, ""},
        {"/missing", false, "not found"},
        {"/to-https", false, "not http"},
        {"/to-file", false, "protocol"}, // refused by the network layer itself
        {"/garbage", false, "not valid XML"},
    };
    for (const auto& c : cases) {
        QString error;
        const auto d = HostedDirectory::fetch(http.url(c.path), 5000, error);
        EXPECT_EQ(d.has_value(), c.ok) << c.path << ": " << error.toStdString();
        if (d) EXPECT_EQ(d->ip2, "b") << c.path;
        else EXPECT_TRUE(error.contains(c.errorHas, Qt::CaseInsensitive)) << c.path << ": " << error.toStdString();
    }
    EXPECT_EQ(http.hits("/doc.xml"), 2); // asked directly and through the redirect

    // Other schemes are refused before anything is asked.
    const int asked = http.totalHits();
    QString error;
    EXPECT_FALSE(HostedDirectory::fetch(QUrl("ftp://127.0.0.1/doc.xml"), 5000, error).has_value());
    EXPECT_FALSE(HostedDirectory::fetch(QUrl("https://127.0.0.1/doc.xml"), 5000, error).has_value());
    EXPECT_EQ(http.totalHits(), asked);

    // A server that accepts but never answers is given up after the time-out.
    http.setSilent(true);
    QElapsedTimer t;
    // The time-out given is 700 ms. The limit of 5000 leaves room for a slow machine while still
    // showing that the call returns by itself.
    t.start();
    EXPECT_FALSE(HostedDirectory::fetch(http.url("/doc.xml"), 700, error).has_value());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_TRUE(error.contains("no answer")) << error.toStdString();
}

// The directory schema "zdir" in a fresh head office database, both
// documents served, the settings pointing at them.
class HostedServerTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, in the order of their declaration, so db,
    // dir and http can be used at once.
    HostedServerTest()
    {
        dir.pointAt(db);
        // The definition is taken from the source tree so that the test runs on the real table.
        // The fallback has just the four columns that the insert below fills.
        QString ddl = readSource("headoffice/sql/directory.sql");
        if (ddl.isEmpty())
            ddl = "CREATE TABLE JBUser (DnsName text PRIMARY KEY, IP text, DBName text, DBPSW text);";
        // The table definition names no schema, so the search path is what puts JBUser into zdir.
        db.exec("CREATE SCHEMA zdir; SET search_path TO zdir;\n" + ddl);
        // The hosted books are ZarelShop (PosFlag 0): finding it proves the
        // hosted name, not the flag, chose the book.
        db.exec(QStringLiteral(
                    "INSERT INTO zdir.JBUser (DnsName, IP, DBName, DBPSW) VALUES "
                    "('zarhub.shop1', NULL, 'ZarelShop', 'pw1'),"
                    "('zarnode.shop2', '', 'ZarelShop', 'pw2'),"
                    "('zarhub.o''brien', NULL, 'ZarelShop', 'pw3'),"
                    "('zarhub.ghost', NULL, 'NoSuchBook', 'pw4'),"
                    "('zarhub.own', '%1', NULL, NULL),"
                    "('zarnode.own', '%1', '', 'x')")
                    .arg(ho.serverName()));
        const QString port = QString::number(ho.port);
        http.serve("/zarhub.xml", directoryDocument("127.0.0.1," + port, "localhost," + port, "zdir", ho.dba,
                                                    ho.dbaPassword));
        http.serve("/zarnode.xml", directoryDocument("localhost:" + port, "127.0.0.1:" + port, "zdir", ho.dba,
                                                     ho.dbaPassword));
        WriteSetting(dir.settingsPath(), "HostedDirectory", "zarhub", http.url("/zarhub.xml").toString());
        WriteSetting(dir.settingsPath(), "HostedDirectory", "zarnode", http.url("/zarnode.xml").toString());
    }

    // current_schema() is the schema in which unqualified names are created, so it shows which
    // book the connection has selected. The result is empty when there is none.
    QString schemaOf(const Connection& c)
    {
        QSqlQuery q = c.exec("select current_schema()");
        return q.next() ? q.value(0).toString() : QString();
    }

    // The order of declaration counts: db and dir come before dm, which is built from dir's
    // session and prompter, and the constructor body needs all of them.
    const HeadOffice& ho = HeadOffice::get();
    PgTestDb db{QStringLiteral("hosted")};
    ProgramDir dir;
    HttpTestServer http;
    // dm is built before the settings are written, and tests change them between its calls. It
    // therefore has to read them when it is asked and not when it is created.
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(HostedServerTest, ResolvesNamesByTheirPrefix)
{
    // "P" stands for the head office's port, "SA"/"PW" for the directory's
    // login from the document.
    static const struct {
        // "given" is the password the caller types. For a hosted book it has to match the DBPSW of
        // the row; for the .own rows it does not: zarnode.own stores 'x', yet "secret" is accepted
        // and handed back.
        QString name, given;
        QString document; // empty: no document is fetched
        QString server, catalog, admin, password, hostedDb;
    } cases[] = {
        {"zarhub.shop1", "pw1", "/zarhub.xml", "127.0.0.1,P", "ZarelShop", "SA", "PW", "ZarelShop"},
        {"zarhub.shop1zarhub.", "pw1", "/zarhub.xml", "localhost,P", "ZarelShop", "SA", "PW", "ZarelShop"},
        {"zarnode.shop2", "pw2", "/zarnode.xml", "localhost:P", "ZarelShop", "SA", "PW", "ZarelShop"},
        {"zarnode.shop2zarnode.", "pw2", "/zarnode.xml", "127.0.0.1:P", "ZarelShop", "SA", "PW", "ZarelShop"},
        // A trailing zarhub. wins over a leading zarnode.: zarhub's
        // secondary address, looked up as zarnode.shop2.
        {"zarnode.shop2zarhub.", "pw2", "/zarhub.xml", "localhost,P", "ZarelShop", "SA", "PW", "ZarelShop"},
        // A leading zarhub. wins over a trailing zarnode.: primary address;
        // the tail is still cut off.
        {"zarhub.shop1zarnode.", "pw1", "/zarhub.xml", "127.0.0.1,P", "ZarelShop", "SA", "PW", "ZarelShop"},
        {"zarhub.o'brien", "pw3", "/zarhub.xml", "127.0.0.1,P", "ZarelShop", "SA", "PW", "ZarelShop"},
        // Rows naming the customer's own server keep the caller's login.
        {"zarhub.own", "secret", "/zarhub.xml", "127.0.0.1,P", "msdb", "me", "secret", ""},
        {"zarnode.own", "secret", "/zarnode.xml", "127.0.0.1,P", "msdb", "me", "secret", ""},
        // Ordinary server names.
        {"shop.zarhub.x", "secret", "", "shop.zarhub.x", "msdb", "me", "secret", ""},
        {"myzarnode.shop2", "secret", "", "myzarnode.shop2", "msdb", "me", "secret", ""},
        {"Zarhub.shop1", "secret", "", "Zarhub.shop1", "msdb", "me", "secret", ""},
    };
    const QString port = QString::number(ho.port);
    for (const auto& c : cases) {
        const std::string ctx = c.name.toStdString();
        // catalog, admin and password go in with the caller's values and may be replaced, while
        // server starts empty and is filled by the call.
        QString catalog = "msdb", admin = "me", server, password = c.given;
        // A leftover value is planted so that the cases expecting an empty hostedDb show that the
        // call clears it.
        dir.session.HostedDBName = "stale";
        // For an ordinary name the count covers all paths, so that a request for any document
        // would be noticed.
        const int before = c.document.isEmpty() ? http.totalHits() : http.hits(c.document);
        dm.ResolveHostedServer(c.name, catalog, admin, server, password);
        if (c.document.isEmpty()) EXPECT_EQ(http.totalHits(), before) << ctx;
        else EXPECT_EQ(http.hits(c.document), before + 1) << ctx;
        // replace() acts on every capital P in the text, so a server name added to the cases must
        // not contain one except to stand for the port.
        EXPECT_EQ(server, QString(c.server).replace("P", port)) << ctx;
        EXPECT_EQ(catalog, c.catalog) << ctx;
        EXPECT_EQ(admin, c.admin == "SA" ? ho.dba : c.admin) << ctx;
        EXPECT_EQ(password, c.password == "PW" ? ho.dbaPassword : c.password) << ctx;
        EXPECT_EQ(dir.session.HostedDBName, c.hostedDb) << ctx;
    }
}

TEST_F(HostedServerTest, HostedBookIsConnectedAndSelected)
{
    static const struct {
        QString name;
        QString password;
        QString host; // the address form that was used: primary or secondary
    } cases[] = {
        {"zarhub.shop1", "pw1", "127.0.0.1"},
        {"zarhub.shop1zarhub.", "pw1", "localhost"},
        {"zarnode.shop2", "pw2", "localhost"},
        {"zarnode.shop2zarnode.", "pw2", "127.0.0.1"},
        {"zarhub.o'brien", "pw3", "127.0.0.1"},
    };
    for (const auto& c : cases) {
        const std::string ctx = c.name.toStdString();
        // The session is shared by all passes, so the flag is reset to keep an earlier success
        // from passing for this one.
        dir.session.IsOnline = false;
        // The user name "someone" plays no part in a hosted login: the connection is made with the
        // login from the directory document.
        ASSERT_TRUE(dm.ConnectServer(c.name, "someone", c.password)) << ctx << ": " << dm.lastError().toStdString()
                                                                     << dir.prompter.texts().join('|').toStdString();
        EXPECT_TRUE(dir.session.IsOnline) << ctx;
        EXPECT_EQ(dir.session.HostedDBName, "ZarelShop") << ctx;
        EXPECT_EQ(schemaOf(dm.conServer()), "ZarelShop") << ctx;
        // The host name separates the primary from the secondary address, as the documents spell
        // them differently for the same server.
        EXPECT_EQ(dm.conServer().db().hostName(), c.host) << ctx;
        EXPECT_FALSE(dir.session.IsDemoData) << ctx;
        // The hosted name picks the book: FindAccountBook goes by it again.
        QString book;
        ASSERT_TRUE(dm.FindAccountBook(book)) << ctx;
        EXPECT_EQ(book, "ZarelShop") << ctx;
    }
    // Connecting by itself shows the user nothing, in success as here or in failure as in the
    // tests below.
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(HostedServerTest, OwnServerRowUsesTheCallersLogin)
{
    ASSERT_TRUE(dm.ConnectServer("zarhub.own", ho.admin, ho.password)) << dm.lastError().toStdString();
    // With no hosted book set, the choice falls back to the usual search, which ends in DemoZarel
    // and not in ZarelShop.
    EXPECT_TRUE(dir.session.HostedDBName.isEmpty());
    EXPECT_EQ(schemaOf(dm.conServer()), "DemoZarel"); // the marked book
    EXPECT_TRUE(dir.session.IsDemoData);

    // The row settles only the address; the password is still checked by the server itself, so a
    // wrong one fails at the login.
    EXPECT_FALSE(dm.ConnectServer("zarhub.own", ho.admin, "not-the-password"));
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(HostedServerTest, UnknownNameOrWrongPasswordFails)
{
    static const struct {
        QString name;
        QString password;
    } cases[] = {
        {"zarhub.shop1", "PW1"},         // passwords compare exactly
        {"zarhub.shop1", "pw1 "},
        {"zarhub.shop1", ""},
        {"zarhub.shop1zarhub.", "pw2"},  // another row's password
        {"zarhub.nobody", "pw1"},
        {"zarnode.shop1", "pw1"},        // registered under the other prefix only
        {"zarhub.", "pw1"},
    };
    for (const auto& c : cases) {
        const std::string ctx = c.name.toStdString() + " / " + c.password.toStdString();
        // Prompter and session are cleared on every pass, so the checks below speak of this case
        // alone.
        dir.prompter.clear();
        dir.session.IsOnline = false;
        QElapsedTimer t;
        t.start();
        // ho.admin is a login that exists on the head office, so the refusal is due to the hosted
        // name or its password and not to an unknown user.
        EXPECT_FALSE(dm.ConnectServer(c.name, ho.admin, c.password)) << ctx;
        EXPECT_LT(t.elapsed(), 10000) << ctx;
        EXPECT_FALSE(dir.session.IsOnline) << ctx;
        // A refused name must not leave a connection open, neither to the directory nor to a book.
        EXPECT_FALSE(dm.conServer().isOpen()) << ctx;
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << ctx;
        // The connection test takes the same path and must refuse the same pairs.
        EXPECT_FALSE(dm.TestServerConnection(c.name, ho.admin, c.password, QString())) << ctx;
        // The directory's login comes from the document and is not the caller's, so its password
        // must not show up in a message.
        EXPECT_FALSE(dm.lastError().contains(ho.dbaPassword)) << ctx;
    }
    // A hosted row naming a book that does not exist fails at the open.
    EXPECT_FALSE(dm.ConnectServer("zarhub.ghost", ho.admin, "pw4"));
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(HostedServerTest, UnreachableDirectoryFailsWithoutHanging)
{
    // The cases break the chain at different points: the address in the settings, the fetch of the
    // document, the directory's server and its database. "STOP" has to remain the last one,
    // because no document can be served after it.
    static const struct {
        const char* what;
        QString setting;  // value of HostedDirectory.zarhub; "STOP" stops the server
        QByteArray document;
    } cases[] = {
        {"404", "/gone.xml", {}},
        {"not an http address", "file:///etc/hosts", {}},
        {"no address set", "", {}},
        {"directory server down", "/down.xml", {}},
        {"directory database missing", "/nodb.xml", {}},
        {"server stopped", "STOP", {}},
    };
    const QString port = QString::number(ho.port);
    // The document itself is served properly here; it is the port 1 it names, in both addresses,
    // that gives no connection.
    http.serve("/down.xml", directoryDocument("127.0.0.1,1", "127.0.0.1,1", "zdir", ho.dba, ho.dbaPassword));
    // Here the server answers but has no directory called "nodir", and the empty ip2 offers no
    // second address to try.
    http.serve("/nodb.xml", directoryDocument("127.0.0.1," + port, "", "nodir", ho.dba, ho.dbaPassword));
    for (const auto& c : cases) {
        QString value = c.setting;
        // Only values with a leading slash are paths on the test server and get its address in
        // front. The file: address and the empty text go into the settings as they are.
        if (value.startsWith('/')) value = http.url(value).toString();
        if (value == "STOP") {
            value = http.url("/zarhub.xml").toString();
            http.stop();
        }
        WriteSetting(dir.settingsPath(), "HostedDirectory", "zarhub", value);
        // SwitchWorkMode takes the server name and password from the settings, whereas
        // TestServerConnection gets them as arguments, so both are given the same values.
        WriteSetting(dir.settingsPath(), "ConnectSet", "ServerName", "zarhub.shop1");
        WriteSetting(dir.settingsPath(), "ConnectSet", "DBAPSW", ScramblePassword("pw1"));
        dir.prompter.clear();
        dir.session.IsOnline = false;
        QElapsedTimer t;
        t.start();
        EXPECT_FALSE(dm.TestServerConnection("zarhub.shop1", "someone", "pw1", QString())) << c.what;
        // During a switch the directory's error is the reason.
        EXPECT_FALSE(dm.SwitchWorkMode()) << c.what;
        // One limit for both calls together, as each of them goes to the directory.
        EXPECT_LT(t.elapsed(), 15000) << c.what;
        EXPECT_FALSE(dir.session.IsOnline) << c.what;
        // Two calls failed but only the switch tells the user. The check is fatal because
        // entries[0] is read next.
        ASSERT_EQ(dir.prompter.entries.size(), 1) << c.what;
        const QString text = dir.prompter.entries[0].text;
        EXPECT_TRUE(text.startsWith(" switching to [linked-net sale] has failed,Reason: ")) << c.what;
        // The general wording is kept for a refused login; here it would hide that the directory
        // was the cause.
        EXPECT_FALSE(text.contains("can not connect with the server!")) << c.what << ": " << text.toStdString();
        EXPECT_EQ(text, " switching to [linked-net sale] has failed,Reason: " + dm.lastError() + ".") << c.what;
        EXPECT_FALSE(text.contains(ho.dbaPassword)) << c.what;
    }
}

TEST_F(HostedServerTest, SwitchOnlineThroughAHostedName)
{
    // The trailing prefix asks for the secondary address, so the switch is tested with a name that
    // has to be cut before it is looked up.
    WriteSetting(dir.settingsPath(), "ConnectSet", "ServerName", "zarnode.shop2zarnode.");
    WriteSetting(dir.settingsPath(), "ConnectSet", "DBAName", "someone");
    WriteSetting(dir.settingsPath(), "ConnectSet", "DBAPSW", SealDbaPassword(dir.settingsPath(), "pw2"));
    // The same call switches both ways: the first goes online through the directory, the second
    // goes back offline.
    ASSERT_TRUE(dm.SwitchWorkMode()) << dir.prompter.texts().join('|').toStdString();
    EXPECT_EQ(schemaOf(dm.conServer()), "ZarelShop");
    ASSERT_TRUE(dm.SwitchWorkMode());
    EXPECT_FALSE(dir.session.IsOnline);

    // A wrong stored password is an ordinary refused login.
    WriteSetting(dir.settingsPath(), "ConnectSet", "DBAPSW", ScramblePassword("pw1"));
    // pw1 belongs to shop1 and not to shop2. The directory did answer this time, so the message
    // carries the general reason instead of a directory error.
    EXPECT_FALSE(dm.SwitchWorkMode());
    EXPECT_EQ(dir.prompter.texts(),
              QStringList{" switching to [linked-net sale] has failed,Reason: can not connect with the server!."});
}
