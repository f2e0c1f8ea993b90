#include "devices/SerialDisplay.h"

#include "devices/PortPath.h"

#include <QCoreApplication>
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
    static SerialDisplay* line = [] {
        auto* d = new SerialDisplay;
        // The port is a QObject: close it while the application object is
        // still there rather than at static destruction.
        qAddPostRoutine([] { SerialDisplay::process().com_rest(); });
        return d;
    }();
    return *line;
}

void SerialDisplay::com_rest()
{
    if (!port_) return;
    port_->close();
    port_.reset();
    path_.clear();
}

bool SerialDisplay::com_init(const QString& settingsPath, int port, int baud)
{
    SerialDisplay::com_rest();
    const QString path = PortPath(settingsPath, QStringLiteral("Com%1").arg(port));
    if (path.isEmpty()) return false;

    auto p = std::make_unique<QSerialPort>();
    p->setPortName(path);
    if (!p->open(QIODevice::ReadWrite)) return false;
    const bool set = p->setBaudRate(baud) && p->setDataBits(QSerialPort::Data8)
        && p->setParity(QSerialPort::NoParity) && p->setStopBits(QSerialPort::OneStop)
        && p->setFlowControl(QSerialPort::NoFlowControl);
    port_ = std::move(p);
    path_ = path;
    return set;
}

bool SerialDisplay::com_send(const QByteArray& bytes)
{
    if (!port_ || !port_->isOpen()) return false;
    if (bytes.isEmpty()) return true;
    if (port_->write(bytes) != bytes.size()) return false;
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(2000)) return false;
    }
    return true;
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
    const speed_t code = ::cfgetospeed(&t);
    for (const auto& s : speeds)
        if (s.code == code) return s.baud;
    return 0;
}

} // namespace zarel
