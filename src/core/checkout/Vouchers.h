#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace zarel {

class TDMFM;

// A voucher that can be tendered.
struct FoundVoucher {
    QString code;
    double amount = 0;
};

// The QTVoucher row of the work mode's database whose VoucherCode is `code`,
// not used yet (IsBack 0 or null) and valid on the calendar day `today`
// (BeginDate on or before it, EndDate on or after it). Empty when there is
// none. Throws DbError; offline, MasterDataDamagedError when the full check
// found the voucher table damaged.
std::optional<FoundVoucher> FindVoucher(TDMFM& dm, const QString& code, const QDate& today);

} // namespace zarel
