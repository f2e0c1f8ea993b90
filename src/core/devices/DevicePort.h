#pragma once

#include <QByteArray>
#include <QString>

namespace zarel {

// How long a device is given to open and take its bytes before the till
// gives up on it: HardWareSet.PortTimeout of the settings file at
// `settingsPath`, in milliseconds, 100 to 30000; 2000 when the key is
// missing, no whole number or outside that range.
int PortTimeoutMs(const QString& settingsPath);

// Writes `bytes` to the device file at `path` (the port `portName` of a
// `device` such as "printer" or "display", named in error texts) without
// ever blocking longer than about `timeoutMs`: the file is opened without
// waiting (a device that is not ready fails at once), created only when
// `mayCreate` (a [PortMap] target may be a plain file), else never; a
// device that stops taking bytes, or a serial line that does not send them
// out, is given up on when the time is over (what it still holds is thrown
// away). Throws PortError naming the port, its path and the reason.
void WriteToDevice(const QString& device, const QString& portName, const QString& path, const QByteArray& bytes,
                   int timeoutMs, bool mayCreate);

} // namespace zarel
