#pragma once
// A socat pseudo-terminal pair standing in for a serial device: the program
// writes to deviceEnd, the test reads what arrived at the other end.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zarel::test {

class PtyPair {
public:
    // Starts socat with both links in `folder`; false when it does not come up.
    bool start(const QString& folder)
    {
        deviceEnd = QDir(folder).filePath(QStringLiteral("pty-device"));
        const QString testEnd = QDir(folder).filePath(QStringLiteral("pty-test"));
        socat_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + deviceEnd,
                                               QStringLiteral("pty,raw,echo=0,ignoreeof,link=") + testEnd});
        if (!socat_.waitForStarted(5000)) return false;
        QDeadlineTimer deadline(5000);
        while (!(QFileInfo::exists(deviceEnd) && QFileInfo::exists(testEnd)) && !deadline.hasExpired())
            QThread::msleep(20);
        reader_ = ::open(QFile::encodeName(testEnd).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        return reader_ >= 0;
    }
    ~PtyPair()
    {
        if (reader_ >= 0) ::close(reader_);
        socat_.kill();
        socat_.waitForFinished(3000);
    }

    // What arrived at the test's end, waiting until `expected` bytes are
    // there or `waitMs` passed.
    QByteArray received(int expected, int waitMs = 3000)
    {
        QByteArray got;
        QDeadlineTimer deadline(waitMs);
        while (got.size() < expected && !deadline.hasExpired()) {
            pollfd p{reader_, POLLIN, 0};
            if (::poll(&p, 1, 100) > 0) {
                char buf[64];
                const ssize_t n = ::read(reader_, buf, sizeof buf);
                if (n > 0) got.append(buf, static_cast<int>(n));
            }
        }
        return got;
    }

    QString deviceEnd;

private:
    QProcess socat_;
    int reader_ = -1;
};

} // namespace zarel::test
