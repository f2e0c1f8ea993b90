#pragma once

#include "app/PosApplication.h"
#include "app/SettingsValueError.h"
#include "data/DbError.h"
#include "settings/Settings.h"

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
    } catch (const DbError& e) {
        PosApplication::reportError(e.text());
    } catch (const SettingsError& e) {
        PosApplication::reportError(e.text());
    } catch (const SettingsValueError& e) {
        PosApplication::reportError(e.text());
    } catch (const std::exception& e) {
        PosApplication::reportError(QString::fromUtf8(e.what()));
    }
}

} // namespace zarel
