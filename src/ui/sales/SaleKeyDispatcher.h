#pragma once

#include <Qt>

class QKeyEvent;

namespace zarel {

class TfrmQTSale;

// The sale screen's command keys (FormKeyDown) and the grid's own keys. Every
// key of the screen comes here first. The keys are tested in a fixed order;
// F1 to F12 and the arrow keys count whatever modifiers are held, "Ctrl+"
// keys only with exactly Ctrl, "Ctrl+Alt+" keys only with exactly Ctrl and
// Alt. While the grid has the focus F6, F7 and F8 are the grid's. Guarded
// commands check their right when pressed and refuse with their own text.
// Errors of a command go to the program's error display (the screen's hook).
class SaleKeyDispatcher {
public:
    explicit SaleKeyDispatcher(TfrmQTSale& screen);

    // True when the key was used up here; otherwise it goes on to the focused
    // control. The arrow keys always go on, after switching the grid's
    // editing.
    bool FormKeyDown(QKeyEvent* event);
    // A command label: its key, as if pressed.
    void sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers);

    // The grid's Del: deletes the current line at once.
    void deleteLine();
    // Esc: asks " Are you sure to exit the Front sales system?"; Yes closes.
    void exitScreen();
    // "Show taskbar": minimises the program's windows.
    void showTaskbar();

private:
    bool dispatch(QKeyEvent* event);
    bool gridKeyDown(QKeyEvent* event);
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
    void upload();              // Ctrl+S
    void download();            // Ctrl+X
    void switchWorkMode();      // Ctrl+Alt+Z
    // Up, Right, Down, Ctrl+N and Ctrl+B: the grid opened for editing `field`
    // (editable only when `allowed`), focused on that column unless
    // `keepColumn`.
    void editInGrid(const char* field, bool allowed, bool keepColumn = false);

    TfrmQTSale& s_;
};

} // namespace zarel
