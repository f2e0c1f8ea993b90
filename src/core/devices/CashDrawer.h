#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace zarel {

class Prompter;
class TextCodec;
struct PosSession;

// The bytes of a drawer command such as "27+112+0+50+250": parts are cut at
// each "+"; a part that is a whole number (blanks around it ignored) is one
// byte of that value; any other part is sent as its characters in `codec`;
// empty and all-blank parts add nothing. A number outside 0..255 makes the
// whole command unusable: the result is empty and `error` holds the reason.
std::optional<QByteArray> DrawerCommandBytes(const QString& command, const TextCodec& codec, QString* error);

// Opens the cash drawer as section HardWareSet of the session's settings file
// says (read anew on every call): nothing unless HaveCashBox is "Y"; then by
// CashBoxPort "0" through the receipt printer (PrintPort: a port device, or
// "USB|<printer>" as a raw print job), "1" by starting the drawer program
// CashBoxCommand, a bare file name in the program's folder, "2" through the
// display's serial port (ScreenPort) at 2400,n,8,1. Refusals are shown
// through `prompter`; a port setting that is no port (PortRefusal) or a
// CashBoxPort other than "0", "1", "2" is told once per start and nothing is
// sent. Returns true when the bytes were handed over or the program was
// started. Throws PortError when a port cannot be opened or does not take
// the bytes within HardWareSet.PortTimeout (PortTimeoutMs).
bool OpenCashDrawer(const PosSession& session, Prompter& prompter);

} // namespace zarel
