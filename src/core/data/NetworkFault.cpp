/*
 * Decides whether a database error really means the link is lost, trying the mildest remedy first:
 * probe the connection, then reopen it, and only then tell the cashier and switch mode.
 */
#include "data/NetworkFault.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/DbError.h"
#include "data/LinkLimits.h"
#include "data/TDMFM.h"

namespace zarel {

bool HandleNetworkFault(TDMFM& dm)
{
    if (!dm.session.IsOnline) return false;
    if (dm.ProbeConnection(dm.conServer())) return false;

    bool reconnected = false;
    try {
        QString book;
        // A quiet link is given up on within the till's connect time.
        reconnected = dm.ReopenServerConnection(ReadLinkLimits(dm.session.SettingsPath).connectSeconds) &&
                      dm.FindAccountBook(book);
    } catch (const DbError&) {
        // A connection that reopens but fails while the account book is sought counts as not
        // reconnected.
        reconnected = false;
    }
    if (reconnected) {
        dm.serverAnswersAgain();
        return false;
    }

    dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                        QStringLiteral("Network fault! The system will switch to [off-net sale] automatically!"));
    dm.SwitchWorkMode();
    // Taken from the state after the switch, so a till that stayed online is not marked offline.
    dm.offlineByFault = !dm.session.IsOnline;
    return !dm.session.IsOnline;
}

} // namespace zarel
