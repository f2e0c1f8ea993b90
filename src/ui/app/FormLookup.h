#pragma once

#include <QString>

namespace zarel {

// True when a visible top-level window of the program has exactly the object
// name `name` (case-sensitive).
bool IsFormOpen(const QString& name);

} // namespace zarel
