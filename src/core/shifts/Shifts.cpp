#include "shifts/Shifts.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/Startup.h"
#include "checkout/BillCommit.h"
#include "data/BillNumbers.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "settings/Settings.h"

#include <QSqlQuery>

namespace zarel {

namespace {

const QString kSysSet = QStringLiteral("SysSet");

// The columns of a shift record that AddShiftAmount may raise.
const char* const kAmountColumns[] = {"CashAmount", "CardAmount", "BankCardAmount", "Card1Amount", "GetAmount"};

// The amount column named `column` (any case), else DbError.
QString amountColumn(const QString& column)
{
    requireIdentifier(column);
    for (const char* c : kAmountColumns)
        if (column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0) return QLatin1String(c);
    throw DbError(QStringLiteral("%1 is not an amount column of the shift record").arg(column));
}

} // namespace

bool OpenShift(TDMFM& dm, double openingCash, const Clock& clock)
{
    // The number is drawn in the record's own transaction: one commit, and
    // a number is either used by the record or not drawn at all.
    Transaction t(dm.conClient());
    const QString number = NextBillNo(dm, QStringLiteral("OnOverOrder"), clock);
    if (number.isEmpty()) {
        ShowHint(dm, QStringLiteral("Getting bill number has failed!"));
        return false;
    }
    PosSession& s = dm.session;
    QDateTime now = clock.now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QString onDate = now.toString(QLatin1String(kSettingsDateTimeFormat));

    // The record and the settings agree whatever fails: the record is only
    // committed once the settings name it, and the settings only say "on
    // duty" (OverFlag, written last) once everything else is written.
    dm.conClient().run(
        QStringLiteral("Insert Into QTOnOverOrder (OrderNo,ShopNo,CashierNo,OnTime,OnBoxAmount,SaleAmount,GetAmount,"
                       "OverFlag,OverAmount) Values (:OrderNo,:ShopNo,:CashierNo,:OnTime,:OnBoxAmount,0,0,0,"
                       ":OverAmount)"),
        {{QStringLiteral("OrderNo"), number},
         {QStringLiteral("ShopNo"), s.ShopNo},
         {QStringLiteral("CashierNo"), s.CashierNo},
         {QStringLiteral("OnTime"), now},
         {QStringLiteral("OnBoxAmount"), openingCash},
         {QStringLiteral("OverAmount"), openingCash}});

    const QString& path = s.SettingsPath;
    WriteSetting(path, kSysSet, QStringLiteral("OnOverOrderNo"), number);
    WriteSetting(path, kSysSet, QStringLiteral("OnDate"), onDate);
    WriteSetting(path, kSysSet, QStringLiteral("OnOperatorNo"), s.CashierNo);
    WriteSetting(path, kSysSet, QStringLiteral("OverFlag"), QStringLiteral("0"));
    try {
        t.commit();
    } catch (const DbError&) {
        // The record is gone again: the settings go back off duty.
        WriteSetting(path, kSysSet, QStringLiteral("OverFlag"), QStringLiteral("1"));
        throw;
    }

    s.OnOverOrderNo = number;
    s.OverFlag = 0;
    s.OnDate = now;
    s.OnOperatorNo = s.CashierNo;
    return true;
}

namespace {

// Adds `amount` to a shift record that is on duty or, with `closedToo`, one
// handed over but still in the local file.
void addToShift(TDMFM& dm, const QString& shiftNo, const QString& column, double amount, bool salesFlag,
                bool closedToo)
{
    const QString c = amountColumn(column);
    const Connection& con = dm.conClient();
    const Dialect& d = con.dialect();
    const int decimals = MoneyDecimals(dm.session);
    const QString zero = QStringLiteral("0");
    const QVariantMap amountAndNo{{QStringLiteral("Amount"), amount}, {QStringLiteral("OrderNo"), shiftNo}};
    // Each addition is rounded to the money's decimals, so the totals stay
    // the decimal sums of what was added.
    auto added = [&](const QString& target) {
        return QStringLiteral("%1=%2").arg(target, d.roundTo(d.nullDefault(target, zero) + QStringLiteral("+ :Amount"),
                                                              decimals));
    };
    const QString onDuty = closedToo ? QStringLiteral(" Where OrderNo=:OrderNo")
                                     : QStringLiteral(" Where OrderNo=:OrderNo And %1=0")
                                           .arg(d.nullDefault(QStringLiteral("OverFlag"), zero));

    // Only a record on duty takes amounts: one already handed over (and
    // perhaps uploaded and deleted) must not change, nor may the amount
    // vanish without a word.
    const int changed = con.run(QStringLiteral("Update QTOnOverORder Set ") + added(c) + onDuty, amountAndNo);
    if (changed != 1)
        throw DbError(QStringLiteral("The shift msg[%1] is not on duty in the local database, the amount can not be "
                                     "added to it!")
                          .arg(shiftNo));
    if (salesFlag)
        con.run(QStringLiteral("Update QTOnOverORder Set ") + added(QStringLiteral("SaleAmount")) + onDuty, amountAndNo);
    con.run(QStringLiteral("Update QTOnOverORder Set OverAmount=%1 Where OrderNo=:OrderNo")
                .arg(d.roundTo(QStringLiteral("%1+ %2-%3")
                                   .arg(d.nullDefault(QStringLiteral("OnBoxAmount"), zero),
                                        d.nullDefault(QStringLiteral("CashAmount"), zero),
                                        d.nullDefault(QStringLiteral("GetAmount"), zero)),
                               decimals)),
            {{QStringLiteral("OrderNo"), shiftNo}});
}

} // namespace

void AddShiftAmount(TDMFM& dm, const QString& shiftNo, const QString& column, double amount, bool salesFlag)
{
    addToShift(dm, shiftNo, column, amount, salesFlag, false);
}

void AddLateShiftAmount(TDMFM& dm, const QString& shiftNo, const QString& column, double amount, bool salesFlag)
{
    addToShift(dm, shiftNo, column, amount, salesFlag, true);
}

ClosedShift CloseShift(TDMFM& dm, const Clock& clock)
{
    PosSession& s = dm.session;
    const Connection& con = dm.conClient();
    QDateTime now = clock.now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QVariantMap key{{QStringLiteral("OrderNo"), s.OnOverOrderNo}};
    // Bills committed online whose shift amounts a crash left behind are
    // counted in before the figures are taken.
    ResolvePendingShiftAmounts(dm);

    QVariantMap values = key;
    values.insert(QStringLiteral("OverTime"), now);
    {
        // The record is closed only together with the settings: a settings
        // file that cannot be written leaves both on duty.
        Transaction t(dm.conClient());
        con.exec(QStringLiteral("Update QTOnOverOrder Set OverFlag=1,OverTime=:OverTime Where OrderNo=:OrderNo"),
                 values);
        WriteSetting(s.SettingsPath, kSysSet, QStringLiteral("OverFlag"), QStringLiteral("1"));
        try {
            t.commit();
        } catch (const DbError&) {
            WriteSetting(s.SettingsPath, kSysSet, QStringLiteral("OverFlag"), QStringLiteral("0"));
            throw;
        }
    }
    s.OverFlag = 1;

    ClosedShift out;
    QSqlQuery q = con.exec(QStringLiteral("Select * From QTOnOverOrder Where OrderNo=:OrderNo"), key);
    if (q.next()) out.record = q.record();
    const QSqlRecord& r = out.record;
    auto figure = [&r](const char* column) { return FigureText(r.value(QLatin1String(column))); };

    const QDateTime on = DbDateTime(r.value(QStringLiteral("OnTime")));
    const QDateTime over = DbDateTime(r.value(QStringLiteral("OverTime")));
    const QString duration = on.isValid() && over.isValid() ? ShiftDuration(on, over) : QString();

    out.figures = {figure("OnBoxAmount"), figure("SaleAmount"),  figure("GetAmount"),
                   figure("OverAmount"),  duration,              figure("CashAmount"),
                   figure("CardAmount"),  figure("BankCardAmount"), figure("Card1Amount")};
    return out;
}

QString FigureText(const QVariant& value)
{
    if (value.isNull()) return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // A sum of money read as the decimal it stands for: 30.3, never
        // 30.299999999999997.
        return ShortestDecimal(value.toDouble());
    default:
        return value.toString();
    }
}

QString ShiftDuration(const QDateTime& on, const QDateTime& over)
{
    const qint64 ms = on.msecsTo(over);
    const qint64 hours = ms / 3600000;
    const qint64 minutes = (ms % 3600000) / 60000;
    return QStringLiteral("%1Hour %2Minute").arg(hours).arg(minutes);
}

void WriteHandOverAmount(TDMFM& dm, const QString& overAmountText)
{
    WriteSetting(dm.session.SettingsPath, kSysSet, QStringLiteral("OnverBoxAmount"), overAmountText);
}

bool HeldBillsExist(TDMFM& dm)
{
    QSqlQuery q = dm.conClient().exec(QStringLiteral("Select OrderNo From QTHalSaleORder"));
    return q.next();
}

bool ClearHeldBills(TDMFM& dm)
{
    try {
        Transaction t(dm.conClient());
        dm.conClient().exec(QStringLiteral("Delete From QTHalSaleOrderDetail"));
        dm.conClient().exec(QStringLiteral("Delete From QTHalSaleOrder "));
        t.commit();
        return true;
    } catch (const DbError& e) {
        dm.prompter.message(QString(), PromptIcon::Error,
                            QStringLiteral("The operation of clearing th halt bill failed!Reason: ") + e.text());
    }
    return false;
}

QStringList HandOverLines(const QString& cashierName, const QStringList& figures, const QString& nowText)
{
    auto fig = [&figures](int i) { return i < figures.size() ? figures.at(i) : QString(); };
    const QString e;
    return {
        e,
        e,
        QStringLiteral("                         Cashier: ") + cashierName,
        e,
        QStringLiteral("Cashbox amount while taking over: ") + fig(FigOnBoxAmount),
        e,
        QStringLiteral("              Total sales amount: ") + fig(FigSaleAmount),
        e,
        QStringLiteral("                            Cash:") + fig(FigCashAmount),
        e,
        QStringLiteral("                       Bank Card\uFF1A") + fig(FigBankCardAmount),
        e,
        QStringLiteral("                     Saving Card\uFF1A") + fig(FigCardAmount),
        e,
        QStringLiteral("                         Voucher\uFF1A") + fig(FigCard1Amount),
        e,
        QStringLiteral("                Amount by taking:") + fig(FigGetAmount),
        e,
        QStringLiteral("cashbox amount while handing over:") + fig(FigOverAmount),
        e,
        QStringLiteral("                 Total sales time: ") + fig(FigDuration),
        e,
        nowText,
        e,
        e,
        e,
        e,
        e,
    };
}

} // namespace zarel
