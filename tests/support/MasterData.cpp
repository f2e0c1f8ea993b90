/*
 * Reads each listed table whole through the server connection and inserts its rows through the
 * local one; the only commit follows the last table, so a throw on the way never reaches it.
 */
#include "support/MasterData.h"

#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/TDMFM.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zarel::test {

void CopyMasterDataToLocal(TDMFM& dm)
{
    static const char* const tables[] = {
        "JBGoods", "JBGoodsType", "JBClothBarCode", "JBColor", "JBCGroup", "JBCGroupDetail", "JBSize",
        "JBSGroup", "JBSGroupDetail", "JBStore", "JBEmployee", "QTShop", "QTCashier", "QTCashierRight",
        "QTCards", "QTCardDiscount", "QTVoucher", "QTSysSet"};
    Transaction t(dm.conClient());
    for (const char* table : tables) {
        const QString name = QLatin1String(table);
        QSqlQuery rows = dm.conServer().exec(QStringLiteral("Select * From ") + name);
        // The result's record describes the columns even without rows, so an empty server table
        // still gets its insert built.
        const QString insert = BuildCopyInsert(dm, name, rows.record(), false);
        if (insert.isEmpty()) throw DbError(QStringLiteral("The local file has no table like ") + name);
        InsertRows(dm, false, insert, rows);
    }
    t.commit();
}

} // namespace zarel::test
