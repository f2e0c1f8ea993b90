/*
 * Finds one active employee by number or code with a single query on the current connection; a
 * fixed set of names supplies the column and the value is bound as a parameter.
 */
#include "sales/Guides.h"

#include "data/Connection.h"
#include "data/TDMFM.h"

#include <QSqlQuery>
#include <QVariant>

namespace zarel {

namespace {

// The name is pasted into the SQL text, where a column cannot be bound, so it must come from these
// literals.
QString columnName(GuideColumn column)
{
    switch (column) {
    case GuideColumn::EmployeeNo: return QStringLiteral("EmployeeNo");
    case GuideColumn::EmployeeCode: return QStringLiteral("EmployeeCode");
    }
    return QStringLiteral("EmployeeNo");
}

} // namespace

std::optional<Guide> QueryGuide(TDMFM& dm, GuideColumn column, const QString& value)
{
    // Stopflag<>1 is unknown for a null Stopflag, so such a row is left out.
    const QString sql = QStringLiteral("Select EmployeeNo,EmployeeCode,EmployeeName From JBEmployee "
                                       "Where Stopflag<>1 And QTEmployeeFlag=1 And %1=:Value Order By EmployeeNo")
                            .arg(columnName(column));
    // A null string would be bound as NULL, which equals nothing in SQL.
    QSqlQuery q = dm.current().exec(sql, {{QStringLiteral("Value"), value.isNull() ? QStringLiteral("") : value}});
    if (!q.next()) return std::nullopt;
    return Guide{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

} // namespace zarel
