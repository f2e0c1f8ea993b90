#pragma once

#include <QString>

namespace zarel {

class Prompter;

// The device file behind a port name of the settings (PrintPort, ScreenPort):
// a [PortMap] key of that name in the settings file at `settingsPath` wins
// (its value must be an absolute path); else "LPTn" -> /dev/lp(n-1), "ComN"
// -> /dev/ttyS(N-1) (case-insensitive), an absolute path as typed. Empty for
// any other text, for an empty name and for "USB|<printer>", which names a
// spooler printer, not a port.
QString PortPath(const QString& settingsPath, const QString& portName);

// True for a "USB|<printer>" port name (printed through the spooler).
bool IsSpoolerPort(const QString& portName);

// True when `portName` is mapped in [PortMap] of the settings file.
bool IsMappedPort(const QString& settingsPath, const QString& portName);

// Why the value `portName` of HardWareSet.`key` cannot be used as a port:
// empty when it is a port (see PortPath) or a spooler printer, or empty.
QString PortRefusal(const QString& settingsPath, const QString& key, const QString& portName);

// Shows `refusal` as an error through `prompter` unless the same text was
// shown before in this process: a wrong setting is told once per start, not
// at every bill. Empty refusals are not shown. Thread-safe.
void ReportPortRefusalOnce(Prompter& prompter, const QString& refusal);

} // namespace zarel
