#include "data/Dialect.h"

#include <QDate>
#include <QDateTime>

namespace zarel {

namespace {

// Transact-SQL of the head office on SQL Server: the given texts as they stand.
class SqlServerDialect final : public Dialect {
public:
    SqlEngine engine() const override { return SqlEngine::SqlServer; }
    QString driverName() const override { return QStringLiteral("QODBC"); }
    QString roundTo(const QString& e, int decimals) const override
    {
        return QStringLiteral("Round(%1,%2)").arg(e).arg(decimals);
    }
    QString nullDefault(const QString& e, const QString& f) const override
    {
        return QStringLiteral("IsNull(%1,%2)").arg(e, f);
    }
    QString dayDiff(const QString& from, const QString& to) const override
    {
        return QStringLiteral("DateDiff(day,%1,%2)").arg(from, to);
    }
    QString today() const override { return QStringLiteral("Getdate()"); }
    QString toInt(const QString& e) const override { return QStringLiteral("Cast(%1 As Int)").arg(e); }
    QString dateNotEmpty(const QString& c) const override
    {
        // A null becomes '', which SQL Server reads as 1900-01-01 when the column is a datetime,
        // so a stored 1900-01-01 counts as empty too.
        return QStringLiteral("ISNull(%1,'')<>''").arg(c);
    }
    QString firstRow(const QString& t) const override { return QStringLiteral("select top 1 * from %1").arg(t); }
    QString quoteIdentifier(const QString& n) const override
    {
        // Only the closing bracket needs doubling: a]b becomes [a]]b].
        return QLatin1Char('[') + QString(n).replace(QLatin1Char(']'), QLatin1String("]]")) + QLatin1Char(']');
    }
    QString contains(const QString& c, const QString& p) const override
    {
        // CHARINDEX takes the searched-for text first, hence the swapped arguments. Whether case
        // matters follows the collation in force.
        return QStringLiteral("CHARINDEX(%1,%2)>0").arg(p, c);
    }
    QString selectGoodsCall() const override { return QStringLiteral("Exec P_QTSelectGoods :Goods,:SelectType"); }
    QString useDatabase(const QString& d) const override { return QStringLiteral("Use ") + quoteIdentifier(d); }
    QString rowRange(qint64 offset, int count) const override
    {
        // SQL Server accepts OFFSET and FETCH only as part of an ORDER BY, so the statement before
        // it must end in one.
        return QStringLiteral(" OFFSET %1 ROWS FETCH NEXT %2 ROWS ONLY").arg(offset).arg(count);
    }
};

// PostgreSQL head office: one schema per account book, tables and columns
// created unquoted (so stored in lower case).
class PostgresDialect final : public Dialect {
public:
    SqlEngine engine() const override { return SqlEngine::PostgreSQL; }
    QString driverName() const override { return QStringLiteral("QPSQL"); }
    QString roundTo(const QString& e, int decimals) const override
    {
        return QStringLiteral("round((%1)::numeric,%2)::double precision").arg(e).arg(decimals);
    }
    QString nullDefault(const QString& e, const QString& f) const override
    {
        return QStringLiteral("COALESCE(%1,%2)").arg(e, f);
    }
    QString dayDiff(const QString& from, const QString& to) const override
    {
        return QStringLiteral("(CAST(%2 AS date)-CAST(%1 AS date))").arg(from, to);
    }
    QString today() const override { return QStringLiteral("LOCALTIMESTAMP(0)"); }
    QString toInt(const QString& e) const override { return QStringLiteral("CAST(%1 AS bigint)").arg(e); }
    QString dateNotEmpty(const QString& c) const override { return QStringLiteral("%1 IS NOT NULL").arg(c); }
    QString firstRow(const QString& t) const override { return QStringLiteral("select * from %1 limit 1").arg(t); }
    QString quoteIdentifier(const QString& n) const override
    {
        return QLatin1Char('"') + n.toLower().replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    }
    QString contains(const QString& c, const QString& p) const override
    {
        return QStringLiteral("strpos(lower(%1),lower(%2))>0").arg(c, p);
    }
    QString selectGoodsCall() const override
    {
        return QStringLiteral("select * from P_QTSelectGoods(CAST(:Goods AS text),CAST(:SelectType AS integer))");
    }
    QString selectGoodsPageCall() const override
    {
        // The page with the colours and sizes its goods need.
        return QStringLiteral("select * from P_QTSelectGoodsChoicePage(CAST(:Goods AS text),CAST(:SelectType AS integer),"
                              "CAST(:AfterStep AS text),CAST(:AfterCode AS text),CAST(:AfterNo AS text),"
                              "CAST(:PageSize AS integer))");
    }
    QString useDatabase(const QString& d) const override
    {
        // Account book schemas keep the case of their names.
        return QStringLiteral("SET search_path TO \"%1\"").arg(QString(d).replace(QLatin1Char('"'), QLatin1String("\"\"")));
    }
};

// The local SQLite file. DateDiff and CInt are registered on the handle when
// the file is opened, so the local texts can use them.
class LocalDialect final : public Dialect {
public:
    SqlEngine engine() const override { return SqlEngine::Local; }
    QString driverName() const override { return QStringLiteral("QSQLITE"); }
    QString roundTo(const QString& e, int decimals) const override
    {
        return QStringLiteral("round(%1,%2)").arg(e).arg(decimals);
    }
    QString nullDefault(const QString& e, const QString& f) const override
    {
        // The expression stands twice in the text, so it must give the same value both times.
        return QStringLiteral("IIF(%1 Is Null,%2,%1)").arg(e, f);
    }
    QString dayDiff(const QString& from, const QString& to) const override
    {
        return QStringLiteral("DateDiff('d',%1,%2)").arg(from, to);
    }
    // SQLite's 'now' is UTC; without 'localtime' the day would be wrong for the hours between
    // local and UTC midnight.
    QString today() const override { return QStringLiteral("date('now','localtime')"); }
    QString toInt(const QString& e) const override { return QStringLiteral("CInt(%1)").arg(e); }
    QString dateNotEmpty(const QString& c) const override
    {
        // Dates are text here, so an empty string is possible beside null. The null test also
        // makes the result plain false for a null, where <>'' alone would give null, and the
        // parentheses keep the pair together next to an OR or NOT.
        return QStringLiteral("(%1 IS NOT NULL AND %1<>'')").arg(c);
    }
    QString firstRow(const QString& t) const override { return QStringLiteral("select * from %1 limit 1").arg(t); }
    QString quoteIdentifier(const QString& n) const override
    {
        // SQLite's [brackets] cannot hold a ']'; such a name takes the
        // standard double quotes instead.
        if (!n.contains(QLatin1Char(']'))) return QLatin1Char('[') + n + QLatin1Char(']');
        return QLatin1Char('"') + QString(n).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
    }
    QString contains(const QString& c, const QString& p) const override
    {
        return QStringLiteral("instr(lower(%1),lower(%2))>0").arg(c, p);
    }
    // Empty text means there is no such call on the local file, so a caller must check before
    // running it.
    QString selectGoodsCall() const override { return QString(); }
    QString useDatabase(const QString&) const override { return QString(); }
    QVariant toDb(const QVariant& v) const override
    {
        // The fixed-width form makes text order equal time order, so comparisons and sorting work
        // on the stored text. Milliseconds are dropped: 14:07:09.250 is stored as 14:07:09. A null
        // date becomes a null of text type, like the values beside it.
        switch (v.typeId()) {
        case QMetaType::QDateTime:
            return v.isNull() ? QVariant(QMetaType(QMetaType::QString))
                              : QVariant(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        case QMetaType::QDate:
            return v.isNull() ? QVariant(QMetaType(QMetaType::QString))
                              : QVariant(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
        default:
            return v;
        }
    }
};

} // namespace

std::unique_ptr<Dialect> makeDialect(SqlEngine engine)
{
    // There is no default label, so a compiler can warn when a new engine is not handled. Local
    // leaves the switch and shares the final return, which also covers a value outside the enum.
    switch (engine) {
    case SqlEngine::SqlServer: return std::make_unique<SqlServerDialect>();
    case SqlEngine::PostgreSQL: return std::make_unique<PostgresDialect>();
    case SqlEngine::Local: break;
    }
    return std::make_unique<LocalDialect>();
}

} // namespace zarel
