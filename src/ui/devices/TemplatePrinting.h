#pragma once

#include <QString>

class QWidget;

namespace zarel {

class Prompter;
struct PosSession;
struct ReportData;

// The template `fileName` (QTPrint.frf, QTOver.frf, QTSalePrint.frf) in the
// SysFile folder of the program.
QString TemplatePath(const PosSession& session, const QString& fileName);

// Fills the template at `templatePath` with `data` and prints it without a
// dialog: all pages, one copy, collated, on the default printer, or into
// the PDF file HardWareSet.TemplatePrintFile names when that key is set.
// Throws ReportTemplateError (unreadable or invalid template) or PortError
// (no printer, a file that cannot be written).
void PrintTemplate(const PosSession& session, const QString& templatePath, const ReportData& data);

// Opens the report designer on the template at `templatePath` (an empty page
// when the file is missing) with `data` for its preview; modal. The designer
// saves the file itself; its messages go to `prompter`.
void DesignTemplate(Prompter& prompter, const QString& templatePath, const ReportData& data, QWidget* parent);

} // namespace zarel
