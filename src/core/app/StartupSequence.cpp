/*
 * Takes the till from the choice of work mode to a logged-in cashier, and stops with false as soon
 * as a required step fails or is declined. run wraps runSteps and turns exceptions into message
 * boxes. ConnectToServer settles whether the till works online, and the later steps go by
 * session.IsOnline, not by the mode first chosen. The shop must be known before InitShopInfo loads
 * it, and the head office's options and the download come after the login.
 */
#include "app/StartupSequence.h"

#include "app/PosError.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/SettingsValueError.h"
#include "app/Startup.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "sync/Download.h"

#include <QDir>

#include <exception>

namespace zarel {

namespace {

const QString kConnectSet = QStringLiteral("ConnectSet");

// The standard error display for an error that ends the start-up.
void showStandardError(TDMFM& dm, const QString& text)
{
    dm.prompter.message(QStringLiteral("Error"), PromptIcon::Error, text);
}

} // namespace

StartupSequence::StartupSequence(TDMFM& dm, const Clock& clock, StartupChooser& chooser)
    : dm_(dm)
    , clock_(clock)
    , chooser_(chooser)
{
}

bool StartupSequence::run()
{
    // SettingsValueError is itself a std::exception, so its handler must come first to give it the
    // milder box with the information icon.
    try {
        return runSteps();
    } catch (const SettingsValueError& e) {
        dm_.prompter.error(e.text());
    } catch (const std::exception& e) {
        showStandardError(dm_, ErrorText(e));
    }
    return false;
}

bool StartupSequence::runSteps()
{
    PosSession& s = dm_.session;
    s.IsOnline = false;
    s.IsDemoData = false;

    const WorkModeChoice mode = chooser_.chooseWorkMode();
    // Needed before anything reads a setting. ProgramDir "C:/Till" gives
    // "C:/Till/SysFile/QTSet.ini", and the local database then lies in that same SysFile folder.
    // With an empty ProgramDir the path already in the session stays.
    if (!s.ProgramDir.isEmpty())
        s.SettingsPath = QDir(s.ProgramDir).filePath(QStringLiteral("SysFile/QTSet.ini"));

    if (mode == WorkModeChoice::None) return false;
    // True does not mean connected: the cashier may have accepted off-net sale, and the start-up
    // then goes on with IsOnline false.
    if (mode == WorkModeChoice::LinkedNet && !ConnectToServer(dm_, chooser_)) return false;

    if (!dm_.OpenLocalDatabase(s.localDatabasePath())) return false;
    // The handler captures the TDMFM and not this object, so it can still be called after the
    // sequence is gone.
    TDMFM& dm = dm_;
    dm_.onServerBack = [&dm] { SettleInFlight(dm); };

    if (!CheckShop(dm_)) {
        if (!s.IsOnline) {
            dm_.prompter.message(QStringLiteral("Hint"), PromptIcon::Error,
                                 QStringLiteral("Can not connect with the server,unable to choose the shop! \r "
                                                "Please choose the Linked-Net Sale mode to choose shop."));
            return false;
        }
        if (!chooser_.chooseShop()) return false;
    }

    if (s.IsOnline && !TillDateMatchesServer(dm_, clock_))
        dm_.prompter.message(QString(), PromptIcon::Information,
                             QStringLiteral("This pos machine's date  is not consistent with the server  "
                                            "date,Please correct it!"));

    // Comes after the shop choice because it reads ShopNo and StoreNo back from the settings file.
    InitShopInfo(dm_, clock_);

    // Accepting the demo cashier fills the session directly and skips logIn; declining leads to
    // the normal login.
    if (s.IsDemoData && chooser_.acceptsDemoCashier()) {
        dm_.prompter.hint(QStringLiteral("What you are using now is Demo Data, pls enter proscemiun   main  "
                                         "interface and,\r\npress Ctrl+Alt+Shift+C to delete data when you want "
                                         "to use it formally."));
        s.CashierNo = QStringLiteral("1111000001");
        s.CashierCode = QStringLiteral("001");
        s.CashierName = QStringLiteral("Tovali");
    } else if (!chooser_.logIn()) {
        return false;
    }

    if (s.IsOnline) {
        InitShopSysSet(dm_);
        // Its failures are reported table by table; the start-up goes on.
        if (incrementalDownload) DownloadData(dm_, DownloadIncremental);
    }
    return true;
}

bool ConnectToServer(TDMFM& dm, StartupChooser& chooser)
{
    const QString& path = dm.session.SettingsPath;
    QString server = ReadSetting(path, kConnectSet, QStringLiteral("ServerName"));
    QString admin = ReadSetting(path, kConnectSet, QStringLiteral("DBAName"));
    QString stored = ReadSetting(path, kConnectSet, QStringLiteral("DBAPSW"));
    // An empty password alone does not open the editor. The values are read again afterwards
    // because the editor's result is taken from the file.
    if (server.isEmpty() || admin.isEmpty()) {
        if (!chooser.editServerSettings()) return false;
        server = ReadSetting(path, kConnectSet, QStringLiteral("ServerName"));
        admin = ReadSetting(path, kConnectSet, QStringLiteral("DBAName"));
        stored = ReadSetting(path, kConnectSet, QStringLiteral("DBAPSW"));
    }

    try {
        dm.ConnectServer(server, admin, OpenDbaPassword(path, stored));
    } catch (const DbError& e) {
        // The server answered but its registry of account books could not be
        // read: as unusable as an unreachable server.
        dm.session.IsOnline = false;
        showStandardError(dm, e.text());
    }
    // The result of ConnectServer is read from the session, so a plain failure and a caught
    // DbError both continue below.
    if (dm.session.IsOnline) return true;
    // A certificate that does not match is no passing fault: the cashier is
    // told before being offered off-net sale.
    if (dm.tlsRefused()) showStandardError(dm, dm.lastError());
    // Offline by the user's choice after a failed connection: the till goes
    // back online by itself once the head office answers (LinkReturn).
    dm.offlineByFault = dm.prompter.ask(QString(), PromptIcon::Question,
                                        QStringLiteral("Can not connect with the server! You can use the [off-net "
                                                       "sale] mode only now, \r\n Do you want use the [off-net sale ] "
                                                       "mode? "));
    // One answer serves twice: Yes goes on offline and marks the fault, No ends the start-up.
    return dm.offlineByFault;
}

bool TakeShop(TDMFM& dm, const QString& shopNo)
{
    const ShopDetail shop = ShopDetails(dm, shopNo).value_or(ShopDetail{});
    const QString question = QStringLiteral("You are choosing the shop[") + shop.ShopName + QStringLiteral("],")
        + QStringLiteral(" it's warehouse is[") + shop.StoreName + QStringLiteral("]\r Do you confirm it?");
    if (!dm.prompter.ask(QStringLiteral("Hint"), PromptIcon::Question, question)) return false;
    // The warehouse number comes from the row just shown for confirmation, so the stored pair is
    // the one the cashier agreed to.
    RegisterShop(dm, shopNo, shop.StoreNo);
    return true;
}

} // namespace zarel
