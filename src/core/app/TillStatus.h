#pragma once

#include <QString>

namespace zarel {

class TDMFM;
struct UploadCounts;

// The till's state at a glance, as the quiet status line of the main menu
// and the sale screen shows it.
struct TillStatus {
    bool online = false;
    QString shopCode, shopName;
    QString cashierCode, cashierName;
    QString shiftNo;        // the shift on duty; empty when none is taken over
    int billsWaiting = 0;   // bills in the local file not yet on the head office
    int shiftsWaiting = 0;  // closed shift records not yet on the head office
};

// Reads the state from the session and counts what waits in the local file.
// A local file that cannot be read leaves the counts at -1 ("unknown").
TillStatus ReadTillStatus(TDMFM& dm);

// "Linked-Net Sale | Shop 001 Demo Shop | Cashier 01 Demo | Shift S0001 |
// Waiting for upload: 3 bills, 1 shift record".
QString TillStatusText(const TillStatus& status);

// What an upload moved: "Uploaded 12 bills, 1 shift record", with the
// bills left behind when any failed.
QString UploadResultText(const UploadCounts& counts);

// What a master data download did: "Downloaded the master data (entire)",
// or that some tables kept their old rows.
QString DownloadResultText(int mode, bool everyTableStored);

// "3 bills", "1 bill", "0 shift records".
QString CountText(int n, const QString& one, const QString& many);

} // namespace zarel
