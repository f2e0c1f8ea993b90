#pragma once

#include "app/PosSession.h"
#include "data/Connection.h"
#include "support/RecordingPrompter.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace zarel::test {

// The demo head office started by headoffice/pg-up: headoffice/head-office.conf
// with ZAREL_PG* environment variables taking precedence.
struct HeadOffice {
    QString host = QStringLiteral("127.0.0.1");
    int port = 0;
    // The login a till's settings hold (DBAName, DBAPSW): the tills' role,
    // taken only over TLS.
    QString admin;
    QString password;
    // The cluster's administrator, for what a test does as head office
    // (making databases, rows, tables).
    QString dba;
    QString dbaPassword;
    QString database;
    // The certificate authority file of the head office's certificate.
    static QString caFile();
    // "127.0.0.1,<port>": the server name as a till's settings would hold it.
    QString serverName() const;
    static const HeadOffice& get();
};

// The replicated demo head office started by headoffice/pg-replicas: its
// primary (login as HeadOffice) and the ports of its hot standbys, from
// ZAREL_REPLICA_PORTS.
struct ReplicatedHeadOffice {
    HeadOffice primary;
    QList<int> standbyPorts;
    static const ReplicatedHeadOffice& get();
    // "127.0.0.1,<port>" of standby `i` (0-based).
    QString standbyName(int i) const;
    // Runs headoffice/pg-replicas stop|start N (0 the primary, 1.. a standby);
    // throws std::runtime_error when it fails.
    static void control(const QString& verb, int server);
};

// A fresh PostgreSQL database copied from the template zarel_tpl, or the one
// $ZAREL_PGTEMPLATE names (msdb, the demo account books and their small demo
// data), dropped again when the object goes. Throws std::runtime_error when the head office is not running.
class PgTestDb {
public:
    explicit PgTestDb(const QString& label = QStringLiteral("t"));
    // The same on another head office, such as a replicated one's primary.
    PgTestDb(const HeadOffice& server, const QString& label);
    ~PgTestDb();
    PgTestDb(const PgTestDb&) = delete;
    PgTestDb& operator=(const PgTestDb&) = delete;

    const QString& name() const { return name_; }
    // Runs SQL as the cluster's administrator in this database (several statements
    // allowed); throws std::runtime_error with the server's text.
    void exec(const QString& sql) const;
    // Ends every session on this database, each gone before this returns;
    // with `refuseNewOnes` no new session is let in until allowConnections.
    // Runs from the maintenance database. Throws std::runtime_error.
    void dropConnections(bool refuseNewOnes) const;
    void allowConnections() const;
    const HeadOffice& server() const { return *server_; }
    // A connection of the cluster's administrator in account book
    // "DemoZarel" of this database, opened at the first call and kept: for
    // what a test does as head office (rows a till may not write, a table
    // dropped). Throws std::runtime_error when it cannot be opened.
    Connection& book();

private:
    const HeadOffice* server_;
    QString name_;
    std::unique_ptr<Connection> book_;
};

// The first column of the first row of `sql`, run as the administrator of
// `server` in `database` (null without a row); throws std::runtime_error.
QVariant AdminValue(const HeadOffice& server, const QString& database, const QString& sql);

// A program folder in a temporary directory: SysFile/ with a copy of the
// shipped QTSet.ini and report templates (*.frf) and of the delivered empty
// Zarel.db, and a PosSession whose SettingsPath points there.
class ProgramDir {
public:
    ProgramDir();
    QString path() const { return dir_.path(); }
    QString settingsPath() const { return session.SettingsPath; }
    QString localDbPath() const { return session.localDatabasePath(); }
    // Writes the ConnectSet keys that reach the head office database `db` as
    // the tills' login, over TLS checked against the head office's CA.
    void pointAt(const PgTestDb& db);

    PosSession session;
    RecordingPrompter prompter;

private:
    QTemporaryDir dir_;
};

} // namespace zarel::test
