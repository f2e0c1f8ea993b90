#pragma once

#include "sync/Upload.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>
#include <thread>

namespace zarel {

class TDMFM;

// The till's way back online after a fault. While the till works offline
// because the head office stopped answering (TDMFM::offlineByFault) and
// [LinkSet] AutoOnline is not 0, it asks every ProbeInterval seconds, on a
// thread and connection of its own, whether the head office answers, and
// tells by serverAnswers(). The window then calls returnOnline() at a moment
// nothing is in the middle (an empty bill, the main menu): the till switches
// back to "Linked-Net Sale" and uploads what waits in the background, on a
// thread with its own connections, telling by uploadFinished(). Nothing here
// ever blocks the caller's thread on the link beyond the switch's own open of
// a head office that has just answered. Lives on the thread of `dm`.
class LinkReturn : public QObject {
    Q_OBJECT
public:
    explicit LinkReturn(TDMFM& dm, QObject* parent = nullptr);
    // Waits for a probe or upload still running (each bounded by the link
    // limits) and stops.
    ~LinkReturn() override;

    // Starts asking (the first probe at once) when the till is offline by a
    // fault; does nothing otherwise. Called by the timer as well.
    void check();
    // True once a probe found the head office answering, until the till
    // switched back or a later probe found it gone again.
    bool serverAnswering() const { return answering_; }
    // At an empty bill or the main menu: when the head office answers and
    // the till is still offline by a fault, switches online (the switch's
    // messages as ever) and starts the background upload. True when the till
    // went online.
    bool returnOnline();
    bool uploading() const { return uploadThread_.joinable() && !uploadDone_; }
    // Waits until a background upload has finished (a hand-over's upload
    // must not run beside it) and delivers its result.
    void waitForUpload();
    // What the last background upload moved (UploadResultText), and the
    // messages it would have shown, in order.
    const QString& lastUploadText() const { return lastUploadText_; }
    const QStringList& lastUploadMessages() const { return lastUploadMessages_; }
    // The state for the status line: "" when there is nothing to say, else
    // "Server answers again: back online at the next empty bill" or
    // "Uploading in the background...".
    QString stateText() const;

signals:
    void serverAnswers();
    void switchedOnline();
    void uploadFinished(const QString& text);

private:
    void probeDone(bool answers);
    void uploadFinishedHere();
    void joinProbe();

    TDMFM& dm_;
    QTimer timer_;
    std::thread probeThread_;
    std::atomic<bool> probeDone_{true};
    std::thread uploadThread_;
    std::atomic<bool> uploadDone_{true};
    UploadCounts uploadCounts_;
    QStringList uploadMessages_;
    bool answering_ = false;
    QString lastUploadText_;
    QStringList lastUploadMessages_;
};

} // namespace zarel
