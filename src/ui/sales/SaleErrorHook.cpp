#include "sales/SaleErrorHook.h"

#include "data/NetworkFault.h"

namespace zarel {

SaleErrorHook::SaleErrorHook(TDMFM& dm, std::function<void()> switchedOffline)
    : dm_(dm)
    , switchedOffline_(std::move(switchedOffline))
{
}

SaleErrorHook::~SaleErrorHook()
{
    restore();
}

void SaleErrorHook::install()
{
    if (installed_) return;
    previous_ = PosApplication::setErrorHook([this](const QString& text) { handle(text); });
    installed_ = true;
}

void SaleErrorHook::restore()
{
    if (!installed_) return;
    PosApplication::setErrorHook(std::move(previous_));
    previous_ = nullptr;
    installed_ = false;
}

void SaleErrorHook::handle(const QString&)
{
    // PosApplication does not enter a running hook again: an error raised
    // while this runs goes to the standard error display.
    if (HandleNetworkFault(dm_) && switchedOffline_) switchedOffline_();
}

} // namespace zarel
