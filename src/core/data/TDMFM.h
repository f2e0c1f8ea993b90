#pragma once

#include "app/HeldPrompter.h"
#include "data/Connection.h"

#include "data/DbError.h"

#include <QDeadlineTimer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zarel {

struct PosSession;

// Shows a one-line progress window and paints it before a blocking call; the
// ui library installs one, core runs without.
struct ProgressHook {
    std::function<void(const QString& text)> show;
    std::function<void()> hide;
};

// The progress window for the life of the object: shows `text` at once and
// each text given to update(), hides when the object goes, however a long
// operation ends. Does nothing where no hook is installed.
class ProgressShown {
public:
    ProgressShown(const ProgressHook& hook, const QString& text) : hook_(hook) { update(text); }
    ~ProgressShown()
    {
        if (hook_.hide) hook_.hide();
    }
    void update(const QString& text) const
    {
        if (hook_.show) hook_.show(text);
    }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    const ProgressHook& hook_;
};

// The data module: the head office connection conServer and the local file
// connection conClient, and the operations that open and switch them. When
// the settings name hot standbys of the head office ([ConnectSet] ReadServer),
// the heavy reads that decide no money (downloads, online goods lookups) go
// to one of them through conRead(); everything else stays on conServer.
class TDMFM {
    // Every box of the data module's users goes through it (see messages()).
    HeldPrompter messages_;

public:
    TDMFM(PosSession& session, Prompter& prompter);
    // A second data module beside the process's own (work on another
    // thread): its two connections are named `prefix` + "conServer" and
    // `prefix` + "conClient", so that they never meet the first module's.
    TDMFM(PosSession& session, Prompter& prompter, const QString& prefix);

    // The head office's account book, open while online.
    Connection& conServer() { return conServer_; }
    // The local file, open for the life of the process.
    Connection& conClient() { return conClient_; }
    PosSession& session;
    Prompter& prompter;
    ProgressHook progress;
    // The prompter behind `prompter`, for a step that keeps its boxes back
    // until it knows its outcome (HeldPrompter::hold).
    HeldPrompter& messages() { return messages_; }

    // The connection of the current work mode: conServer when online.
    Connection& current();

    // Where the heavy reads go: the first standby of [ConnectSet] ReadServer
    // that answers, conServer when none is set or none answers. A standby
    // that cannot be reached, or whose connection failed, is left for the
    // next one and then conServer, without a message, and tried again
    // `standbyRetrySeconds` later. A standby may lag behind the primary: never
    // read through it what leads to spending, nor write through it.
    Connection& conRead();
    // As conRead(), but the standby in use is asked first whether it still
    // answers (one round trip): for a long read such as a download.
    Connection& conReadChecked();
    // Runs `read(Connection&)` on conRead(); when it fails there because the
    // standby went away, the standby is left and `read` runs again on
    // conServer. A failure on conServer, or a failing statement on a standby
    // that still answers, is thrown as DbError.
    template <typename Read>
    auto readOnStandby(Read&& read) -> decltype(read(std::declval<Connection&>()))
    {
        Connection& c = conRead();
        if (&c == &conServer_) return read(c);
        try {
            return read(c);
        } catch (const DbError&) {
            if (ProbeConnection(c)) throw;
            leaveStandby();
        }
        return read(conServer_);
    }
    // The ReadServer entry ("host,port") of the standby the reads went to
    // last; empty when they went to conServer or none was made yet (a
    // standby is opened at the first read).
    QString readServerName() const;
    // The standbys of [ConnectSet] ReadServer as ConnectServer read them.
    const QStringList& readServers() const { return readServerNames_; }
    int standbyRetrySeconds = 60;
    Connection& connection(bool onServer) { return onServer ? conServer_ : conClient_; }

    // Opens conClient on the SQLite file at `path` and runs the quick check
    // of the till's own tables (TillDataProblems); shows the messages of a
    // missing (or empty), unopenable or damaged file and returns false,
    // leaving conClient closed.
    bool OpenLocalDatabase(const QString& path);

    // Opens `c` on the head office (after hosted-name resolution). No message.
    bool OpenServerConnection(Connection& c, const QString& server, const QString& admin,
                              const QString& catalog, const QString& password);
    // Opens and closes a separate connection; no message. `engine`, when
    // given, is a ConnectSet.Engine value used instead of the settings file's
    // (the server settings page tests the engine chosen on the page).
    bool TestServerConnection(const QString& server, const QString& admin,
                              const QString& password, const QString& catalog,
                              const std::optional<QString>& engine = std::nullopt);
    // Makes `database` the current account book of `c`; false on any error.
    bool UseDatabase(Connection& c, const QString& database);
    // Finds the POS account book on conServer and switches to it. Shows the
    // messages of a missing or unselectable book and returns false; a failing
    // query throws DbError.
    bool FindAccountBook(QString& database);
    // Opens conServer, selects the POS account book, sets IsOnline/IsDemoData.
    // No message when the server cannot be reached; the account book
    // messages otherwise. A failing account book query throws DbError.
    bool ConnectServer(const QString& server, const QString& admin, const QString& password);
    // Toggles the work mode; see the switch rules. False when it stays offline.
    bool SwitchWorkMode();
    // Closes conServer and opens it again with the settings it was opened
    // with, the connection time-out set to `connectTimeoutSeconds`. Like any
    // fresh open it starts in the catalog of its settings, not in the account
    // book selected before. False (with lastError) when the open fails.
    bool ReopenServerConnection(int connectTimeoutSeconds);
    // True when a trivial query can still be run on `c`.
    bool ProbeConnection(Connection& c);
    // Resolves a hosted server name through its directory; see the rules.
    // When the name cannot lead to a connection (directory unreachable, name
    // unknown, wrong password for a hosted database) the next open fails at
    // once without contacting a server; lastError says why.
    void ResolveHostedServer(const QString& name, QString& catalog, QString& admin,
                             QString& server, QString& password);

    // Runs right after conServer answers again (a switch to online, a
    // connection reopened after a fault), before anything else is done on
    // it: settles what was in flight when the link broke. Installed by the
    // start-up; nothing happens while it is empty.
    std::function<void()> onServerBack;
    // True while the till works offline because the head office stopped
    // answering (a network fault, or an online start that failed): it may go
    // back online by itself. A switch to online clears it.
    bool offlineByFault = false;
    void serverAnswersAgain()
    {
        if (onServerBack) onServerBack();
    }

    // Why the last server open, account book selection or hosted name
    // resolution failed: the database's or the directory's own text.
    const QString& lastError() const { return lastError_; }
    // True when that failure was TLS refusing the server or the server
    // refusing the till without TLS; lastError then says which.
    bool tlsRefused() const { return tlsRefused_; }

private:
    // Opens `c` on `server` with `engine` (a ConnectSet.Engine value; the
    // settings file's when not given); `catalog` (may be empty) is the account
    // book to start in. Sets lastError.
    bool openOn(Connection& c, const QString& server, const QString& admin, const QString& catalog,
                const QString& password, int connectTimeoutSeconds, bool withCommandTimeout,
                bool showProgress, const std::optional<QString>& engine = std::nullopt);
    // Records a failure; `raised` marks errors of their own (directory,
    // settings) whose text a failed switch reports as its reason.
    void fail(const QString& text, bool raised);
    // Closes every standby connection and reads [ConnectSet] ReadServer anew;
    // `book` is the account book the standbys are opened in (empty: no
    // standbys until the next successful ConnectServer).
    void resetReadServers(const QString& book);
    // Closes the standby in use and leaves it until its retry time.
    void leaveStandby();

    // One hot standby of ReadServer and its connection, opened when first used.
    struct Standby {
        QString name;
        std::unique_ptr<Connection> con;
        QDeadlineTimer retryAt{0}; // not tried before this once it failed
    };
    std::vector<Standby> standbys_;
    QStringList readServerNames_;
    int readIndex_ = -1; // the standby in use; -1: conServer
    QString readBook_;
    // The login conServer was opened with (after hosted-name resolution),
    // which the standbys take as well.
    QString serverAdmin_;
    QString serverPassword_;

    Connection conServer_{QStringLiteral("conServer")};
    Connection conClient_{QStringLiteral("conClient")};
    QString lastError_;
    bool lastErrorRaised_ = false;
    bool hostedRefused_ = false;
    bool tlsRefused_ = false;
};

} // namespace zarel
