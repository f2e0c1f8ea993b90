#include "shifts/Shifts.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/Startup.h"
#include "data/BillNumbers.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"

#include <QLocale>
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
    const QString number = NextBillNo(dm, QStringLiteral("OnOverOrder"), clock);
    if (number.isEmpty()) {
        ShowHint(dm, QStringLiteral("Getting bill number has failed!"));
        return false;
    }
    PosSession& s = dm.session;
    QDateTime now = clock.now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));

    dm.conClient().exec(
        QStringLiteral("Insert Into QTOnOverOrder (OrderNo,ShopNo,CashierNo,OnTime,OnBoxAmount,SaleAmount,GetAmount,"
                       "OverFlag,OverAmount) Values (:OrderNo,:ShopNo,:CashierNo,:OnTime,:OnBoxAmount,0,0,0,"
                       ":OverAmount)"),
        {{QStringLiteral("OrderNo"), number},
         {QStringLiteral("ShopNo"), s.ShopNo},
         {QStringLiteral("CashierNo"), s.CashierNo},
         {QStringLiteral("OnTime"), now},
         {QStringLiteral("OnBoxAmount"), openingCash},
         {QStringLiteral("OverAmount"), openingCash}});

    s.OnOverOrderNo = number;
    s.OverFlag = 0;
    s.OnDate = now;
    s.OnOperatorNo = s.CashierNo;

    const QString& path = s.SettingsPath;
    WriteSetting(path, kSysSet, QStringLiteral("OnOverOrderNo"), number);
    WriteSetting(path, kSysSet, QStringLiteral("OverFlag"), QStringLiteral("0"));
    WriteSetting(path, kSysSet, QStringLiteral("OnDate"), now.toString(QLatin1String(kSettingsDateTimeFormat)));
    WriteSetting(path, kSysSet, QStringLiteral("OnOperatorNo"), s.CashierNo);
    return true;
}

void AddShiftAmount(TDMFM& dm, const QString& shiftNo, const QString& column, double amount, bool salesFlag)
{
    const QString c = amountColumn(column);
    const Connection& con = dm.conClient();
    const Dialect& d = con.dialect();
    const QString zero = QStringLiteral("0");
    const QVariantMap amountAndNo{{QStringLiteral("Amount"), amount}, {QStringLiteral("OrderNo"), shiftNo}};

    con.exec(QStringLiteral("Update QTOnOverORder Set %1=%2+ :Amount Where OrderNo=:OrderNo")
                 .arg(c, d.nullDefault(c, zero)),
             amountAndNo);
    if (salesFlag)
        con.exec(QStringLiteral("Update QTOnOverORder Set SaleAmount=%1+ :Amount Where OrderNo=:OrderNo")
                     .arg(d.nullDefault(QStringLiteral("SaleAmount"), zero)),
                 amountAndNo);
    con.exec(QStringLiteral("Update QTOnOverORder Set OverAmount=%1+ %2-%3  Where OrderNo=:OrderNo")
                 .arg(d.nullDefault(QStringLiteral("OnBoxAmount"), zero),
                      d.nullDefault(QStringLiteral("CashAmount"), zero),
                      d.nullDefault(QStringLiteral("GetAmount"), zero)),
             {{QStringLiteral("OrderNo"), shiftNo}});
}

ClosedShift CloseShift(TDMFM& dm, const Clock& clock)
{
    PosSession& s = dm.session;
    const Connection& con = dm.conClient();
    QDateTime now = clock.now();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    const QVariantMap key{{QStringLiteral("OrderNo"), s.OnOverOrderNo}};

    QVariantMap values = key;
    values.insert(QStringLiteral("OverTime"), now);
    con.exec(QStringLiteral("Update QTOnOverOrder Set OverFlag=1,OverTime=:OverTime Where OrderNo=:OrderNo"), values);
    WriteSetting(s.SettingsPath, kSysSet, QStringLiteral("OverFlag"), QStringLiteral("1"));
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
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (d == 0) return QStringLiteral("0");
        return QString::number(d, 'f', QLocale::FloatingPointShortest);
    }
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
