#include "sales/SaleErrorHook.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TDMFM.h"


namespace zarel {

namespace {
constexpr int kReopenTimeoutSeconds = 15;
} // namespace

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
    if (!dm_.session.IsOnline) return;
    if (dm_.ProbeConnection(dm_.conServer)) return;

    bool reconnected = false;
    try {
        QString book;
        reconnected = dm_.ReopenServerConnection(kReopenTimeoutSeconds) && dm_.FindAccountBook(book);
    } catch (const DbError&) {
        reconnected = false;
    }
    if (reconnected) return;

    dm_.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                         QStringLiteral("Network fault! The system will switch to [off-net sale] automatically!"));
    dm_.SwitchWorkMode();
    if (switchedOffline_) switchedOffline_();
}

} // namespace zarel
