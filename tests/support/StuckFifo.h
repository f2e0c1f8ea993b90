#pragma once

// A device that never takes its bytes: a FIFO whose reader is open but never
// reads, filled up, as a printer that hangs with its buffer full or a serial
// line held by flow control.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarel::test {

class StuckFifo {
public:
    explicit StuckFifo(const QString& path)
    {
        const QByteArray p = QFile::encodeName(path);
        ::mkfifo(p.constData(), 0600);
        reader_ = ::open(p.constData(), O_RDONLY | O_NONBLOCK);
        const int writer = ::open(p.constData(), O_WRONLY | O_NONBLOCK);
        const QByteArray block(4096, 'x');
        while (writer >= 0 && ::write(writer, block.constData(), block.size()) > 0) {
        }
        if (writer >= 0) ::close(writer);
    }
    ~StuckFifo()
    {
        if (reader_ >= 0) ::close(reader_);
    }
    StuckFifo(const StuckFifo&) = delete;
    StuckFifo& operator=(const StuckFifo&) = delete;
    // False when the FIFO could not be made or opened.
    bool ready() const { return reader_ >= 0; }

private:
    int reader_ = -1;
};

} // namespace zarel::test
