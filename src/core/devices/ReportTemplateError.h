#pragma once

#include "app/PosError.h"

#include <QString>

namespace zarel {

// A report template that could not be read or filled: text() names the
// template and says why (a missing file, a tag that is not closed, ...).
class ReportTemplateError : public PosError {
public:
    using PosError::PosError;
};

} // namespace zarel
