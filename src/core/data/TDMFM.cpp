/*
 * Opens and switches the till's two database connections, the local SQLite file and the head
 * office server, and picks a standby server for reads. SwitchWorkMode reads the login from the
 * settings and calls ConnectServer, which opens the server on msdb, finds the account book and
 * moves the connection to it. Apart from a reopen, server connections are opened by openOn, which
 * builds the driver options from the settings; a name with a directory prefix is resolved first.
 * Connection failures are left in lastError_ and its flags. conRead depends on the login and book
 * remembered from opening the primary.
 */
#include "data/TDMFM.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/DbError.h"
#include "data/HostedDirectory.h"
#include "data/GoodsSearchIndex.h"
#include "data/LocalFileCheck.h"
#include "data/LinkLimits.h"
#include "data/LinkWatch.h"
#include "data/LocalFunctions.h"
#include "data/ServerAddress.h"
#include "data/TlsSettings.h"
#include "settings/Settings.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>
#include <QUrl>

namespace zarel {

namespace {

const QString kConnectSet = QStringLiteral("ConnectSet");
// Serves both as a prefix and as a suffix of a server name; see ResolveHostedServer.
const QString kHubPrefix = QStringLiteral("zarhub.");   // 7 characters
const QString kNodePrefix = QStringLiteral("zarnode."); // 8 characters

// A standby that does not answer within this is left for the next one: the
// till must not stall on a dead machine while the primary answers.
constexpr int kStandbyConnectTimeout = 2;
constexpr int kDirectoryTimeoutMs = 35000;
// 80 seconds, passed on for PostgreSQL connections opened with withCommandTimeout; the others get
// 0.
constexpr int kCommandTimeoutMs = 80000;

// A value inside an ODBC connection string: braced, closing braces doubled.
QString odbcValue(const QString& v)
{
    // Inside braces a semicolon no longer ends the value, so a;b}c travels as {a;b}}c}.
    return QLatin1Char('{') + QString(v).replace(QLatin1Char('}'), QLatin1String("}}")) + QLatin1Char('}');
}

// A connection name not used by anything else in the process.
QString uniqueName(const char* kind)
{
    // The counter is shared by all kinds, giving for example conTest-0 and then conRead-1. Qt
    // keeps connections by name for the whole process, and adding a name again would replace the
    // connection that has it.
    static QAtomicInt counter;
    return QStringLiteral("%1-%2").arg(QLatin1String(kind)).arg(counter.fetchAndAddRelaxed(1));
}

} // namespace

TDMFM::TDMFM(PosSession& s, Prompter& p) : messages_(p), session(s), prompter(messages_) {}

// The prefix gives this object's two connections names of their own, so that it can exist beside
// another TDMFM in the process.
TDMFM::TDMFM(PosSession& s, Prompter& p, const QString& prefix)
    : messages_(p)
    , session(s)
    , prompter(messages_)
    , conServer_(prefix + QStringLiteral("conServer"))
    , conClient_(prefix + QStringLiteral("conClient"))
{
}

Connection& TDMFM::current()
{
    return session.IsOnline ? conServer_ : conClient_;
}

// Stays with the chosen standby while it works, else tries the others in the order of the setting,
// and falls back to the primary. The reference is good for the read at hand: a later call may
// return another connection and close this one.
Connection& TDMFM::conRead()
{
    // With the primary closed no standby is used either, so the caller meets the closed connection
    // instead of reading on without it.
    if (standbys_.empty() || !conServer_.isOpen()) return conServer_;
    if (readIndex_ >= 0) {
        Standby& s = standbys_[readIndex_];
        // A standby that failed since the last read is asked once whether it
        // still answers; otherwise it is used without a round trip.
        if (s.con->isOpen() && s.con->errors().isEmpty()) return *s.con;
        // An answer wipes the recorded errors, so the next calls again skip the round trip. No
        // answer closes the standby and starts its waiting time, and the search below goes on with
        // the others.
        if (ProbeConnection(*s.con)) {
            s.con->clearErrors();
            return *s.con;
        }
        leaveStandby();
    }
    // The first standby that answers; its failures before were the caller's
    // to see, not the next one's.
    const QString keepError = lastError_;
    // openOn reports through the same members, so they are saved before the search and put back on
    // both ways out. A standby's failure thus never replaces what the primary's last attempt left
    // there.
    const bool keepRaised = lastErrorRaised_;
    const bool keepTls = tlsRefused_;
    for (size_t i = 0; i < standbys_.size(); ++i) {
        Standby& s = standbys_[i];
        // A standby that failed is passed over until its waiting time ends. Entries start with an
        // expired timer, so each can be tried at the first read.
        if (!s.retryAt.hasExpired()) continue;
        // The connection object is made at the first attempt and kept for later ones; until then
        // con is null.
        if (!s.con) s.con = std::make_unique<Connection>(uniqueName("conRead"));
        // The shorter limit wins: a setting of 10 seconds gives 2 here, a setting of 1 gives 1.
        const int connectSeconds =
            std::min(kStandbyConnectTimeout, ReadLinkLimits(session.SettingsPath).connectSeconds);
        // Uses the primary's login and account book, so a standby must accept the same ones. No
        // progress window is shown, because this runs in the middle of a read.
        if (openOn(*s.con, s.name, serverAdmin_, readBook_, serverPassword_, connectSeconds, true, false)) {
            readIndex_ = static_cast<int>(i);
            lastError_ = keepError;
            lastErrorRaised_ = keepRaised;
            tlsRefused_ = keepTls;
            return *s.con;
        }
        s.con->close();
        s.retryAt.setRemainingTime(std::chrono::seconds(standbyRetrySeconds));
    }
    lastError_ = keepError;
    lastErrorRaised_ = keepRaised;
    tlsRefused_ = keepTls;
    return conServer_;
}

// For reads that must not meet a dead standby: the current one is probed even when it has no
// recorded error, at the price of a round trip. The con pointer is set whenever readIndex_ is 0 or
// more, as conRead makes the connection before it stores the index.
Connection& TDMFM::conReadChecked()
{
    if (readIndex_ >= 0 && !ProbeConnection(*standbys_[readIndex_].con)) leaveStandby();
    return conRead();
}

// An empty name means that no standby is chosen at present.
QString TDMFM::readServerName() const
{
    return readIndex_ >= 0 ? standbys_[readIndex_].name : QString();
}

void TDMFM::leaveStandby()
{
    if (readIndex_ < 0) return;
    Standby& s = standbys_[readIndex_];
    s.con->close();
    // The Connection object is used again at the next attempt, and old errors left in it would
    // make conRead probe it without need.
    s.con->clearErrors();
    s.retryAt.setRemainingTime(std::chrono::seconds(standbyRetrySeconds));
    readIndex_ = -1;
}

// Called with an empty book to drop the standbys before the primary changes, and with the book's
// name once it is open. The index goes back to -1 together with the list, as it would otherwise
// point into an emptied vector.
void TDMFM::resetReadServers(const QString& book)
{
    standbys_.clear();
    readServerNames_.clear();
    readIndex_ = -1;
    readBook_ = book;
    if (book.isEmpty()) return;
    // "host,port" entries separated by ";"; blanks around an entry do not count.
    const QString setting = ReadSetting(session.SettingsPath, kConnectSet, QStringLiteral("ReadServer"));
    // "a,1433; b;;a,1433" yields two servers, "a,1433" and "b": empty entries and repeated names
    // are dropped, and the order is kept as the order of trial.
    for (const QString& entry : setting.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.trimmed();
        if (name.isEmpty() || readServerNames_.contains(name)) continue;
        readServerNames_ << name;
        // Nothing is connected here; conRead does that when a read first needs it.
        standbys_.push_back(Standby{name, nullptr, QDeadlineTimer(0)});
    }
}

// Returns true only with the file open, checked and holding the tables the till needs. Each
// failure that ends the start closes the connection first and tells the user, so the caller has
// only to stop.
bool TDMFM::OpenLocalDatabase(const QString& path)
{
    // An empty file is no database: SQLite would take it for a new one.
    const QFileInfo file(path);
    if (!file.exists() || (file.isFile() && file.size() == 0)) {
        prompter.hint(QStringLiteral("Can not find the local database file!"));
        return false;
    }
    conClient_.close();
    conClient_.setEngine(SqlEngine::Local);
    QSqlDatabase d = conClient_.db();
    d.setDatabaseName(path);
    d.setConnectOptions();
    bool ok = d.open();
    if (ok) {
        try {
            // SQLite opens any file lazily: only a real read shows whether the
            // file is a database at all.
            conClient_.execDirect(QStringLiteral("select count(*) from sqlite_master"));
            // WAL lets reads go on during a write, and FULL syncs the log at each commit, so a
            // committed bill survives a power cut. The journal mode stays in the file, while the
            // other three hold for this connection only and must be set at each open. The busy
            // timeout is 5000 ms: a locked file is waited for that long before an error.
            conClient_.execDirect(QStringLiteral("PRAGMA journal_mode=WAL"));
            conClient_.execDirect(QStringLiteral("PRAGMA synchronous=FULL"));
            conClient_.execDirect(QStringLiteral("PRAGMA foreign_keys=ON"));
            conClient_.execDirect(QStringLiteral("PRAGMA busy_timeout=5000"));
            registerLocalFunctions(d);
        } catch (const DbError&) {
            ok = false;
        }
    }
    if (!ok) {
        conClient_.close();
        prompter.message(QStringLiteral("Error"), PromptIcon::Error, QStringLiteral("Can not connect with local server!"));
        return false;
    }
    // Only sqlite_master has been read so far: a damaged page elsewhere
    // would show only when a bill or its lines are read, or be skipped.
    // The till's own data are checked; a whole-file check would read every
    // page of the master data at each start.
    const QStringList problems = TillDataProblems(conClient_);
    if (!problems.isEmpty()) {
        conClient_.close();
        prompter.message(QStringLiteral("Error"), PromptIcon::Error, DamagedLocalFileText(problems));
        return false;
    }
    try {
        // Files delivered before the online bill commit kept its pending
        // shift amounts lack their table.
        conClient_.execDirect(QStringLiteral("CREATE TABLE IF NOT EXISTS QTShiftPending (OrderNo TEXT NOT NULL PRIMARY "
                                            "KEY, OnOverOrderNo TEXT NOT NULL, CashAmount REAL, CardAmount REAL, "
                                            "BankCardAmount REAL, Card1Amount REAL)"));
    } catch (const DbError&) {
        // Without this table the open fails, unlike the search index below, whose failure still
        // lets the till start.
        conClient_.close();
        prompter.message(QStringLiteral("Error"), PromptIcon::Error, QStringLiteral("Can not connect with local server!"));
        return false;
    }
    try {
        // Files delivered before the goods search index lack it; a file
        // copied or loaded by other means may hold one out of step.
        EnsureGoodsSearch(conClient_);
    } catch (const DbError&) {
        // The search then reads the goods table itself.
        try {
            SuspendGoodsSearch(conClient_);
        } catch (const DbError&) {
        }
    }
    return true;
}

// raised marks a text that SwitchWorkMode shows to the user as it stands; for others it shows a
// general one. The TLS flag is cleared here, so code that wants it set must do so after this call.
void TDMFM::fail(const QString& text, bool raised)
{
    lastError_ = text;
    lastErrorRaised_ = raised;
    tlsRefused_ = false;
}

// Closes c, sets it up afresh for the engine and opens it. Every failure passes through fail(),
// directly or in UseDatabase, so on false lastError_ holds the reason.
bool TDMFM::openOn(Connection& c, const QString& server, const QString& admin, const QString& catalog,
                   const QString& password, int connectTimeoutSeconds, bool withCommandTimeout,
                   bool showProgress, const std::optional<QString>& engine)
{
    c.close();
    // A given engine wins over the setting even when it is empty, and headOfficeEngine takes an
    // empty text as PostgreSQL.
    const QString engineText = engine ? *engine
                                      : ReadSetting(session.SettingsPath, kConnectSet, QStringLiteral("Engine"));
    const std::optional<SqlEngine> sqlEngine = headOfficeEngine(engineText);
    if (!sqlEngine) {
        fail(QStringLiteral("Unknown database engine \"%1\" in ConnectSet.Engine").arg(engineText), true);
        return false;
    }
    const std::optional<ServerAddress> address = ServerAddress::parse(server, *sqlEngine);
    // "shop:70000" and "shop,abc" end here, before any connection is tried.
    if (!address) {
        fail(QStringLiteral("The server name \"%1\" has no valid port").arg(server), false);
        return false;
    }

    c.setEngine(*sqlEngine);
    // QSqlDatabase is a shared handle: what is set on d applies to the connection c uses.
    QSqlDatabase d = c.db();
    const TlsSettings tls = TlsSettings::read(session.SettingsPath);
    if (*sqlEngine == SqlEngine::PostgreSQL) {
        if (!tls.error.isEmpty()) {
            fail(tls.error, true);
            return false;
        }
        QString database = ReadSetting(session.SettingsPath, kConnectSet, QStringLiteral("Database"));
        // The catalog is not the database name on PostgreSQL; it is chosen as a schema after the
        // open.
        if (database.isEmpty()) database = QStringLiteral("zarel");
        // The driver quotes these values itself.
        d.setHostName(address->host);
        d.setPort(address->port);
        d.setDatabaseName(database);
        d.setUserName(admin);
        d.setPassword(password);
        QStringList options = LinkOptions(ReadLinkLimits(session.SettingsPath), connectTimeoutSeconds,
                                          withCommandTimeout ? kCommandTimeoutMs : 0);
        options << tls.pgOptions();
        d.setConnectOptions(options.join(QLatin1Char(';')));
    } else {
        QString driver = ReadSetting(session.SettingsPath, kConnectSet, QStringLiteral("OdbcDriver"));
        if (driver.isEmpty()) driver = QStringLiteral("FreeTDS");
        // The ODBC driver would append login and password unescaped, so they
        // travel braced inside the connection string instead.
        QStringList parts{QStringLiteral("DRIVER=") + odbcValue(driver),
                          QStringLiteral("SERVER=") + odbcValue(address->host)};
        // A named instance such as till\shop has port 0 and gets no PORT part; a plain host name
        // gets PORT=1433.
        if (address->port > 0) parts << QStringLiteral("PORT=%1").arg(address->port);
        if (!catalog.isEmpty()) parts << QStringLiteral("DATABASE=") + odbcValue(catalog);
        parts << QStringLiteral("UID=") + odbcValue(admin) << QStringLiteral("PWD=") + odbcValue(password)
              << QStringLiteral("TDS_Version=7.4");
        // Emptied because the connection may still hold these from an earlier setup, and the
        // driver would add them to the string a second time.
        d.setHostName(QString());
        d.setUserName(QString());
        d.setPassword(QString());
        d.setDatabaseName(parts.join(QLatin1Char(';')));
        d.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(connectTimeoutSeconds));
    }

    if (showProgress && progress.show)
        progress.show(QStringLiteral("Connecting with the server ,please wait..........."));
    const bool opened = d.open();
    // Hidden before the result is looked at, so the window goes away on failure too.
    if (showProgress && progress.hide) progress.hide();
    if (!opened) {
        // A refusal of TLS is the till's own to explain, like a bad setting.
        const QString refused = *sqlEngine == SqlEngine::PostgreSQL
            ? tls.refusalText(d.lastError().databaseText(), address->host) : QString();
        fail(refused.isEmpty() ? DatabaseErrorText(d.lastError()) : refused, !refused.isEmpty());
        tlsRefused_ = !refused.isEmpty();
        d.close();
        return false;
    }
    WatchLink(c);
    // On PostgreSQL the catalog is the schema the connection starts in.
    if (*sqlEngine == SqlEngine::PostgreSQL && !catalog.isEmpty() && !UseDatabase(c, catalog)) {
        // A server without the wanted schema counts as not opened, so no caller works in the wrong
        // account book.
        c.close();
        return false;
    }
    return true;
}

// Resolves a hosted name and opens c with what comes out of it. The parameters are copied first
// because ResolveHostedServer changes the catalog, login and password in place.
bool TDMFM::OpenServerConnection(Connection& c, const QString& server, const QString& admin,
                                 const QString& catalog, const QString& password)
{
    lastError_.clear();
    lastErrorRaised_ = false;
    tlsRefused_ = false;
    QString name = server.isEmpty() ? QStringLiteral(".") : server;
    QString resolved, cat = catalog, adm = admin, pw = password;
    ResolveHostedServer(name, cat, adm, resolved, pw);
    // The resolver has already stored the reason through fail(). c is closed so that the previous
    // server does not stay in use under the new name.
    if (hostedRefused_) {
        c.close();
        return false;
    }
    const int connectSeconds = ReadLinkLimits(session.SettingsPath).connectSeconds;
    if (!openOn(c, resolved, adm, cat, pw, connectSeconds, true, true)) return false;
    // Only the primary's login is remembered, for the standbys conRead opens. These are the
    // resolved values, which for a hosted database differ from the ones passed in.
    if (&c == &conServer_) {
        serverAdmin_ = adm;
        serverPassword_ = pw;
    }
    lastError_.clear();
    return true;
}

// Tries a login on a connection of its own, so conServer_ stays as it is. An engine can be passed
// to try one other than that in the settings.
bool TDMFM::TestServerConnection(const QString& server, const QString& admin, const QString& password,
                                 const QString& catalog, const std::optional<QString>& engine)
{
    lastError_.clear();
    lastErrorRaised_ = false;
    QString resolved, cat = catalog, adm = admin, pw = password;
    ResolveHostedServer(server, cat, adm, resolved, pw);
    if (hostedRefused_) return false;
    Connection probe(uniqueName("conTest"));
    const int connectSeconds = ReadLinkLimits(session.SettingsPath).connectSeconds;
    const bool ok = openOn(probe, resolved, adm, cat, pw, connectSeconds, false, false, engine);
    probe.close();
    return ok;
}

// Opens conServer_ again with the host, login and options of its last setup; the settings file is
// not read. Only the timeout changes: connect_timeout=10 becomes connect_timeout=3 when 3 is
// passed. The pattern of the other engine finds nothing and leaves the text alone.
bool TDMFM::ReopenServerConnection(int connectTimeoutSeconds)
{
    static const QRegularExpression pgTimeout(QStringLiteral("connect_timeout=\\d+"));
    static const QRegularExpression odbcTimeout(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=\\d+"));
    conServer_.close();
    QSqlDatabase d = conServer_.db();
    QString options = d.connectOptions();
    options.replace(pgTimeout, QStringLiteral("connect_timeout=%1").arg(connectTimeoutSeconds));
    options.replace(odbcTimeout, QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(connectTimeoutSeconds));
    d.setConnectOptions(options);
    if (!d.open()) {
        fail(DatabaseErrorText(d.lastError()), false);
        return false;
    }
    WatchLink(conServer_);
    return true;
}

bool TDMFM::UseDatabase(Connection& c, const QString& database)
{
    // Done before the switch, since kept statements were prepared for the previous database.
    c.forgetStatements();
    try {
        if (c.engine() == SqlEngine::Local) return false;
        if (c.engine() == SqlEngine::PostgreSQL) {
            // Setting the search path to a missing schema succeeds silently,
            // so the schema is looked up first.
            QSqlQuery q = c.exec(QStringLiteral("select 1 from pg_namespace where nspname=:Name"),
                                 {{QStringLiteral("Name"), database}});
            if (!q.next()) {
                fail(QStringLiteral("The database \"%1\" does not exist").arg(database), false);
                return false;
            }
        }
        c.execDirect(c.dialect().useDatabase(database));
        return true;
    } catch (const DbError& e) {
        fail(e.text(), false);
        return false;
    }
}

// A hosted till looks for the one database the directory named, others for the book flagged with
// PosFlag 1. Just the first row counts, and its second column, DBName, is the result. A failing
// query throws to the caller; a missing or unusable book shows a message and returns false.
bool TDMFM::FindAccountBook(QString& database)
{
    const bool hosted = !session.HostedDBName.isEmpty();
    QString sql;
    QVariantMap params;
    if (conServer_.engine() == SqlEngine::SqlServer) {
        sql = hosted ? QStringLiteral("Select AccountNo,DBName From msdb.dbo.AccountInfo Where DBName=:DBName")
                     : QStringLiteral("Select AccountNo,DBName From AccountInfo Where IsNull(PosFlag,0)=1");
    } else {
        // Rows come back in no fixed order on PostgreSQL: the account number
        // decides which row is the first.
        sql = hosted ? QStringLiteral("select AccountNo,DBName from msdb.AccountInfo where DBName=:DBName order by AccountNo")
                     : QStringLiteral("select AccountNo,DBName from msdb.AccountInfo where coalesce(PosFlag,0)=1 order by AccountNo");
    }
    // Bound only when the chosen text contains :DBName.
    if (hosted) params.insert(QStringLiteral("DBName"), session.HostedDBName);

    QString found;
    bool any = false;
    {
        // The inner scope ends the query before the same connection is switched to another
        // database.
        QSqlQuery q = conServer_.exec(sql, params);
        if (q.next()) {
            any = true;
            found = q.value(1).toString().trimmed();
        }
    }
    if (!any) {
        prompter.message(QStringLiteral("Error"), PromptIcon::Error,
                         QStringLiteral("The POS account book is not found! Set it in the server please!"));
        return false;
    }
    if (!UseDatabase(conServer_, found)) {
        prompter.message(QStringLiteral("Error"), PromptIcon::Error,
                         QStringLiteral("Can not connect with the POS account book!"));
        return false;
    }
    database = found;
    return true;
}

// Starts in msdb, where the account books are listed, unless a hosted name brings its own catalog.
// session.IsOnline becomes true only at the end, when the connection is in the account book and
// the standby list has been read for it.
bool TDMFM::ConnectServer(const QString& server, const QString& admin, const QString& password)
{
    // Drops the standbys first, so that no read goes to one belonging to the previous server or
    // book while the primary changes.
    resetReadServers(QString());
    if (!OpenServerConnection(conServer_, server, admin, QStringLiteral("msdb"), password)) return false;
    QString book;
    if (!FindAccountBook(book)) {
        prompter.message(QStringLiteral("Error"), PromptIcon::Error,
                         QStringLiteral("Can not get the data of account book!"));
        return false;
    }
    if (UseDatabase(conServer_, book)) {
        resetReadServers(book);
        session.IsOnline = true;
        // A book named DemoShop counts as demo data, demoShop does not: the first 4 characters are
        // compared with regard to case.
        session.IsDemoData = book.left(4) == QLatin1String("Demo");
        return true;
    }
    session.IsOnline = false;
    return false;
}

// Going offline only changes the flags and always succeeds; the server connection is not closed.
// Going online reads the settings again and makes a new connection, so a changed server name or
// login takes effect here.
bool TDMFM::SwitchWorkMode()
{
    if (session.IsOnline) {
        session.IsOnline = false;
        offlineByFault = false;
        return true;
    }
    QString reason;
    bool ok = false;
    try {
        conServer_.close();
        const QString path = session.SettingsPath;
        const QString server = ReadSetting(path, kConnectSet, QStringLiteral("ServerName"));
        const QString admin = ReadSetting(path, kConnectSet, QStringLiteral("DBAName"));
        const QString password = OpenDbaPassword(path, ReadSetting(path, kConnectSet, QStringLiteral("DBAPSW")));
        ok = ConnectServer(server, admin, password);
        // Texts marked as raised, such as a bad TLS setting, are shown in full. A plain connection
        // failure gets the general sentence.
        if (!ok)
            reason = lastErrorRaised_ && !lastError_.isEmpty() ? lastError_
                                                               : QStringLiteral("can not connect with the server!");
    } catch (const std::exception& e) {
        reason = ErrorText(e);
    }
    if (!ok) {
        // Set again because the attempt may have failed at any step; the till stays in local work.
        session.IsOnline = false;
        prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                         QStringLiteral(" switching to [linked-net sale] has failed,Reason: ") + reason +
                             QLatin1Char('.'));
        return false;
    }
    session.IsOnline = true;
    offlineByFault = false;
    serverAnswersAgain();
    return true;
}

bool TDMFM::ProbeConnection(Connection& c)
{
    if (!c.isOpen()) return false;
    try {
        // The condition is never true, so no row travels, yet the server has to answer. The table
        // must also be found, so a connection that is in no account book fails the probe.
        c.execDirect(QStringLiteral("Select UserNo From JBUser Where 1<>1"));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Turns a name with a directory prefix into a server address and, for a hosted database, also
// replaces the catalog, login and password. Other names pass through unchanged. There is no return
// value: callers must test hostedRefused_ afterwards.
void TDMFM::ResolveHostedServer(const QString& name, QString& catalog, QString& admin, QString& server,
                                QString& password)
{
    server = name;
    // Cleared on every call, so that an earlier hosted database does not steer FindAccountBook
    // when the new name is a plain one.
    session.HostedDBName.clear();
    hostedRefused_ = false;

    const bool endsHub = name.endsWith(kHubPrefix);
    const bool endsNode = name.endsWith(kNodePrefix);
    const bool beginsHub = name.startsWith(kHubPrefix);
    if (!beginsHub && !name.startsWith(kNodePrefix)) return;

    // A trailing copy of a prefix picks that directory's secondary address.
    const bool hub = endsHub || beginsHub;
    // zarhub.shop uses ip and is looked up as zarhub.shop; zarhub.shopzarhub. uses ip2 and is
    // looked up under the same name, as only the trailing copy is cut off below.
    const bool secondary = hub ? endsHub : endsNode;
    const QString key = hub ? QStringLiteral("zarhub") : QStringLiteral("zarnode");

    // Sets the flag together with the reason, so a refusal always comes with a text in lastError_.
    auto refuse = [this](const QString& text, bool raised) {
        fail(text, raised);
        hostedRefused_ = true;
    };

    const QString address = ReadSetting(session.SettingsPath, QStringLiteral("HostedDirectory"), key);
    if (address.isEmpty()) {
        refuse(QStringLiteral("The address of the %1 directory is not set").arg(key), true);
        return;
    }
    QString error;
    const std::optional<HostedDirectory> doc =
        HostedDirectory::fetch(QUrl(address), kDirectoryTimeoutMs, error);
    if (!doc) {
        refuse(error, true);
        return;
    }
    const QString chosen = secondary ? doc->ip2 : doc->ip;
    if (chosen.isEmpty()) {
        refuse(QStringLiteral("The %1 directory document gives no server address").arg(key), true);
        return;
    }

    QString dnsName = name;
    if (endsHub) dnsName.chop(kHubPrefix.size());
    else if (endsNode) dnsName.chop(kNodePrefix.size());

    QString ip, dbName, dbPassword;
    {
        Connection directory(uniqueName("conDirectory"));
        // The directory is itself a database server, opened with the login from the fetched
        // document and the engine of the settings. The old lastError_ is joined into the new text
        // before refuse overwrites it.
        if (!openOn(directory, chosen, doc->sa, doc->dbname, doc->password,
                    ReadLinkLimits(session.SettingsPath).connectSeconds, false, false)) {
            refuse(QStringLiteral("Can not connect with the hosted directory: ") + lastError_, true);
            return;
        }
        try {
            QSqlQuery q = directory.exec(QStringLiteral("select IP,DBName,DBPSW from JBUser where DnsName=:DnsName"),
                                         {{QStringLiteral("DnsName"), dnsName}});
            // Without a row both ip and dbName stay empty, which leads to the refusal at the end.
            if (q.next()) {
                ip = q.value(0).toString().trimmed();
                dbName = q.value(1).toString().trimmed();
                // Not trimmed, unlike the two values before it, because blanks can belong to a
                // password.
                dbPassword = q.value(2).toString();
            }
        } catch (const DbError& e) {
            refuse(QStringLiteral("Can not read the hosted directory: ") + e.text(), true);
            return;
        }
    }

    // A database name is taken before an address: the database then lies on the directory's own
    // server, and ip is ignored.
    if (!dbName.isEmpty()) {
        server = chosen;
        session.HostedDBName = dbName;
        catalog = dbName;
        admin = doc->sa;
        // The given password is checked against the directory's row, and on a match it is
        // exchanged for the one that belongs to the login doc->sa.
        if (password == dbPassword) {
            password = doc->password;
        } else {
            // The directory's login is never handed out for a wrong password:
            // the attempt fails here instead of at the server.
            password.clear();
            refuse(QStringLiteral("Login failed for the hosted database \"%1\"").arg(dbName), false);
        }
        return;
    }
    if (!ip.isEmpty()) {
        // Only the address changes here; the catalog, login and password stay those of the caller.
        server = ip;
        return;
    }
    // The name stays as given and names no server.
    refuse(QStringLiteral("The server name \"%1\" is not registered in the hosted directory").arg(dnsName), false);
}

} // namespace zarel
