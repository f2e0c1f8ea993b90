/*
 * Pushes a block of bytes into a device file against one deadline, and reads that time limit from
 * the settings. WriteToDevice opens the path non-blocking, hands the descriptor to DeviceFd,
 * alternates write and poll until all bytes are accepted, and on a terminal line then waits for
 * the output queue to empty. Failures leave as PortError while DeviceFd discards and closes; only
 * the success path turns the discarding off.
 */
#include "devices/DevicePort.h"

#include "devices/PortError.h"
#include "settings/Settings.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zarel {

namespace {

constexpr int kDefaultTimeoutMs = 2000;
constexpr int kMinTimeoutMs = 100;
constexpr int kMaxTimeoutMs = 30000;

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Closes the descriptor when it goes; a serial line's unsent bytes are
// thrown away first so that closing never waits for them.
class DeviceFd {
public:
    explicit DeviceFd(int fd) : fd_(fd) {}
    ~DeviceFd()
    {
        if (fd_ < 0) return;
        if (discard_ && ::isatty(fd_)) ::tcflush(fd_, TCOFLUSH);
        ::close(fd_);
    }
    // A copy would close the same descriptor number twice, perhaps after it was reused for another
    // file.
    DeviceFd(const DeviceFd&) = delete;
    DeviceFd& operator=(const DeviceFd&) = delete;
    int get() const { return fd_; }
    void keepUnsent() { discard_ = false; }

private:
    int fd_;
    bool discard_ = true;
};

} // namespace

int PortTimeoutMs(const QString& settingsPath)
{
    bool ok = false;
    const int ms = ReadSetting(settingsPath, QStringLiteral("HardWareSet"), QStringLiteral("PortTimeout"))
                       .trimmed()
                       .toInt(&ok);
    // A value out of range is replaced, not clamped: "50" gives 2000, not 100.
    if (!ok || ms < kMinTimeoutMs || ms > kMaxTimeoutMs) return kDefaultTimeoutMs;
    return ms;
}

void WriteToDevice(const QString& device, const QString& portName, const QString& path, const QByteArray& bytes,
                   int timeoutMs, bool mayCreate)
{
    const QString where = QStringLiteral("the %1 port %2 (%3)").arg(device, portName, path);
    // Progress does not restart this clock: waiting for room and waiting for the line to drain
    // share the same timeoutMs.
    const QDeadlineTimer deadline(timeoutMs);
    const QByteArray file = QFile::encodeName(path);
    int raw = -1;
    do {
        // O_NONBLOCK also makes a full device answer EAGAIN, which the loop below relies on.
        // O_NOCTTY keeps a serial line from becoming the controlling terminal. O_TRUNC means a
        // plain file is emptied on each call.
        raw = ::open(file.constData(), O_WRONLY | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (mayCreate ? O_CREAT : 0),
                     0644);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        throw PortError(QStringLiteral("Cannot open %1: %2").arg(where, SystemReason(error)));
    }
    DeviceFd fd(raw);

    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd.get(), bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        // A write that takes nothing without an error counts as "full", so the loop goes to poll
        // and does not spin.
        const int error = n < 0 ? errno : EAGAIN;
        if (error == EINTR) continue;
        if (error != EAGAIN && error != EWOULDBLOCK)
            throw PortError(QStringLiteral("Cannot write to %1: %2").arg(where, SystemReason(error)));
        pollfd p{fd.get(), POLLOUT, 0};
        // With no time left poll is skipped and ready is 0, which ends in the timeout error below.
        const int left = int(deadline.remainingTime());
        const int ready = left > 0 ? ::poll(&p, 1, left) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0)
            throw PortError(QStringLiteral("Cannot write to %1: it took no bytes for %2 ms (%3 of %4 bytes taken)")
                                .arg(where)
                                .arg(timeoutMs)
                                .arg(done)
                                .arg(bytes.size()));
        if (p.revents & (POLLERR | POLLHUP))
            throw PortError(QStringLiteral("Cannot write to %1: the device hung up").arg(where));
    }

    // A serial line: wait until the bytes are on the wire, within the time.
    if (::isatty(fd.get())) {
        int queued = 0;
        // If the queue length cannot be read, the wait ends and the write counts as done.
        while (::ioctl(fd.get(), TIOCOUTQ, &queued) == 0 && queued > 0) {
            if (deadline.hasExpired())
                throw PortError(QStringLiteral("Cannot write to %1: the line did not send its bytes within %2 ms")
                                    .arg(where)
                                    .arg(timeoutMs));
            ::usleep(10 * 1000);
        }
    }
    // Bytes may still be queued when TIOCOUTQ gave no answer; without this the destructor would
    // drop them.
    fd.keepUnsent();
}

} // namespace zarel
