#pragma once

#include <QString>

namespace zarel {

struct ReportData;

// A report template: mustache HTML. The data it sees, all names matched
// without regard to case:
//   {{Shop Name}} ...        the report variables;
//   {{#rows}} ... {{/rows}}  one pass per dataset row; inside it each column
//                            by name ({{GoodsCode}}), RowNo (1, 2, ...), and
//                            for a number column also <Column>_2, the value
//                            with two decimals ({{Amount_2}} -> 106.20);
//   {{first.OrderNo}}        a column of the first row (a bill's lines all
//                            carry its number; the hand-over has one row);
//   {{sum.Amount}}, {{sum.Amount_2}}  the total of a number column;
//   {{RowCount}}             the number of rows.
// Numbers print in general form (12.5, 100), date-times as
// yyyy-MM-dd HH:mm:ss, null as nothing. A blank value is false, so
// {{#Guide name}}...{{/Guide name}} is left out without a guide. Every value is HTML-escaped once by
// the double-brace tag, so a name holding "<" or "&" prints as typed; the
// triple-brace tag, which would let a goods or cashier name write markup into
// the page, is not used by the shipped templates.
class ReportTemplate {
public:
    explicit ReportTemplate(QString text) : text_(std::move(text)) {}

    // The template in the UTF-8 file at `path`. Throws ReportTemplateError
    // when the file cannot be read.
    static ReportTemplate load(const QString& path);

    const QString& text() const { return text_; }

    // The HTML page for `data`. Throws ReportTemplateError (with the
    // engine's reason) when the template is not valid mustache.
    QString renderHtml(const ReportData& data) const;

private:
    QString text_;
};

} // namespace zarel
