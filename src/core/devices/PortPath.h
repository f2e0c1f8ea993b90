#pragma once

#include <QString>

namespace zarel {

// The device file behind a port name of the settings (PrintPort, ScreenPort):
// a [PortMap] key of that name in the settings file at `settingsPath` wins;
// else "LPTn" -> /dev/lp(n-1), "ComN" -> /dev/ttyS(N-1) (case-insensitive);
// any other text is the path as typed. "USB|<printer>" names a spooler
// printer, not a port: the result is empty, and so for an empty name.
QString PortPath(const QString& settingsPath, const QString& portName);

// True for a "USB|<printer>" port name (printed through the spooler).
bool IsSpoolerPort(const QString& portName);

} // namespace zarel
