#include "sales/SaleErrorHook.h"

#include "data/Connection.h"
#include "data/NetworkFault.h"
#include "data/TDMFM.h"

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
    // Errors from before the screen opened were handled where they arose.
    dm_.conServer().clearErrors();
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
    // Only an error of the server connection can mean that the link is
    // gone: a local file error while the head office happens to be down
    // leaves the work mode alone.
    const QStringList serverErrors = dm_.conServer().errors();
    dm_.conServer().clearErrors();
    if (serverErrors.isEmpty()) return;
    if (HandleNetworkFault(dm_) && switchedOffline_) switchedOffline_();
}

} // namespace zarel
