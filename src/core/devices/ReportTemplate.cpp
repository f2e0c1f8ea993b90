/*
 * Fills a mustache template with report variables and dataset rows and returns the HTML.
 * renderHtml builds one data tree, with the variables at its root beside the rows, the first row,
 * the sums and the row count, and renders it through a context that lowers the names tags ask for.
 * Names are lowered when stored as well; if either side stopped doing so, mixed-case names would
 * find nothing.
 */
#include "devices/ReportTemplate.h"

#include "devices/GeneralNumber.h"
#include "devices/ReportData.h"
#include "devices/ReportTemplateError.h"
#include "sales/BillRules.h"

#include <QFile>
#include <QMap>
#include <QSqlField>

#include <kainjow/mustache.hpp>

namespace zarel {

namespace {

using kainjow::mustache::data;

std::string Key(const QString& name) { return name.toLower().toStdString(); }

// Looks names up in lower case: the data is keyed so, and templates may
// write GoodsName where the database says GoodsNAme or goodsname.
class CaseFreeContext : public kainjow::mustache::context<std::string> {
public:
    explicit CaseFreeContext(const data* d) : context(d) {}
    const data* get(const std::string& name) const override
    {
        // The whole dotted name is lowered before the base class splits it, so both parts of
        // Sum.Amount match.
        return context::get(QString::fromStdString(name).toLower().toStdString());
    }
    const data* get_partial(const std::string& name) const override
    {
        return context::get_partial(QString::fromStdString(name).toLower().toStdString());
    }
};

// A text as template data: a blank text is false, so that a section such as
// {{#Guide name}}...{{/Guide name}} is left out when there is nothing to show.
data Text(const QString& text)
{
    if (text.trimmed().isEmpty()) return data(false);
    return data(text.toStdString());
}

// Adding 0.0 turns a negative zero left by rounding into a plain zero, so the text is 0.00 and not
// -0.00.
QString TwoDecimals(double v) { return QString::number(RoundAmount(v, 2) + 0.0, 'f', 2); }

} // namespace

ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportTemplateError(QStringLiteral("Cannot read the report template %1: %2").arg(path, f.errorString()));
    // Only reading is checked here; a malformed template comes to light when renderHtml parses it.
    return ReportTemplate(QString::fromUtf8(f.readAll()));
}

QString ReportTemplate::renderHtml(const ReportData& report) const
{
    data root{data::type::object};
    for (const auto& [name, text] : report.variables) root.set(Key(name), Text(text));

    data rows{data::type::list};
    QMap<QString, double> sums; // column (lower case) -> total, number columns only
    int rowNo = 0;
    for (const QSqlRecord& record : report.rows) {
        data row{data::type::object};
        for (int i = 0; i < record.count(); ++i) {
            const QVariant v = record.value(i);
            const QString name = record.fieldName(i);
            row.set(Key(name), Text(ValueText(v)));
            // A null has no value to judge by, so the column's declared type decides. A null in a
            // number column gives a blank _2 text and adds 0 to the total.
            const bool number = IsNumberValue(v) || (v.isNull() && IsNumberValue(QVariant(record.field(i).metaType())));
            if (number) {
                row.set(Key(name + QStringLiteral("_2")), Text(v.isNull() ? QString() : TwoDecimals(v.toDouble())));
                sums[name.toLower()] += v.toDouble();
            }
        }
        row.set("rowno", std::to_string(++rowNo));
        // Copied after rowno is set, so it carries that too. Without rows there is no first entry.
        if (rowNo == 1) root.set("first", row);
        rows.push_back(row);
    }
    data sum{data::type::object};
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        sum.set(Key(it.key()), GeneralNumber(it.value()).toStdString());
        // The exact total is rounded once: three rows of 0.333 each show 0.33, yet their sum shows
        // 1.00.
        sum.set(Key(it.key() + QStringLiteral("_2")), TwoDecimals(it.value()).toStdString());
    }
    root.set("rows", rows);
    root.set("sum", sum);
    root.set("rowcount", std::to_string(rowNo));

    kainjow::mustache::mustache tmpl{text_.toStdString()};
    if (!tmpl.is_valid())
        throw ReportTemplateError(QStringLiteral("The report template is not valid: ")
                                  + QString::fromStdString(tmpl.error_message()));
    CaseFreeContext ctx(&root);
    const std::string html = tmpl.render(ctx);
    // The engine reports errors through its state, so it is asked again after rendering.
    if (!tmpl.is_valid())
        throw ReportTemplateError(QStringLiteral("The report template is not valid: ")
                                  + QString::fromStdString(tmpl.error_message()));
    return QString::fromStdString(html);
}

} // namespace zarel
