#include "app/StartupDialogue.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/SettingsValueError.h"
#include "app/Startup.h"
#include "app/TfrmLoginOptions.h"
#include "app/TfrmSelectShop.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "operators/TfrmConnectToServer.h"
#include "settings/Settings.h"
#include "sync/Download.h"

#include <QDir>

#include <exception>

namespace zarel {

namespace {

const QString kConnectSet = QStringLiteral("ConnectSet");

enum WorkModeOption { NoChoice = 0, LinkedNet = 1, OffNet = 2 };

// The standard error display for an error that ends the start-up.
void showStandardError(TDMFM& dm, const QString& text)
{
    dm.prompter.message(QStringLiteral("Error"), PromptIcon::Error, text);
}

bool runSteps(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    PosSession& s = dm.session;
    s.IsOnline = false;
    s.IsDemoData = false;

    int option = NoChoice;
    {
        TfrmLoginOptions options(parent);
        options.exec();
        option = options.intOptions();
    }

    if (!s.ProgramDir.isEmpty())
        s.SettingsPath = QDir(s.ProgramDir).filePath(QStringLiteral("SysFile/QTSet.ini"));

    if (option == NoChoice) return false;
    if (option == LinkedNet && !InitConnectToServer(dm, parent)) return false;

    if (!dm.OpenLocalDatabase(s.localDatabasePath())) return false;

    if (!CheckShop(dm)) {
        if (!s.IsOnline) {
            dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Error,
                                QStringLiteral("Can not connect with the server,unable to choose the shop! \r "
                                               "Please choose the Linked-Net Sale mode to choose shop."));
            return false;
        }
        TfrmSelectShop select(dm, parent);
        select.exec();
        if (!select.blnSelect()) return false;
    }

    if (s.IsOnline && !TillDateMatchesServer(dm, clock))
        dm.prompter.message(QString(), PromptIcon::Information,
                            QStringLiteral("This pos machine's date  is not consistent with the server  "
                                           "date,Please correct it!"));

    InitShopInfo(dm, clock);

    if (s.IsDemoData) {
        dm.prompter.hint(QStringLiteral("What you are using now is Demo Data, pls enter proscemiun   main  "
                                        "interface and,\r\npress Ctrl+Alt+Shift+C to delete data when you want "
                                        "to use it formally."));
        s.CashierNo = QStringLiteral("1111000001");
        s.CashierCode = QStringLiteral("001");
        s.CashierName = QStringLiteral("Tovali");
    } else if (!ShowCashierLogin(dm, parent)) {
        return false;
    }

    if (s.IsOnline) {
        InitShopSysSet(dm);
        // Its failures are reported table by table; the start-up goes on.
        DownloadData(dm, DownloadIncremental);
    }
    return true;
}

} // namespace

bool InitConnectToServer(TDMFM& dm, QWidget* parent)
{
    const QString& path = dm.session.SettingsPath;
    QString server = ReadSetting(path, kConnectSet, QStringLiteral("ServerName"));
    QString admin = ReadSetting(path, kConnectSet, QStringLiteral("DBAName"));
    QString stored = ReadSetting(path, kConnectSet, QStringLiteral("DBAPSW"));
    if (server.isEmpty() || admin.isEmpty()) {
        TfrmConnectToServer settings(dm, TfrmConnectToServer::ServerPage, parent);
        settings.exec();
        if (!settings.blnIsConnected()) return false;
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
    if (dm.session.IsOnline) return true;
    return dm.prompter.ask(QString(), PromptIcon::Question,
                           QStringLiteral("Can not connect with the server! You can use the [off-net sale] mode "
                                          "only now, \r\n Do you want use the [off-net sale ] mode? "));
}

bool ShowCashierLogin(TDMFM& dm, QWidget* parent)
{
    TfrmConnectToServer login(dm, TfrmConnectToServer::LoginPage, parent);
    login.exec();
    return login.blnIsLogin();
}

bool RunStartup(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    try {
        return runSteps(dm, clock, parent);
    } catch (const SettingsValueError& e) {
        dm.prompter.error(e.text());
    } catch (const DbError& e) {
        showStandardError(dm, e.text());
    } catch (const SettingsError& e) {
        showStandardError(dm, e.text());
    } catch (const std::exception& e) {
        showStandardError(dm, QString::fromUtf8(e.what()));
    }
    return false;
}

} // namespace zarel
