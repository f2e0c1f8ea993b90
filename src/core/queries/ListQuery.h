#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zarel {

class Dialect;

// How a list column's values are read and shown.
enum class ColumnKind { Text, Number, Date, DateTime };

// One column of a list window's grid.
struct ListColumn {
    QString field;   // output column of the query
    QString caption; // title in the grid and in an export
    ColumnKind kind = ColumnKind::Text;
    bool visible = true;
    bool summed = false; // the footer shows the column's sum
};

// A visible column; `caption` is UTF-8.
inline ListColumn Column(const char* field, const char* caption, ColumnKind kind = ColumnKind::Text,
                         bool summed = false)
{
    return {QString::fromLatin1(field), QString::fromUtf8(caption), kind, true, summed};
}

// One sort mark: a grid column and its direction.
struct SortKey {
    QString field;
    bool ascending = true;
};

// A read-only list: the query text (values bound by name from `params`), the
// columns that order its rows uniquely (after any sort marks), the grid's
// columns and the column under which the footer says "Total".
struct ListQuery {
    QString sql;
    QVariantMap params;
    QStringList keyOrder;
    QList<ListColumn> columns;
    QString totalField;

    // Statements over `sql` for `dialect`: rows `offset` .. `offset+count-1`
    // in the order of `sort` then keyOrder; the row count and the sums of
    // the summed columns, in column order.
    QString pageSql(const Dialect& dialect, const QList<SortKey>& sort, qint64 offset, int count) const;
    // Every row, in the order of `sort` then keyOrder.
    QString orderedSql(const QList<SortKey>& sort) const;
    QString totalsSql() const;
    QStringList summedFields() const;
    // The number of the column showing `field` (names compared without
    // regard to case); -1 when the list has none.
    int columnOf(const QString& field) const;
};

// Builds a condition from always-true and the given terms, joined by "And".
QString JoinConditions(const QStringList& terms);

} // namespace zarel
