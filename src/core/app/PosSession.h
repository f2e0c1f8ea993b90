#pragma once

#include "sales/SaleCodes.h"

#include <QDateTime>
#include <QSet>
#include <QString>

namespace zarel {

// The process-wide session record. Created empty at process start and passed
// explicitly to whatever needs it; fields that mirror settings keys are
// written to the settings file by the operations that change them.
struct PosSession {
    // Environment
    QString SettingsPath;   // <program folder>/SysFile/QTSet.ini
    QString ProgramDir;     // folder of the executable, holding SysFile/
    bool IsOnline = false;  // "Linked-Net Sale" when true
    bool IsDemoData = false;
    QString HostedDBName;

    // Shop and store
    QString ShopNo, ShopCode, ShopName;
    QString StoreNo, StoreName;
    int FirstLen = 0, LastLen = 0;

    // Shop options
    int AmountPoint = 0;
    double PerJFAmount = 0;
    bool SPNotDiscount = false;
    bool VIPNotDiscount = false;
    int BackDays = 0;
    bool Voucher = false;

    // Current shift
    QString OnOverOrderNo;
    int OverFlag = 0;
    QDateTime OnDate;
    QString OnOperatorNo;

    // Cashier
    QString CashierNo, CashierCode, CashierName;

    // Current bill
    QString EmployeeNo, EmployeeCode, EmployeeName;
    QString CardCode;
    zarel::CardKind CardKind = zarel::CardKind::None;
    QString CardPriceType;
    double CardDiscount = 0;
    QString CardHolderName;
    double CardTotalSaleAmount = 0, CardPointTotal = 0;
    double NoPointAmount = 0;
    zarel::BillDiscountMode BillDiscountMode = zarel::BillDiscountMode::None;
    double TotalQuantity = 0, TotalAmount = 0;
    double ReceivedAmount = 0, ChangeAmount = 0;
    // The head office's time when the bill started and the till's steady
    // clock (ms) at that moment, which BillNow carries forward.
    QDateTime BillServerTime;
    qint64 BillServerTimeTakenMs = 0;
    // The number drawn for the next bill with the last one's commit, and the
    // day it belongs to (ReserveNextBillNo).
    QString ReservedOrderNo;
    QDate ReservedOrderDay;

    // Bills whose online commit the link left without an answer and that the
    // head office was then found to hold: paying one again finds it stored.
    QSet<QString> StoredInFlight;

    // Screen lock
    QString LockPassword;

    // The local database file beside the settings file.
    QString localDatabasePath() const;
};

} // namespace zarel
