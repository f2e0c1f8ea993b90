#pragma once

#include <QString>

namespace zarel {

class Clock;
class TDMFM;

// The work mode chosen at start-up.
enum class WorkModeChoice { None = 0, LinkedNet = 1, OffNet = 2 };

// What the start-up asks the person at the till. The program answers with
// its windows, the till simulator from its command line.
class StartupChooser {
public:
    virtual ~StartupChooser() = default;
    // "Linked-Net Sale" or "Off-net sale"; None ends the start-up.
    virtual WorkModeChoice chooseWorkMode() = 0;
    // ConnectSet names no server or administrator: true once settings that
    // connect were saved into the settings file.
    virtual bool editServerSettings() = 0;
    // The till has no shop yet (online): true once a shop was taken
    // (TakeShop).
    virtual bool chooseShop() = 0;
    // On a demonstration account book: true to use its demonstration cashier
    // instead of a login.
    virtual bool acceptsDemoCashier() = 0;
    // The cashier login: true once a cashier of the session's shop logged in
    // (CashierLogIn).
    virtual bool logIn() = 0;
};

// The start-up dialogue run before the main menu is shown or the simulator
// sells: work mode, server connection (online), local database, shop choice,
// date check, shop and shift fields, demonstration cashier or login and,
// online, the shop options from the head office and an incremental download.
// Errors of any step are shown and end the start-up.
class StartupSequence {
public:
    // `dm`, `clock` and `chooser` must outlive the sequence.
    StartupSequence(TDMFM& dm, const Clock& clock, StartupChooser& chooser);

    // Whether the start-up ends with an incremental download online (the
    // program's; a simulated till skips it).
    bool incrementalDownload = true;

    // True when the till may go on to the main menu; false when a step ended
    // the start-up (after its own message, if it has one).
    bool run();

private:
    bool runSteps();

    TDMFM& dm_;
    const Clock& clock_;
    StartupChooser& chooser_;
};

// The online connection of the start-up: asks for the server settings when
// ConnectSet has no server or administrator, connects, and offers offline
// work when that fails. True when the start-up goes on (online, or offline by
// the user's choice). Throws SettingsError for an unwritable settings file.
bool ConnectToServer(TDMFM& dm, StartupChooser& chooser);

// Takes shop `shopNo` for this till after the cashier confirms it (the
// question names the shop and its warehouse): marks it taken on the head
// office and writes SysSet.ShopNo/StoreNo. False when the cashier said No.
bool TakeShop(TDMFM& dm, const QString& shopNo);

} // namespace zarel
