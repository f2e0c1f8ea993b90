/*
 * Turns a list's query into an .xls workbook or into records for a report. Both ways read the rows
 * anew on the caller's thread instead of using the pages a grid has loaded, so the whole list
 * comes out.
 */
#include "queries/ListExport.h"

#include "export/XlsWriter.h"
#include "queries/ListModel.h"

#include <QSqlField>

namespace zarel {

QString ExportFileName(const QString& chosen)
{
    return chosen + QStringLiteral(".xls");
}

void ExportList(const ListModel& model, const QString& path)
{
    QList<ListColumn> shown;
    QStringList titles;
    for (const ListColumn& c : model.columns()) {
        if (!c.visible) continue;
        shown << c;
        titles << c.caption;
    }
    XlsWriter writer(titles);
    QList<int> at;
    QVariantList cells;
    model.readAll([&](const QStringList& fields, const QVariantList& values) {
        // The field names arrive with the rows, so the positions are looked up at the first row
        // and kept. A column whose field is absent gets -1 and an empty cell.
        if (at.isEmpty()) {
            for (const ListColumn& c : shown) {
                int found = -1;
                for (int i = 0; i < fields.size() && found < 0; ++i)
                    if (fields.at(i).compare(c.field, Qt::CaseInsensitive) == 0) found = i;
                at << found;
            }
        }
        cells.clear();
        for (int i = 0; i < shown.size(); ++i)
            cells << (at.at(i) < 0 ? QVariant() : ListValue(values.at(at.at(i)), shown.at(i).kind));
        writer.addRow(cells);
    });
    // A DbError while reading leaves before this, so save never runs on half a list.
    writer.save(path);
}

QList<QSqlRecord> ListRecords(Connection& connection, const ListQuery& query)
{
    QList<QSqlRecord> out;
    ReadAllRows(connection, query, {}, [&](const QStringList& fields, const QVariantList& values) {
        QSqlRecord r;
        for (int i = 0; i < fields.size(); ++i) {
            // The type comes from this row's value, so one field may differ in type between
            // records.
            QSqlField f(fields.at(i), values.at(i).metaType());
            f.setValue(values.at(i));
            r.append(f);
        }
        out << r;
    });
    return out;
}

} // namespace zarel
