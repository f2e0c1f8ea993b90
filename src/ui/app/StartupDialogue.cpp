/*
 * Connects the start-up logic, which only asks questions, to the modal windows that answer them.
 * StartupSequence and ConnectToServer call back into a WindowStartupChooser; each question builds
 * its window, runs it and reads the answer from the window's own accessor, not from the result of
 * exec(). The chooser holds no answers, so both entry points simply make a fresh one.
 */
#include "app/StartupDialogue.h"

#include "app/StartupSequence.h"
#include "app/TfrmLoginOptions.h"
#include "app/TfrmSelectShop.h"
#include "data/TDMFM.h"
#include "operators/TfrmConnectToServer.h"

namespace zarel {

namespace {

// The start-up's questions answered by the program's windows.
class WindowStartupChooser : public StartupChooser {
public:
    WindowStartupChooser(TDMFM& dm, QWidget* parent) : dm_(dm), parent_(parent) {}

    WorkModeChoice chooseWorkMode() override
    {
        TfrmLoginOptions options(parent_);
        options.exec();
        // The number passes through unchanged, so WorkModeChoice must count as the window does: 0
        // no choice, 1 linked-net, 2 off-net.
        return static_cast<WorkModeChoice>(options.intOptions());
    }
    bool editServerSettings() override
    {
        TfrmConnectToServer settings(dm_, TfrmConnectToServer::ServerPage, parent_);
        settings.exec();
        return settings.blnIsConnected();
    }
    bool chooseShop() override
    {
        TfrmSelectShop select(dm_, parent_);
        select.exec();
        return select.blnSelect();
    }
    bool acceptsDemoCashier() override { return true; }
    bool logIn() override { return ShowCashierLogin(dm_, parent_); }

private:
    TDMFM& dm_;
    QWidget* parent_;
};

} // namespace

bool InitConnectToServer(TDMFM& dm, QWidget* parent)
{
    WindowStartupChooser chooser(dm, parent);
    return ConnectToServer(dm, chooser);
}

bool ShowCashierLogin(TDMFM& dm, QWidget* parent)
{
    TfrmConnectToServer login(dm, TfrmConnectToServer::LoginPage, parent);
    login.exec();
    return login.blnIsLogin();
}

bool RunStartup(TDMFM& dm, const Clock& clock, QWidget* parent)
{
    WindowStartupChooser chooser(dm, parent);
    return StartupSequence(dm, clock, chooser).run();
}

} // namespace zarel
