#pragma once

#include <QString>
#include <QVariant>

#include <memory>

namespace zarel {

enum class SqlEngine { SqlServer, PostgreSQL, Local };

// The constructs in which the head office's SQL and the local file's SQL
// differ. A statement is written once and asks its connection's dialect for
// these parts. Every method returns SQL text built only from the program's own
// names; values always travel as bound parameters.
class Dialect {
public:
    virtual ~Dialect() = default;
    virtual SqlEngine engine() const = 0;
    // Qt SQL driver name ("QODBC", "QPSQL", "QSQLITE").
    virtual QString driverName() const = 0;

    // expr, or fallback when expr is null.
    virtual QString nullDefault(const QString& expr, const QString& fallback) const = 0;
    // Whole days from the date-time expression `from` to `to`.
    virtual QString dayDiff(const QString& from, const QString& to) const = 0;
    // The current date and time (the local form gives the date only).
    virtual QString today() const = 0;
    // A text expression converted to an integer.
    virtual QString toInt(const QString& expr) const = 0;
    // True where the date-time column holds a value.
    virtual QString dateNotEmpty(const QString& column) const = 0;
    // Query giving the first row of a table (used to learn its columns).
    virtual QString firstRow(const QString& table) const = 0;
    // A column or table name quoted for this engine.
    virtual QString quoteIdentifier(const QString& name) const = 0;
    // True where `column` contains the text bound to `param` (":Name").
    virtual QString contains(const QString& column, const QString& param) const = 0;
    // The goods search of the head office with parameters :Goods, :SelectType.
    virtual QString selectGoodsCall() const = 0;
    // The head office's paged goods search, where it has one: the rows of
    // selectGoodsCall() in its order, at most :PageSize of them, following
    // the row whose ReturnType, GoodsCode and GoodsNo are :AfterStep,
    // :AfterCode and :AfterNo (from the first when :AfterStep is null).
    // Empty where there is none.
    virtual QString selectGoodsPageCall() const { return QString(); }
    // The numeric expression `expr` rounded to `decimals` places, as a
    // floating-point value.
    virtual QString roundTo(const QString& expr, int decimals) const = 0;
    // Statement that makes `database` the current account book of the session.
    virtual QString useDatabase(const QString& database) const = 0;
    // The clause after an ORDER BY that keeps `count` rows from row `offset`
    // (0 = the first) of the ordered result.
    virtual QString rowRange(qint64 offset, int count) const
    {
        return QStringLiteral(" LIMIT %1 OFFSET %2").arg(count).arg(offset);
    }

    // A value as this engine stores it (the local file keeps date-times as
    // "yyyy-MM-dd HH:mm:ss" text). Nulls stay nulls of the same type.
    virtual QVariant toDb(const QVariant& value) const { return value; }
};

std::unique_ptr<Dialect> makeDialect(SqlEngine engine);

} // namespace zarel
