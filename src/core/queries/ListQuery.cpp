/*
 * Builds the SQL texts of a list by wrapping its base query as a subquery: ordered, cut to a page,
 * or totalled. The base text stays whole, so the same bound parameters serve every form.
 */
#include "queries/ListQuery.h"

#include "data/Dialect.h"

namespace zarel {

QString ListQuery::pageSql(const Dialect& dialect, const QList<SortKey>& sort, qint64 offset, int count) const
{
    return orderedSql(sort) + dialect.rowRange(offset, count);
}

QString ListQuery::orderedSql(const QList<SortKey>& sort) const
{
    QStringList order;
    QStringList used;
    for (const SortKey& k : sort) {
        // The first mention of a field decides its direction; SQL Server refuses a repeated one.
        if (used.contains(k.field, Qt::CaseInsensitive)) continue;
        used << k.field;
        order << (k.ascending ? k.field : k.field + QStringLiteral(" Desc"));
    }
    // The list's own keys settle ties, which could otherwise move rows between pages. Sorting by B
    // descending with keys A,B gives "B Desc,A".
    for (const QString& f : keyOrder)
        if (!used.contains(f, Qt::CaseInsensitive)) order << f;
    QString out = QStringLiteral("Select * From (") + sql + QStringLiteral(") t");
    if (!order.isEmpty()) out += QStringLiteral(" Order By ") + order.join(QLatin1Char(','));
    return out;
}

QStringList ListQuery::summedFields() const
{
    QStringList out;
    for (const ListColumn& c : columns)
        if (c.summed) out << c.field;
    return out;
}

QString ListQuery::totalsSql() const
{
    QString select = QStringLiteral("Select Count(*) As RowTotal");
    const QStringList summed = summedFields();
    // Readers go by position: Qty and Amount become Sum0 and Sum1 after the count.
    for (int i = 0; i < summed.size(); ++i) select += QStringLiteral(",Sum(%1) As Sum%2").arg(summed.at(i)).arg(i);
    return select + QStringLiteral(" From (") + sql + QStringLiteral(") t");
}

int ListQuery::columnOf(const QString& field) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).field.compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QString JoinConditions(const QStringList& terms)
{
    // With no terms the condition still holds. A term containing Or needs its own brackets.
    QString out = QStringLiteral(" 1=1");
    for (const QString& t : terms) out += QStringLiteral(" And ") + t;
    return out;
}

} // namespace zarel
