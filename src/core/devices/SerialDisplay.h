#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSerialPort;

namespace zarel {

// The serial line of the customer pole display: one port at a time, opened by
// com_init and written by com_send until com_rest or the next com_init. Like
// the display library it stands in for, it reports results but never throws
// or shows a message; callers are free to ignore the results.
class SerialDisplay {
public:
    SerialDisplay();
    virtual ~SerialDisplay();
    SerialDisplay(const SerialDisplay&) = delete;
    SerialDisplay& operator=(const SerialDisplay&) = delete;

    // The process's one display line (closed when the application object
    // goes away). Must be used from the main thread.
    static SerialDisplay& process();

    // Closes the port if one is open.
    virtual void com_rest();
    // Closes any open port, then opens port number `port` ("Com<port>", its
    // device found through PortPath with the settings file at `settingsPath`)
    // at `baud`, 8 data bits, no parity, 1 stop bit. False when it cannot
    // (lastError says why). Sends are given HardWareSet.PortTimeout of that
    // file (PortTimeoutMs).
    virtual bool com_init(const QString& settingsPath, int port, int baud);
    // Writes `bytes` to the open port and waits until they are handed to the
    // device. False when no port is open or the write fails; a port that does
    // not take the bytes within the time-out is given up on (its unsent bytes
    // thrown away and the port closed, so later sends fail at once until the
    // next com_init), with lastError saying why.
    virtual bool com_send(const QByteArray& bytes);
    // Why the last com_init or com_send failed; empty after a success.
    QString lastError() const { return lastError_; }

    // The device path of the open port; empty when none is open.
    QString openPath() const;
    // The line speed the open device is set to, read back from the device;
    // 0 when no port is open.
    int lineSpeed() const;

private:
    std::unique_ptr<QSerialPort> port_;
    QString path_;
    QString lastError_;
    int timeoutMs_ = 2000;
};

} // namespace zarel
