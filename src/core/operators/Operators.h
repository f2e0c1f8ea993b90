#pragma once

#include <QString>

namespace zarel {

class TDMFM;

// The right numbers of QTCashierRight.RightID and the operation each guards.
enum class Right : int {
    TakeOverShift = 1,       // take over the shift
    HandOverShift = 2,       // hand over the shift
    Sell = 3,                // open the sale screen
    SalesList = 4,           // sales bill list, current stock list
    ChangePassword = 5,      // change one's own password
    ParameterSettings = 6,   // parameters setting screen
    GoodsList = 7,           // goods list, promotion goods list
    Discount = 8,            // whole-bill / line discount, Disc. column
    ChangePrice = 9,         // price field, Price column
    ReturnGoods = 10,        // return command, negative quantity
    Present = 11,            // give a line away as a present
    OffsetPoints = 12,       // offset member card points
    TakeCash = 13,           // take cash out of the drawer
    CardList = 14,           // member card list
    DecimalDeduction = 15,   // decimal deduction on the payment screen
    AddCardMoney = 16,       // add money to a saving card
    ChangeCardPassword = 17, // change a member card's password
};

// True when QTCashier (current-mode connection) has a row of the session's
// ShopNo with this CashierCode and Password (bound, compared as stored, not
// trimmed). Database errors throw DbError.
bool CheckCashierLogin(TDMFM& dm, const QString& cashierCode, const QString& password);

// Sets session CashierNo/CashierCode/CashierName from the QTCashier row
// (current-mode connection) of the session's ShopNo with this CashierCode;
// false (session unchanged) when there is none: the login has then failed.
bool LoadCashier(TDMFM& dm, const QString& cashierCode);

// The cashier login: the code and password checked (CheckCashierLogin) and
// the cashier loaded into the session (LoadCashier). A refusal shows "The
// Carshier code or Cashier password imported  is wrong,or the cashier is not
// in this shop!" and gives false. Database errors throw DbError.
bool CashierLogIn(TDMFM& dm, const QString& cashierCode, const QString& password);

// True when QTCashierRight (current-mode connection) holds `right` for the
// cashier. One query per call, nothing cached. Database errors throw DbError.
bool CheckRight(TDMFM& dm, const QString& cashierNo, int right);
bool CheckRight(TDMFM& dm, const QString& cashierNo, Right right);
// The same for the logged-in cashier (session CashierNo).
bool CheckRight(TDMFM& dm, Right right);

} // namespace zarel

namespace zarel {

// What a password change came to, so that the window knows which box to
// put the focus in.
enum class PasswordChange {
    Changed,       // stored on the server, then in the local file
    WrongOld,      // "The old password you input is wrong!"
    NotConfirmed,  // "The new password and the confirm password are different!"
};

// Changes the logged-in cashier's (session CashierNo) login password:
// `oldPassword` must equal the stored QTCashier.Password on the head office,
// `newPassword` must equal `confirmation` (exact comparisons); then the new
// password is written on the head office and then in the local file, and
// the hint "The password has been changed!" says so. The refusals are shown
// as hints. Database errors throw DbError (a failure of
// the local write leaves the head office's new password in place).
// The main menu's "Change password(F4)": linked-net sale only (hint
// "This function will take affect only under the [linked-net sale] mode!");
// the window then checks right 5.
bool MayChangeCashierPassword(TDMFM& dm);

PasswordChange ChangeCashierPassword(TDMFM& dm, const QString& oldPassword, const QString& newPassword,
                                     const QString& confirmation);

} // namespace zarel

namespace zarel {

// CheckRight for the logged-in cashier; without the right shows "You are not
// authorized to use this operation!" and gives false. Database errors throw.
bool MayUseOperation(TDMFM& dm, Right right);

} // namespace zarel
