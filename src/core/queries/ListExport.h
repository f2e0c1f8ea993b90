#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

namespace zarel {

class Connection;
class ListModel;
struct ListQuery;

// The file an export writes for the name chosen in the save dialog: ".xls"
// is always appended, also to a name that already ends in ".xls".
QString ExportFileName(const QString& chosen);

// Writes every row of the model's list (read anew, in the list's order) with
// its visible columns and their titles to an .xls workbook at `path`:
// numbers as numbers, dates as dates. Throws XlsError or DbError.
void ExportList(const ListModel& model, const QString& path);

// Every row of `query` on `connection` in the list's order, as records of
// all the query's columns (a report's rows). Throws DbError.
QList<QSqlRecord> ListRecords(Connection& connection, const ListQuery& query);

} // namespace zarel
