#pragma once

#include "queries/ListQuery.h"

#include <QDate>
#include <QString>

namespace zarel {

class Dialect;

// What the bill list searches for: the days from `begin` to `end` (both
// included) and, where not empty, texts the bill number, the cashier's name
// and the guide's name contain.
struct SaleBillFilter {
    QDate begin;
    QDate end;
    QString orderNo;
    QString cashier;
    QString guide;
};

// The shop's sales bills of the filter ("Pos Bill list"): every QTSaleOrder
// column with the cashier's and guide's names and the bill's quantity; the
// typed texts and the shop are bound values. Ordered by bill number.
ListQuery SaleBillListQuery(const Dialect& dialect, const QString& shopNo, const SaleBillFilter& filter);

// The lines of bill `orderNo`, joined with goods, colour and size as on the
// sale screen, in line order.
ListQuery SaleBillLinesQuery(const QString& orderNo);

// The bill list's report template in SysFile.
inline const char* const kSaleBillTemplate = "QTSalePrint.frf";

} // namespace zarel
