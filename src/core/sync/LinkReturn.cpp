/*
 * Polls for the head office while the till is offline through a fault, and uploads in the
 * background once it is online again. The timer starts a probe thread, whose result is queued back
 * to this object's thread, where probeDone emits serverAnswers. returnOnline then switches the
 * work mode and starts the upload thread, which uploadFinishedHere joins before its counts and
 * messages are read. Each thread builds its own session copy and TDMFM, as a Qt database
 * connection may be used only in the thread that made it.
 */
#include "sync/LinkReturn.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/TillStatus.h"
#include "data/LinkLimits.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"

#include <QMetaObject>

namespace zarel {

namespace {

const QString kConnectSet = QStringLiteral("ConnectSet");

// The messages of work done in the background: kept, never shown as boxes;
// every question is answered No.
class KeptMessages : public Prompter {
public:
    void message(const QString&, PromptIcon, const QString& text) override { texts << text; }
    bool ask(const QString&, PromptIcon, const QString& text) override
    {
        texts << text;
        return false;
    }
    QStringList texts;
};

struct ServerLogin {
    QString server, admin, password;
};

ServerLogin readLogin(const QString& path)
{
    return {ReadSetting(path, kConnectSet, QStringLiteral("ServerName")),
            ReadSetting(path, kConnectSet, QStringLiteral("DBAName")),
            OpenDbaPassword(path, ReadSetting(path, kConnectSet, QStringLiteral("DBAPSW")))};
}

} // namespace

LinkReturn::LinkReturn(TDMFM& dm, QObject* parent) : QObject(parent), dm_(dm)
{
    connect(&timer_, &QTimer::timeout, this, &LinkReturn::check);
    timer_.start(ReadLinkLimits(dm_.session.SettingsPath).probeSeconds * 1000);
}

// Both threads capture this, and destroying a joinable std::thread ends the program, so
// destruction blocks until a running probe or upload is over.
LinkReturn::~LinkReturn()
{
    timer_.stop();
    if (probeThread_.joinable()) probeThread_.join();
    if (uploadThread_.joinable()) uploadThread_.join();
}

void LinkReturn::joinProbe()
{
    if (probeThread_.joinable()) probeThread_.join();
}

void LinkReturn::check()
{
    const LinkLimits limits = ReadLinkLimits(dm_.session.SettingsPath);
    // Limits are read again at each tick, so a new interval applies without a restart: 30
    // probeSeconds give 30000 ms.
    if (timer_.interval() != limits.probeSeconds * 1000) timer_.start(limits.probeSeconds * 1000);
    if (!dm_.offlineByFault || dm_.session.IsOnline || !limits.autoOnline) {
        answering_ = false;
        return;
    }
    if (!probeDone_) return; // the last one is still asking
    joinProbe();
    probeDone_ = false;
    // Copied before the thread starts, so the probe never reads dm_.session while this thread may
    // change it.
    const QString path = dm_.session.SettingsPath;
    probeThread_ = std::thread([this, path] {
        bool answers = false;
        {
            PosSession session;
            session.SettingsPath = path;
            KeptMessages quiet;
            TDMFM probe(session, quiet, QStringLiteral("linkProbe-"));
            const ServerLogin login = readLogin(path);
            answers = probe.TestServerConnection(login.server, login.admin, login.password, QString());
        }
        QMetaObject::invokeMethod(this, [this, answers] { probeDone(answers); }, Qt::QueuedConnection);
    });
}

void LinkReturn::probeDone(bool answers)
{
    joinProbe();
    probeDone_ = true;
    // The mode may have changed while the probe ran, so it is tested again.
    const bool waiting = dm_.offlineByFault && !dm_.session.IsOnline;
    if (answers && waiting) {
        // Only the change to answering is signalled: results yes, yes, no, yes emit at the first
        // and the fourth.
        if (!answering_) {
            answering_ = true;
            emit serverAnswers();
        }
    } else {
        answering_ = false;
    }
}

// True means the mode was switched, not that the upload succeeded. answering_ is cleared first, so
// after a failed switch the next good probe emits serverAnswers again.
bool LinkReturn::returnOnline()
{
    if (!answering_ || dm_.session.IsOnline || !dm_.offlineByFault) return false;
    answering_ = false;
    if (!dm_.SwitchWorkMode()) return false;
    emit switchedOnline();
    if (uploading()) return true;
    // Assigning to a std::thread that is still joinable would end the program, even when its work
    // is done.
    if (uploadThread_.joinable()) uploadThread_.join();
    uploadDone_ = false;
    const PosSession copy = dm_.session;
    uploadThread_ = std::thread([this, copy] {
        UploadCounts counts;
        QStringList messages;
        {
            PosSession session = copy;
            session.IsOnline = false;
            KeptMessages kept;
            TDMFM up(session, kept, QStringLiteral("linkUpload-"));
            if (up.OpenLocalDatabase(session.localDatabasePath())) {
                const ServerLogin login = readLogin(session.SettingsPath);
                try {
                    if (up.ConnectServer(login.server, login.admin, login.password)) counts = UploadData(up);
                } catch (const std::exception& e) {
                    kept.texts << QString::fromUtf8(e.what());
                }
            }
            messages = kept.texts;
        }
        uploadCounts_ = counts;
        uploadMessages_ = messages;
        uploadDone_ = true;
        QMetaObject::invokeMethod(this, [this] { uploadFinishedHere(); }, Qt::QueuedConnection);
    });
    return true;
}

void LinkReturn::uploadFinishedHere()
{
    if (!uploadThread_.joinable()) return; // delivered by waitForUpload already
    uploadThread_.join();
    lastUploadText_ = UploadResultText(uploadCounts_);
    lastUploadMessages_ = uploadMessages_;
    emit uploadFinished(lastUploadText_);
}

// Blocks until the upload ends and emits uploadFinished before returning; without an unjoined
// upload it does nothing.
void LinkReturn::waitForUpload()
{
    uploadFinishedHere();
}

QString LinkReturn::stateText() const
{
    if (uploading()) return QStringLiteral("Uploading in the background...");
    if (answering_) return QStringLiteral("Server answers again: back online at the next empty bill");
    return {};
}

} // namespace zarel
