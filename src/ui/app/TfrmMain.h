#pragma once

#include "app/TfrmRootFullSreen.h"

#include <QString>

#include <functional>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QShowEvent;

namespace zarel {

class MasterDataCheck;

class Clock;
class TDMFM;
class LinkReturn;
class TillStatusLine;

// The main menu "Zarel  Clothes Pos System": the full-screen hub that stays
// behind every other window for the life of the program. Its buttons (each
// with its function key) run the shift, sale, query, settings and mode
// commands, checking their rules when pressed; its list shows the head
// office's announcements of the last 15 days. The program ends when the menu
// ends: exec() returns, and menuEnd() tells why. Run it with exec(), which
// keeps running while the menu hides itself for the login after a hand-over.
class TfrmMain : public TfrmRootFullSreen {
    Q_OBJECT
public:
    // Why the menu ended; exec() returns the same value as an int.
    enum class MenuEnd {
        None = 0,          // still running
        Exit = 1,          // exit question answered Yes
        DataCleared = 2,   // Ctrl+Alt+Shift+C: the local data was cleared (or that failed)
        LoginCancelled = 3 // no cashier logged in after a hand-over
    };

    // The cashier login shown after a hand-over; true when someone logged in.
    using CashierLogin = std::function<bool(TDMFM& dm, QWidget* parent)>;

    TfrmMain(TDMFM& dm, const Clock& clock, QWidget* parent = nullptr);

    // The start-up dialogue; true when the menu is to be shown. On false the
    // program ends without showing it.
    bool IniMain();

    // Shows the menu and runs until it ends; returns int(menuEnd()).
    int exec() override;
    MenuEnd menuEnd() const { return end_; }

    // Esc, F9 and closing the window: the exit question; Yes ends the menu.
    void reject() override;

    // Opens the card issuing window for "Add member cards" of the member card
    // list (TfrmQTAddCards unless another is set).
    using CardIssuing = std::function<void(TDMFM& dm, QWidget* parent)>;
    void setCardIssuing(CardIssuing issuing) { cardIssuing_ = std::move(issuing); }

    // Replaces the login after a hand-over (ShowCashierLogin by default).
    void setCashierLogin(CashierLogin login) { cashierLogin_ = std::move(login); }

    // Fills the announcement list anew: online, the last 15 days' subjects
    // (each item keeps its AfficheNo under Qt::UserRole); offline empty.
    void InitFZAffiMsg();

    // The status line at the foot of the menu.
    TillStatusLine* statusLine() const { return statusLine_; }
    // The background check of the local file's master data, started when
    // the menu is first shown; null before.
    MasterDataCheck* masterDataCheck() const { return masterCheck_; }

protected:
    bool formKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* addButton(const QString& caption, const char* name);
    void takeOverShift();
    void lookSalesList();
    void changePassword();
    void openChangePassword(); // F4 online: TfrmChangePasswor
    void parametersSetting();  // F8: TfrmQTSystemSet
    void switchWorkMode();
    void sales();
    void handOverShift();
    void currentStock();
    void lookGoods();
    void lookCards();
    void lookPromotionGoods();
    void clearData();
    void openAffiche(QListWidgetItem* item);
    void finish(MenuEnd end);

    TDMFM& dm_;
    const Clock& clock_;
    LinkReturn* linkReturn_ = nullptr;
    CashierLogin cashierLogin_;
    CardIssuing cardIssuing_;
    MenuEnd end_ = MenuEnd::None;
    QListWidget* lstInformation_;
    // The buttons of F2 ... F12, in key order, and "Current stock(Ctrl+K)".
    QPushButton* functionButtons_[11];
    QPushButton* spbtCurrentStock_;
    TillStatusLine* statusLine_;
    MasterDataCheck* masterCheck_ = nullptr; // a child of the menu
};

} // namespace zarel
