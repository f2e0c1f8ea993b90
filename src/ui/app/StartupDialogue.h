#pragma once

class QWidget;

namespace zarel {

class Clock;
class TDMFM;

// The start-up dialogue run before the main menu is shown: work mode, server
// connection (online), local database, shop choice, date check, shop and
// shift fields, cashier login and, online, the shop options from the head
// office. True when the main menu is to be shown; false when any step ended
// the start-up (after its own message, if it has one). `clock` is the till's
// clock; the dialogs are modal children of `parent`.
bool RunStartup(TDMFM& dm, const Clock& clock, QWidget* parent);

// The online connection of the start-up: asks for the server settings when
// ConnectSet has no server or administrator, connects, and offers offline
// work when that fails. True when the start-up goes on (online, or offline by
// the user's choice).
bool InitConnectToServer(TDMFM& dm, QWidget* parent);

// The cashier login (page 1 of the "Login" window). True when a cashier of the
// session's shop logged in; the session then holds that cashier.
bool ShowCashierLogin(TDMFM& dm, QWidget* parent);

} // namespace zarel
