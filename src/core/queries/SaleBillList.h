#pragma once

#include "queries/ListQuery.h"

#include <QDate>
#include <QObject>
#include <QString>

namespace zarel {

class Connection;
class Dialect;
class ListModel;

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

// The two lists of the bill list: the bills a search found and the lines of
// the selected bill. The lines are always those of the selected bill, or
// none (with their columns) while no bill is selected; a new search leaves
// no bill selected. Both models belong to the caller and outlive this.
class SaleBillList : public QObject {
    Q_OBJECT
public:
    SaleBillList(ListModel& bills, ListModel& lines, QObject* parent = nullptr);

    // Lists the shop's bills of `filter` on `connection`; no bill is selected.
    void search(Connection& connection, const QString& shopNo, const SaleBillFilter& filter);
    // Selects the bill of loaded row `row` (-1: none) and lists its lines on
    // `connection`; a row without a bill number selects none.
    void select(Connection& connection, int row);
    // The selected bill's number; empty when none.
    const QString& selectedOrderNo() const { return selected_; }

private:
    void selectNone();

    ListModel& bills_;
    ListModel& lines_;
    QString selected_;
};

// The bill list's report template in SysFile.
inline const char* const kSaleBillTemplate = "QTSalePrint.frf";

} // namespace zarel
