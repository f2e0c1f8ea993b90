#pragma once

#include <QList>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>

namespace zarel {

class TDMFM;
class Prompter;

// The small data functions shared by the whole program. Table and column
// arguments are the program's own names: each must be a plain identifier
// (letters, digits, underscore) or the call throws DbError before any SQL is
// built. Values always travel as bound parameters. Database errors are thrown
// as DbError and never caught here. `onServer` picks conServer (true) or
// conClient (false); functions without it use the current work mode.

// The `valueColumn` of the first row of `table` whose `keyColumn` equals
// `keyValue`, as text; empty when no row matches or the value is null.
QString LookupValue(TDMFM& dm, const QString& table, const QString& keyColumn,
                    const QString& keyValue, bool onServer, const QString& valueColumn);

// True when at least one row of `table` has `column` equal to `value`.
bool RowExists(TDMFM& dm, const QString& table, const QString& column, const QString& value,
               bool onServer);

// Deletes every row of `table` whose `column` equals `value`.
void DeleteRows(TDMFM& dm, const QString& table, const QString& column, const QString& value,
                bool onServer);

// The largest value of `column` in `table` as an integer; 0 for an empty
// table or a null maximum.
qint64 MaxValue(TDMFM& dm, const QString& table, const QString& column);

// The next record number of a table whose numbers are decimal digits: "0001"
// for an empty table, else the numeric maximum plus one without leading zeros.
// A width above 6 shows "表序号超过6位" and gives the empty text.
QString NextSerialNo(TDMFM& dm, const QString& table, const QString& column, int width);

// "insert into T(cols) values(:params)" over the columns of `targetTable`
// (in its order, as Connection::tableColumns keeps them) that `sourceColumns` also has, names compared without case;
// empty text when no column is shared. Columns the source lacks are left to
// the target's defaults. Parameter names are safe identifiers that InsertRows
// maps back to the column names.
QString BuildCopyInsert(TDMFM& dm, const QString& targetTable, const QSqlRecord& sourceColumns,
                        bool onServer);

// Runs `statement` (from BuildCopyInsert) on the target once per source row,
// binding each parameter from the source column of the same name with its
// type (a null stays a typed null). Reads `source` from its current position
// to the end. An empty source executes nothing. Opens no transaction. A head
// office takes a list of rows in multi-row inserts (up to 64 rows a
// statement), each kept prepared on the connection.
void InsertRows(TDMFM& dm, bool onServer, const QString& statement, QSqlQuery& source);
void InsertRows(TDMFM& dm, bool onServer, const QString& statement, const QList<QSqlRecord>& source);

// One table's part of InsertRowsAtOnce: a statement from BuildCopyInsert and
// the rows it takes.
struct RowsInto {
    QString statement;
    QList<QSqlRecord> rows;
};

// The rows of several tables in one statement, where the target takes them
// so: a PostgreSQL head office, no part with more rows than one multi-row
// insert takes (64). Each insert is a part of the statement: one round trip,
// and all rows or none are stored, even outside a transaction; gives true.
// Otherwise stores nothing and gives false: the caller stores the parts with
// InsertRows. Opens no transaction.
bool InsertRowsAtOnce(TDMFM& dm, bool onServer, const QList<RowsInto>& parts);
// The same with more parts of the statement after the inserts
// (`moreParts`: ", name as (...)" each, after the inserts p0, p1, ...) and
// `finalSelect` as the statement itself (every insert then a part), with
// `moreValues` bound by name. The statement stores all of it or nothing: a
// final select that fails (say, dividing by a count that came out 0) leaves
// no row stored. Throws DbError.
bool InsertRowsAtOnce(TDMFM& dm, bool onServer, const QList<RowsInto>& parts, const QString& moreParts,
                      const QString& finalSelect, const QVariantMap& moreValues);

// Every row of `q` from its current position on, as records.
QList<QSqlRecord> AllRecords(QSqlQuery& q);

// The standard message boxes: caption "Hint!" / "Error!", information icon.
void ShowHint(Prompter& prompter, const QString& text);
void ShowHint(TDMFM& dm, const QString& text);
void ShowError(Prompter& prompter, const QString& text);
void ShowError(TDMFM& dm, const QString& text);

// The refusal of a command that works only in linked-net sale.
inline constexpr const char* kLinkedNetOnly = "This function will take affect only under the [linked-net sale] mode!";
// True in linked-net sale; offline shows `refusal` as a hint and gives false.
bool RequireLinkedNet(TDMFM& dm, const QString& refusal = QString::fromLatin1(kLinkedNetOnly));

// Throws DbError unless `name` is a plain identifier (letters, digits,
// underscore). Used before a name is put into SQL text.
void requireIdentifier(const QString& name);

} // namespace zarel
