#include "checkout/Vouchers.h"

#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/MasterDataCheck.h"
#include "data/TDMFM.h"

#include <QSqlQuery>
#include <QVariant>

namespace zarel {

std::optional<FoundVoucher> FindVoucher(TDMFM& dm, const QString& code, const QDate& today)
{
    if (!dm.session.IsOnline) RequireSoundMasterData(dm.conClient(), {QStringLiteral("QTVoucher")});
    // Whole calendar days, bound as dates: the voucher's times of day do not
    // matter, and a local value stored as a bare date compares the same way.
    const std::shared_ptr<QSqlQuery> q = dm.current().query(
        QStringLiteral("Select VoucherCode, Amount From QTVoucher Where VoucherCode=:Code "
                       "And (IsBack Is Null Or IsBack=0) And BeginDate<:NextDay And EndDate>=:DayStart"),
        {{QStringLiteral("Code"), code}, {QStringLiteral("NextDay"), today.addDays(1)}, {QStringLiteral("DayStart"), today}});
    if (!q->next()) return std::nullopt;
    return FoundVoucher{q->value(0).toString(), q->value(1).toDouble()};
}

} // namespace zarel
