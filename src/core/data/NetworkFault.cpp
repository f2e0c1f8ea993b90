#include "data/NetworkFault.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/DbError.h"
#include "data/TDMFM.h"

namespace zarel {

namespace {
constexpr int kReopenTimeoutSeconds = 15;
} // namespace

bool HandleNetworkFault(TDMFM& dm)
{
    if (!dm.session.IsOnline) return false;
    if (dm.ProbeConnection(dm.conServer())) return false;

    bool reconnected = false;
    try {
        QString book;
        reconnected = dm.ReopenServerConnection(kReopenTimeoutSeconds) && dm.FindAccountBook(book);
    } catch (const DbError&) {
        reconnected = false;
    }
    if (reconnected) return false;

    dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                        QStringLiteral("Network fault! The system will switch to [off-net sale] automatically!"));
    dm.SwitchWorkMode();
    return !dm.session.IsOnline;
}

} // namespace zarel
