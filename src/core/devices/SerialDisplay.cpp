/*
 * Drives one serial port for a display: com_init opens and sets it, com_send writes and waits for
 * the bytes to leave, and com_rest closes it. They share the open port, its path, the time-out
 * read by com_init and the last error text. A failed write closes the port, so sending works again
 * only after another com_init.
 */
#include "devices/SerialDisplay.h"

#include "devices/DevicePort.h"
#include "devices/PortPath.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSerialPort>

#include <termios.h>

namespace zarel {

SerialDisplay::SerialDisplay() = default;

SerialDisplay::~SerialDisplay()
{
    SerialDisplay::com_rest();
}

SerialDisplay& SerialDisplay::process()
{
    // Made on the first call and never deleted, so the reference stays valid to the end of the
    // process; only its port is closed earlier.
    static SerialDisplay* line = [] {
        auto* d = new SerialDisplay;
        // The port is a QObject: close it while the application object is
        // still there rather than at static destruction.
        qAddPostRoutine([] { SerialDisplay::process().com_rest(); });
        return d;
    }();
    return *line;
}

// Leaves lastError_ alone, which com_send relies on to keep its reason after closing the port.
void SerialDisplay::com_rest()
{
    if (!port_) return;
    port_->close();
    port_.reset();
    path_.clear();
}

bool SerialDisplay::com_init(const QString& settingsPath, int port, int baud)
{
    // The qualified call runs this class's version even if a subclass overrides com_rest.
    SerialDisplay::com_rest();
    const QString name = QStringLiteral("Com%1").arg(port);
    const QString path = PortPath(settingsPath, name);
    timeoutMs_ = PortTimeoutMs(settingsPath);
    if (path.isEmpty()) {
        lastError_ = QStringLiteral("the port %1 has no device").arg(name);
        return false;
    }

    auto p = std::make_unique<QSerialPort>();
    p->setPortName(path);
    if (!p->open(QIODevice::ReadWrite)) {
        lastError_ = QStringLiteral("Cannot open the display port %1 (%2): %3").arg(name, path, p->errorString());
        return false;
    }
    // The chain stops at the first setting that fails, so the error text below belongs to that
    // one.
    const bool set = p->setBaudRate(baud) && p->setDataBits(QSerialPort::Data8)
        && p->setParity(QSerialPort::NoParity) && p->setStopBits(QSerialPort::OneStop)
        && p->setFlowControl(QSerialPort::NoFlowControl);
    lastError_ = set ? QString()
                     : QStringLiteral("Cannot set the display port %1 (%2): %3").arg(name, path, p->errorString());
    port_ = std::move(p);
    path_ = path;
    return set;
}

bool SerialDisplay::com_send(const QByteArray& bytes)
{
    if (!port_ || !port_->isOpen()) {
        // A reason left by a failed com_init or an earlier send is kept, as it says more than this
        // general text.
        if (lastError_.isEmpty()) lastError_ = QStringLiteral("the display port is not open");
        return false;
    }
    if (bytes.isEmpty()) return true;
    // One deadline covers the whole send. Each wait gets only the time left, so a port that takes
    // bytes slowly cannot stretch the limit.
    const QDeadlineTimer deadline(timeoutMs_);
    bool written = port_->write(bytes) == bytes.size();
    while (written && port_->bytesToWrite() > 0 && !deadline.hasExpired())
        written = port_->waitForBytesWritten(int(deadline.remainingTime()));
    if (written && port_->bytesToWrite() == 0) {
        lastError_.clear();
        return true;
    }
    // Given up on: what is left is thrown away so that closing does not wait.
    lastError_ = QStringLiteral("Cannot write to the display port (%1) within %2 ms: %3")
                     .arg(path_)
                     .arg(timeoutMs_)
                     .arg(port_->errorString());
    port_->clear(QSerialPort::Output);
    // Comes after the error text is built, because closing drops both port_ and path_.
    SerialDisplay::com_rest();
    return false;
}

QString SerialDisplay::openPath() const
{
    return path_;
}

int SerialDisplay::lineSpeed() const
{
    if (!port_ || !port_->isOpen()) return 0;
    termios t{};
    if (::tcgetattr(port_->handle(), &t) != 0) return 0;
    static const struct {
        speed_t code;
        int baud;
    } speeds[] = {{B1200, 1200}, {B2400, 2400}, {B4800, 4800}, {B9600, 9600},
                  {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200}};
    // Speed codes are system constants and need not equal the baud number, hence the table; a
    // speed outside it gives 0.
    const speed_t code = ::cfgetospeed(&t);
    for (const auto& s : speeds)
        if (s.code == code) return s.baud;
    return 0;
}

} // namespace zarel
