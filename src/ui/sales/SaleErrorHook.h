#pragma once

#include "app/PosApplication.h"

#include <functional>

namespace zarel {

class TDMFM;

// The sale screen's application error hook. Errors that reach the top of the
// program while the screen is open come here and are not shown. Offline that
// is all, and so it is online when the server connection's error list is
// empty (the error was not the head office's). Otherwise a head office link
// that still answers is left alone;
// otherwise the server connection is opened again (15 s time-out) and the POS
// account book selected anew, and when that fails too the till tells the
// cashier ("Network fault! ...") and switches to off-net sale.
class SaleErrorHook {
public:
    // `switchedOffline` runs after a switch to off-net sale (the screen's
    // label). `dm` must outlive the hook.
    SaleErrorHook(TDMFM& dm, std::function<void()> switchedOffline);
    // Puts the replaced hook back if this one is still installed.
    ~SaleErrorHook();
    SaleErrorHook(const SaleErrorHook&) = delete;
    SaleErrorHook& operator=(const SaleErrorHook&) = delete;

    // Installs the hook, keeping the one it replaces; a second call does
    // nothing.
    void install();
    // Puts the replaced hook back; does nothing when not installed.
    void restore();
    bool installed() const { return installed_; }

    // What the hook does with an error (`text` is the error's own text).
    void handle(const QString& text);

private:
    TDMFM& dm_;
    std::function<void()> switchedOffline_;
    PosApplication::ErrorHook previous_;
    bool installed_ = false;
};

} // namespace zarel
