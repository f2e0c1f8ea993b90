/*
 * Gives tests their surroundings: throwaway PostgreSQL databases on the demo head office and a
 * temporary program folder set up to reach them. Values looked up by confValue fill the head
 * office objects, which are built once per process and shared. PgTestDb clones a template under a
 * name of its own and drops the clone in its destructor. Administrative SQL runs over short-lived
 * named connections that are removed after use. A test makes the database first, then hands it to
 * ProgramDir::pointAt, which writes its address and login to the copied settings file.
 */
#include "support/TestEnv.h"

#include "settings/Settings.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <stdexcept>

namespace zarel::test {

namespace {

QString confValue(const QString& key)
{
    // A variable that is set but empty counts as unset and falls through to the file.
    const QString env = qEnvironmentVariable(key.toUtf8().constData());
    if (!env.isEmpty()) return env;
    QFile f(QStringLiteral(ZAREL_SOURCE_DIR "/headoffice/head-office.conf"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return QString();
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // The "=" is part of the match, so looking up ZAREL_PGTILL does not stop at a
        // ZAREL_PGTILLPASSWORD line. The first match wins, and its value is returned with any
        // quotes still on it.
        if (line.startsWith(key + QLatin1Char('='))) return line.mid(key.size() + 1);
    }
    return QString();
}

// Connection to the maintenance database as administrator.
QSqlDatabase adminDb(const HeadOffice& ho, const QString& database)
{
    // Each call needs a fresh name, because addDatabase replaces a connection that already has the
    // same one.
    static QAtomicInt counter;
    const QString cname = QStringLiteral("testadmin-%1").arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), cname);
    db.setHostName(ho.host);
    db.setPort(ho.port);
    db.setUserName(ho.dba);
    db.setPassword(ho.dbaPassword);
    db.setDatabaseName(database);
    db.setConnectOptions(QStringLiteral("connect_timeout=10"));
    if (!db.open()) {
        const QString err = db.lastError().text();
        // Qt wants no handle left on a connection when it is removed, so this one is emptied
        // first.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(cname);
        throw std::runtime_error(("The head office is not reachable (start headoffice/pg-up): " + err).toStdString());
    }
    return db;
}

void runAdmin(const HeadOffice& ho, const QString& database, const QString& sql)
{
    QString cname;
    {
        // The block ends the life of the query and the handle before removeDatabase below; only
        // the name outlives it.
        QSqlDatabase db = adminDb(ho, database);
        cname = db.connectionName();
        QSqlQuery q(db);
        const bool ok = q.exec(sql);
        const QString err = q.lastError().text();
        q.finish();
        db.close();
        if (!ok) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(cname);
            throw std::runtime_error(("SQL failed: " + err + "\n" + sql).toStdString());
        }
    }
    QSqlDatabase::removeDatabase(cname);
}

} // namespace

// An SQL error is kept as text and thrown only after the connection is removed, so success and
// failure share one cleanup path.
QVariant AdminValue(const HeadOffice& server, const QString& database, const QString& sql)
{
    QString cname;
    QVariant value;
    QString err;
    {
        QSqlDatabase db = adminDb(server, database);
        cname = db.connectionName();
        QSqlQuery q(db);
        if (!q.exec(sql)) err = q.lastError().text();
        else if (q.next()) value = q.value(0);
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(cname);
    if (!err.isEmpty()) throw std::runtime_error(("SQL failed: " + err + "\n" + sql).toStdString());
    return value;
}

QString HeadOffice::serverName() const
{
    return host + QLatin1Char(',') + QString::number(port);
}

const HeadOffice& HeadOffice::get()
{
    // Built at the first call and kept, so later changes to the environment have no effect. A
    // missing port reads as 0.
    static const HeadOffice ho = [] {
        HeadOffice h;
        h.port = confValue(QStringLiteral("ZAREL_PGPORT")).toInt();
        h.admin = confValue(QStringLiteral("ZAREL_PGTILL"));
        h.password = confValue(QStringLiteral("ZAREL_PGTILLPASSWORD"));
        h.dba = confValue(QStringLiteral("ZAREL_PGADMIN"));
        h.dbaPassword = confValue(QStringLiteral("ZAREL_PGPASSWORD"));
        h.database = confValue(QStringLiteral("ZAREL_PGDATABASE"));
        return h;
    }();
    return ho;
}

QString HeadOffice::caFile()
{
    const QString dir = qEnvironmentVariable("ZAREL_TLS_DIR");
    return (dir.isEmpty() ? QStringLiteral(ZAREL_SOURCE_DIR "/var/tls") : dir) + QStringLiteral("/ca.crt");
}

const ReplicatedHeadOffice& ReplicatedHeadOffice::get()
{
    static const ReplicatedHeadOffice r = [] {
        ReplicatedHeadOffice h;
        h.primary = HeadOffice::get();
        // The value may be quoted, since confValue leaves quotes in place. For example "5501 5502
        // 5503" gives primary port 5501 and standbyPorts 5502 and 5503.
        QString ports = confValue(QStringLiteral("ZAREL_REPLICA_PORTS"));
        ports.remove(QLatin1Char('"'));
        const QStringList list = ports.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Throwing here leaves the static unset, so the next call to get() tries again.
        if (list.size() < 2) throw std::runtime_error("ZAREL_REPLICA_PORTS names no primary and standby");
        h.primary.port = list.first().toInt();
        for (qsizetype i = 1; i < list.size(); ++i) h.standbyPorts << list.at(i).toInt();
        return h;
    }();
    return r;
}

// Counts standbys from 0, while control() gives the primary 0 and the first standby 1.
QString ReplicatedHeadOffice::standbyName(int i) const
{
    return primary.host + QLatin1Char(',') + QString::number(standbyPorts.at(i));
}

void ReplicatedHeadOffice::control(const QString& verb, int server)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(ZAREL_SOURCE_DIR "/headoffice/pg-replicas"), {verb, QString::number(server)});
    // Waits up to two minutes. The merged channels put the script's error output into the
    // exception text too.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error(("pg-replicas " + verb + " " + QString::number(server) + " failed: "
                                  + QString::fromLocal8Bit(p.readAll())).toStdString());
}

PgTestDb::PgTestDb(const QString& label) : PgTestDb(HeadOffice::get(), label) {}

// Only the address of `server` is kept, so that object must outlive this one.
PgTestDb::PgTestDb(const HeadOffice& server, const QString& label) : server_(&server)
{
    static QAtomicInt counter;
    QString clean;
    for (QChar c : label.toLower())
        if (c.isLetterOrNumber() && c.unicode() < 128) clean += c;
    // With process id 4711, the label "Sale-Return 2" gives t_salereturn2_4711_0 for the first
    // database. Cutting the label to 30 characters keeps the name below PostgreSQL's 63-byte
    // limit, beyond which names are truncated.
    name_ = QStringLiteral("t_%1_%2_%3")
                .arg(clean.left(30))
                .arg(QCoreApplication::applicationPid())
                .arg(counter.fetchAndAddRelaxed(1));
    // Clears a leftover from an earlier process that had the same id. DROP and CREATE DATABASE go
    // out in separate calls because PostgreSQL refuses them inside a transaction block.
    runAdmin(*server_, QStringLiteral("postgres"),
             QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name_));
    // ZAREL_PGTEMPLATE names another template made by make-head-office, for
    // trying a changed head-office schema beside a running cluster.
    QString tpl = qEnvironmentVariable("ZAREL_PGTEMPLATE");
    if (tpl.isEmpty()) tpl = QStringLiteral("zarel_tpl");
    // PostgreSQL refuses the copy while another session is connected to the template.
    runAdmin(*server_, QStringLiteral("postgres"),
             QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(name_, tpl));
}

Connection& PgTestDb::book()
{
    if (book_) return *book_;
    static QAtomicInt counter;
    auto c = std::make_unique<Connection>(QStringLiteral("testbook-%1").arg(counter.fetchAndAddRelaxed(1)));
    c->setEngine(SqlEngine::PostgreSQL);
    // Copies of a QSqlDatabase share one connection, so what is set on `d` applies to the
    // Connection as well.
    QSqlDatabase d = c->db();
    d.setHostName(server_->host);
    d.setPort(server_->port);
    d.setUserName(server_->dba);
    d.setPassword(server_->dbaPassword);
    d.setDatabaseName(name_);
    if (!d.open()) throw std::runtime_error(("cannot open " + name_ + ": " + d.lastError().text()).toStdString());
    c->execDirect(QStringLiteral("SET search_path TO \"DemoZarel\""));
    // Stored only once the connection is open and its search path set; after a failure book_ stays
    // empty and the next call starts afresh.
    book_ = std::move(c);
    return *book_;
}

PgTestDb::~PgTestDb()
{
    // The database's own session is closed before the drop, and FORCE ends any others. Errors are
    // swallowed because an exception leaving a destructor would terminate the test program.
    book_.reset();
    try {
        runAdmin(*server_, QStringLiteral("postgres"),
                 QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name_));
    } catch (...) {
    }
}

void PgTestDb::exec(const QString& sql) const
{
    runAdmin(*server_, name_, sql);
}

void PgTestDb::dropConnections(bool refuseNewOnes) const
{
    // New sessions are shut out before the old ones are ended; the other way round, a client could
    // reconnect in between. While this holds, exec() is refused too, as it connects to this same
    // database.
    if (refuseNewOnes)
        runAdmin(*server_, QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS false").arg(name_));
    // The second argument makes the server wait up to 10 seconds for each session to end. The one
    // behind book() is among them.
    runAdmin(*server_, QStringLiteral("postgres"),
             QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname='%1'").arg(name_));
}

void PgTestDb::allowConnections() const
{
    runAdmin(*server_, QStringLiteral("postgres"), QStringLiteral("ALTER DATABASE \"%1\" ALLOW_CONNECTIONS true").arg(name_));
}

ProgramDir::ProgramDir()
{
    if (!dir_.isValid()) throw std::runtime_error("cannot make a temporary folder");
    QDir(dir_.path()).mkpath(QStringLiteral("SysFile"));
    const QString sys = dir_.path() + QStringLiteral("/SysFile/");
    if (!QFile::copy(QStringLiteral(ZAREL_SOURCE_DIR "/SysFile/QTSet.ini"), sys + QStringLiteral("QTSet.ini")))
        throw std::runtime_error("cannot copy the shipped QTSet.ini");
    if (!QFile::copy(QStringLiteral(ZAREL_DELIVERED_DB), sys + QStringLiteral("Zarel.db")))
        throw std::runtime_error("cannot copy the delivered Zarel.db");
    // QFile::copy carries the source's permissions over, so a read-only original would otherwise
    // leave a settings file that pointAt cannot write.
    QFile::setPermissions(sys + QStringLiteral("QTSet.ini"), QFile::ReadOwner | QFile::WriteOwner);
    const QDir shipped(QStringLiteral(ZAREL_SOURCE_DIR "/SysFile"));
    for (const QString& name : shipped.entryList({QStringLiteral("*.frf")}, QDir::Files)) {
        if (!QFile::copy(shipped.filePath(name), sys + name))
            throw std::runtime_error("cannot copy the shipped report template " + name.toStdString());
        QFile::setPermissions(sys + name, QFile::ReadOwner | QFile::WriteOwner);
    }
    QFile::setPermissions(sys + QStringLiteral("Zarel.db"), QFile::ReadOwner | QFile::WriteOwner);
    session.ProgramDir = dir_.path();
    session.SettingsPath = sys + QStringLiteral("QTSet.ini");
}

// Writes the tills' login, not the administrator's, and the name of the test database rather than
// the configured one. Host and port travel together in ServerName.
void ProgramDir::pointAt(const PgTestDb& db)
{
    const HeadOffice& ho = db.server();
    const QString p = settingsPath();
    WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("ServerName"), ho.serverName());
    WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("DBAName"), ho.admin);
    WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"), ScramblePassword(ho.password));
    WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
    WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("Database"), db.name());
    WriteSetting(p, QStringLiteral("ConnectSet"), QStringLiteral("SslRootCert"), HeadOffice::caFile());
}

} // namespace zarel::test
