/*
 * Logs a cashier in, answers whether a cashier holds a numbered right, and changes the login
 * password. CashierLogIn comes first: it fills the session's CashierNo, which the CheckRight
 * overload without a cashier argument, MayUseOperation and ChangeCashierPassword read. Login and
 * rights are read through dm.current(), while a password change goes to the server and client
 * connections explicitly.
 */
#include "operators/Operators.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"

#include <QSqlQuery>
#include <QVariant>

namespace zarel {

namespace {

// A typed text as a bound value: an empty text stays an empty text (a null
// QString would bind as SQL NULL and match nothing).
QVariant textValue(const QString& s)
{
    return QVariant(s.isNull() ? QStringLiteral("") : s);
}

} // namespace

bool CheckCashierLogin(TDMFM& dm, const QString& cashierCode, const QString& password)
{
    QSqlQuery q = dm.current().exec(
        QStringLiteral("Select CashierNo From QTCashier "
                       "Where ShopNo=:ShopNo And CashierCode=:CashierCode And Password=:Password"),
        {{QStringLiteral("ShopNo"), textValue(dm.session.ShopNo)},
         {QStringLiteral("CashierCode"), textValue(cashierCode)},
         {QStringLiteral("Password"), textValue(password)}});
    return q.next();
}

bool LoadCashier(TDMFM& dm, const QString& cashierCode)
{
    // Cashier codes are unique within a shop only.
    QSqlQuery q = dm.current().exec(
        QStringLiteral("Select CashierNo,CashierCode,CashierName From QTCashier "
                       "Where ShopNo=:ShopNo And CashierCode=:CashierCode"),
        {{QStringLiteral("ShopNo"), textValue(dm.session.ShopNo)}, {QStringLiteral("CashierCode"), textValue(cashierCode)}});
    if (!q.next()) return false;
    PosSession& s = dm.session;
    s.CashierNo = q.value(0).toString();
    s.CashierCode = q.value(1).toString();
    s.CashierName = q.value(2).toString();
    return true;
}

bool CheckRight(TDMFM& dm, const QString& cashierNo, int right)
{
    const std::shared_ptr<QSqlQuery> q =
        dm.current().query(QStringLiteral("select * from QTCashierRight where CashierNo=:CashierNo"),
                           {{QStringLiteral("CashierNo"), textValue(cashierNo)}});
    // The column is looked up by name because select * fixes no position. A result without RightID
    // gives -1; each value then counts as null and the answer is false.
    const int column = q->record().indexOf(QStringLiteral("RightID"));
    while (q->next()) {
        const QVariant v = column < 0 ? QVariant() : q->value(column);
        // toInt() turns a null into 0, so the null test keeps an empty RightID from matching a
        // right numbered 0.
        if (!v.isNull() && v.toInt() == right) return true;
    }
    return false;
}

bool CheckRight(TDMFM& dm, const QString& cashierNo, Right right)
{
    // The cast selects the int overload; passing `right` uncast would make this function call
    // itself without end.
    return CheckRight(dm, cashierNo, static_cast<int>(right));
}

bool CheckRight(TDMFM& dm, Right right)
{
    return CheckRight(dm, dm.session.CashierNo, static_cast<int>(right));
}

bool CashierLogIn(TDMFM& dm, const QString& cashierCode, const QString& password)
{
    // The && keeps LoadCashier from running until the password has matched, so a wrong password
    // leaves the session's cashier as it was. Both failures end in the same hint.
    if (CheckCashierLogin(dm, cashierCode, password) && LoadCashier(dm, cashierCode)) return true;
    dm.prompter.hint(QStringLiteral("The Carshier code or Cashier password imported  is wrong,or the cashier "
                                    "is not in this shop!"));
    return false;
}

} // namespace zarel

namespace zarel {

PasswordChange ChangeCashierPassword(TDMFM& dm, const QString& oldPassword, const QString& newPassword,
                                     const QString& confirmation)
{
    Connection& server = dm.conServer();
    const QVariant cashierNo = textValue(dm.session.CashierNo);
    QSqlQuery q = server.exec(QStringLiteral("Select CashierNo From QTCashier "
                                             "Where CashierNo=:CashierNo And Password=:Password"),
                              {{QStringLiteral("CashierNo"), cashierNo},
                               {QStringLiteral("Password"), textValue(oldPassword)}});
    // The old password is tested before the confirmation, so when both are wrong the result is
    // WrongOld and nothing is written.
    if (!q.next()) {
        dm.prompter.hint(QStringLiteral("The old password you input is wrong!"));
        return PasswordChange::WrongOld;
    }
    if (newPassword != confirmation) {
        dm.prompter.hint(QStringLiteral("The new password and the confirm password are different!"));
        return PasswordChange::NotConfirmed;
    }
    const QVariantMap params{{QStringLiteral("Password"), textValue(newPassword)},
                             {QStringLiteral("CashierNo"), cashierNo}};
    // The server comes first: if its update throws, the loop ends and the local password stays as
    // it was.
    for (Connection* c : {&server, &dm.conClient()}) {
        // Only the column name goes through arg(), quoted by the dialect of the connection at
        // hand; the passwords stay bound values.
        c->run(QStringLiteral("Update QTCashier Set %1=:Password Where CashierNo=:CashierNo")
                   .arg(c->dialect().quoteIdentifier(QStringLiteral("Password"))),
               params);
    }
    dm.prompter.hint(QStringLiteral("The password has been changed!"));
    return PasswordChange::Changed;
}

} // namespace zarel

namespace zarel {

bool MayChangeCashierPassword(TDMFM& dm)
{
    return RequireLinkedNet(dm);
}

bool MayUseOperation(TDMFM& dm, Right right)
{
    if (CheckRight(dm, right)) return true;
    dm.prompter.hint(QStringLiteral("You are not authorized to use this operation!"));
    return false;
}

} // namespace zarel
