#pragma once

#include "app/PosApplication.h"
#include "app/PosError.h"

#include <exception>

namespace zarel {

// Runs `action` (a window's reaction to a key or a button) and hands any error
// it throws to the application's error display, as an error reaching the top
// of the program would be; nothing crosses the Qt event handler.
template <class Action>
void ReportErrors(Action&& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        PosApplication::reportError(ErrorText(e));
    }
}

} // namespace zarel
