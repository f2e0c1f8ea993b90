#pragma once

#include "sales/SaleKeyMap.h"

#include <QString>
#include <Qt>

class QKeyEvent;

namespace zarel {

class TfrmQTSale;

// The sale screen's command keys (FormKeyDown) and the grid's own keys. Every
// key of the screen comes here first. Which key runs which command comes from
// the local key table (SaleKeyMap): a key names its command by its exact text
// ("Ctrl+D" only with exactly Ctrl held); F1 to F24 and the arrow keys also
// count with other modifiers held. While the grid has the focus the
// quantity, price and line discount commands leave their key to the grid.
// Guarded commands check their right when pressed and refuse with their own
// text. Errors of a command go to the program's error display (the screen's
// hook).
class SaleKeyDispatcher {
public:
    explicit SaleKeyDispatcher(TfrmQTSale& screen);

    // True when the key was used up here; otherwise it goes on to the focused
    // control. The arrow keys always go on, after switching the grid's
    // editing.
    bool FormKeyDown(QKeyEvent* event);
    // A command label: the command whose default key this is, whatever key
    // the key table gives it now.
    void sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers);
    // Reads the keys of the key table again.
    void reloadKeys();
    // Which key runs which command now.
    const SaleKeyMap& keyMap() const { return keys_; }
    // The hint for commands whose key from the table could not be taken
    // (SaleKeyMap::fallbackHint); empty when there are none.
    QString keyHint() const { return keys_.fallbackHint(); }

    // The grid's Del: deletes the current line at once.
    void deleteLine();
    // Esc: asks " Are you sure to exit the Front sales system?"; Yes closes.
    void exitScreen();
    // "Show taskbar": minimises the program's windows.
    void showTaskbar();

private:
    bool dispatch(QKeyEvent* event);
    // Runs command `command` (a FuncKeySet name) for the key `event`; true
    // when the key was used up.
    bool runCommand(const QString& command, QKeyEvent* event);
    bool gridKeyDown(QKeyEvent* event);
    // The grid's Del on the grid itself (not in an open cell).
    bool deleteFromGrid();
    bool hasLines() const;

    void shoppingGuide();       // F2
    void billDiscount();        // F3
    void memberCard();          // F4
    void goodsEntry();          // F5
    void quantityEntry();       // F6
    void help();                // F1
    void priceEntry();          // F7
    void lineDiscount();        // F8
    void present();             // F9
    void holdBill();            // F10
    void recallHeldBill();      // F11
    void payment();             // F12
    void takeCash();            // Ctrl+Q
    void returnGoods();         // Ctrl+T
    void deleteBill();          // Ctrl+Del
    void dualScreen();          // Ctrl+D
    void functionKeys();        // Ctrl+J
    void lockMachine();         // Ctrl+K
    void upload();              // Ctrl+S
    void download();            // Ctrl+X
    void switchWorkMode();      // Ctrl+Alt+Z
    // Up, Right, Down, Ctrl+N and Ctrl+B: the grid opened for editing `field`
    // (editable only when `allowed`), focused on that column unless
    // `keepColumn`.
    void editInGrid(const char* field, bool allowed, bool keepColumn = false);

    TfrmQTSale& s_;
    SaleKeyMap keys_;
};

} // namespace zarel
