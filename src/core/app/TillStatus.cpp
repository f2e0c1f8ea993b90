/*
 * Builds the till's status line and the texts that report an upload or a download. ReadTillStatus
 * copies fields of the session and counts the waiting rows in the local database; TillStatusText
 * turns that snapshot into text without reading anything itself. A count of -1 carries a failed
 * read from the one to the other, where it is shown as unknown. The upload and download texts work
 * from the values passed in alone.
 */
#include "app/TillStatus.h"

#include "app/PosSession.h"
#include "data/TDMFM.h"
#include "sync/Download.h"
#include "sync/Upload.h"

#include <QSqlQuery>

#include <exception>

namespace zarel {

namespace {

// A std::exception from the read becomes -1, which keeps a failed read apart from a true count of
// 0 and lets the status line still be drawn.
int countRows(TDMFM& dm, const QString& sql)
{
    try {
        QSqlQuery q = dm.conClient().exec(sql);
        return q.next() ? q.value(0).toInt() : 0;
    } catch (const std::exception&) {
        return -1;
    }
}

// Two empty parts give an empty string, which TillStatusText takes as the sign to leave the field
// out.
QString joinNonEmpty(const QString& a, const QString& b)
{
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    return a + QLatin1Char(' ') + b;
}

} // namespace

TillStatus ReadTillStatus(TDMFM& dm)
{
    const PosSession& s = dm.session;
    TillStatus t;
    t.online = s.IsOnline;
    t.shopCode = s.ShopCode;
    t.shopName = s.ShopName;
    t.cashierCode = s.CashierCode;
    t.cashierName = s.CashierName;
    // With any other OverFlag the number stays empty, which TillStatusText shows as "No shift on
    // duty".
    if (s.OverFlag == 0) t.shiftNo = s.OnOverOrderNo;
    t.billsWaiting = countRows(dm, QStringLiteral("Select Count(*) From QTSaleORder"));
    t.shiftsWaiting = countRows(dm, QStringLiteral("Select Count(*) From QTOnOverOrder Where OverFlag=1"));
    return t;
}

QString CountText(int n, const QString& one, const QString& many)
{
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString TillStatusText(const TillStatus& t)
{
    QStringList parts;
    parts << (t.online ? QStringLiteral("Linked-Net Sale") : QStringLiteral("Off-net sale"));
    const QString shop = joinNonEmpty(t.shopCode, t.shopName);
    if (!shop.isEmpty()) parts << QStringLiteral("Shop ") + shop;
    const QString cashier = joinNonEmpty(t.cashierCode, t.cashierName);
    if (!cashier.isEmpty()) parts << QStringLiteral("Cashier ") + cashier;
    parts << (t.shiftNo.isEmpty() ? QStringLiteral("No shift on duty") : QStringLiteral("Shift ") + t.shiftNo);
    // One failed count makes both unknown, so -1 is not printed as a number.
    if (t.billsWaiting < 0 || t.shiftsWaiting < 0)
        parts << QStringLiteral("Waiting for upload: unknown (the local file cannot be read)");
    else
        parts << QStringLiteral("Waiting for upload: %1, %2")
                     .arg(CountText(t.billsWaiting, QStringLiteral("bill"), QStringLiteral("bills")),
                          CountText(t.shiftsWaiting, QStringLiteral("shift record"), QStringLiteral("shift records")));
    return parts.join(QStringLiteral("  |  "));
}

QString UploadResultText(const UploadCounts& c)
{
    QString text = QStringLiteral("Uploaded %1, %2")
                       .arg(CountText(c.billsSent, QStringLiteral("bill"), QStringLiteral("bills")),
                            CountText(c.shiftsSent, QStringLiteral("shift record"), QStringLiteral("shift records")));
    // Two failed bills and one failed shift record give "; 3 left in the local file".
    const int failed = c.billsFailed + c.shiftsFailed;
    if (failed > 0)
        text += QStringLiteral("; %1 left in the local file").arg(failed);
    return text;
}

QString DownloadResultText(int mode, bool everyTableStored)
{
    const QString kind = mode == DownloadEntire ? QStringLiteral("entire") : QStringLiteral("incremental");
    if (everyTableStored) return QStringLiteral("Downloaded the master data (%1)").arg(kind);
    return QStringLiteral("Master data download (%1) incomplete: some tables kept their old rows").arg(kind);
}

} // namespace zarel
