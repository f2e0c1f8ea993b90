#pragma once

#include "app/PosError.h"

#include <QString>

namespace zarel {

// A device port that could not be opened or written. text() names the port,
// its device path and the system's reason.
class PortError : public PosError {
public:
    using PosError::PosError;
};

} // namespace zarel
