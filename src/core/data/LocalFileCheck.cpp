/*
 * Runs SQLite's quick check on the local file and words the result for the user. TillDataProblems
 * lists the tables present and calls LocalFileProblems for those on its fixed list, sharing one
 * problem limit among them. Database errors become problem lines, so callers handle a single kind
 * of result.
 */
#include "data/LocalFileCheck.h"

#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"

#include <QSqlQuery>
#include <QVariant>

namespace zarel {

QStringList LocalFileProblems(const Connection& c, const QString& table, int limit)
{
    QStringList problems;
    try {
        QString sql = QStringLiteral("PRAGMA quick_check(%1)").arg(limit);
        if (!table.isEmpty()) {
            requireIdentifier(table);
            sql = QStringLiteral("PRAGMA quick_check(%1)").arg(table);
        }
        QSqlQuery q = c.execDirect(sql);
        while (q.next() && problems.size() < limit) {
            const QString line = q.value(0).toString();
            if (line != QLatin1String("ok")) problems << line;
        }
    } catch (const DbError& e) {
        // The error text replaces lines already gathered.
        problems = QStringList{e.text()};
    }
    return problems;
}

QStringList TillDataProblems(const Connection& c, int limit)
{
    static const char* const tables[] = {"QTSaleOrder",          "QTSaleOrderDetail", "QTHalSaleOrder",
                                         "QTHalSaleOrderDetail", "QTOnOverOrder",     "QTBill",
                                         "QTShiftPending",       "DownLog"};
    QStringList problems;
    try {
        QStringList present;
        QSqlQuery q = c.execDirect(QStringLiteral("select name from sqlite_master where type='table'"));
        while (q.next()) present << q.value(0).toString();
        for (const char* table : tables) {
            const QString name = QLatin1String(table);
            // SQLite table names ignore case, so the comparison does too.
            if (present.contains(name, Qt::CaseInsensitive))
                problems << LocalFileProblems(c, name, limit - int(problems.size()));
            // Each table gets what is left of the limit: with 5 and two problems in the first
            // table, the next may add 3. Stopping here keeps the remainder passed on above zero.
            if (problems.size() >= limit) break;
        }
    } catch (const DbError& e) {
        problems << e.text();
    }
    return problems;
}

QString DamagedLocalFileText(const QStringList& problems)
{
    return QStringLiteral("The local database file is damaged, the till can not work on it! Reason: ")
           + problems.join(QStringLiteral("; "))
           + QStringLiteral("\r\nClose the program, keep a copy of SysFile/Zarel.db for the head office and put a "
                            "sound copy of the file in its place, then start the program again.");
}

} // namespace zarel
