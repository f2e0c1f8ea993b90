#pragma once

#include <QString>

namespace zarel {

class Connection;

// Watches the open head office connections (PostgreSQL) from a thread of its
// own. A connection in the middle of a statement that has neither sent nor
// received a byte for the answer time has its server asked whether it still
// answers (a fresh connection attempt within the connect time, PQping); when
// it does not, the watched connection's socket is shut down, so the statement
// fails at once with the link's error instead of waiting for TCP to give up
// (which on a quiet link takes a quarter of an hour, and never happens when
// something on the way still acknowledges the bytes). A slow statement on a
// server that answers is left alone.
//
// Watches `c` (open, on PostgreSQL with the options of LinkOptions; anything
// else is ignored) until UnwatchLink with its name. The answer time is its
// keepalive idle time, the check's time its connect time-out. Call on the
// thread that uses the connection.
void WatchLink(const Connection& c);
// Stops watching the connection named `connectionName`; call before it closes.
void UnwatchLink(const QString& connectionName);
// How many watched statements were given up so far (for tests).
int LinkWatchCuts();

} // namespace zarel
