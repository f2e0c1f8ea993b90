/*
 * Connects the template engine, the printer settings and the report designer. PrintTemplate()
 * turns template and data into HTML, sets up a printer or PDF file and leaves the painting to
 * PaintReport(); DesignTemplate() runs the designer on the same kind of input.
 */
#include "devices/TemplatePrinting.h"

#include "app/PosSession.h"
#include "devices/ReportData.h"
#include "devices/ReportPainter.h"
#include "devices/ReportTemplate.h"
#include "devices/TfrmReportDesigner.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QPrinter>

namespace zarel {

QString TemplatePath(const PosSession& session, const QString& fileName)
{
    // Only builds the path, for example SysFile/QTPrint.frf under the program folder; it does not
    // look whether the file exists.
    return QDir(session.ProgramDir).filePath(QStringLiteral("SysFile/") + fileName);
}

void PrintTemplate(const PosSession& session, const QString& templatePath, const ReportData& data)
{
    // Filled before the printer is set up, so a bad template throws without a print job or output
    // file having been started.
    const QString html = ReportTemplate::load(templatePath).renderHtml(data);

    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QFileInfo(templatePath).completeBaseName());
    printer.setPrintRange(QPrinter::AllPages);
    printer.setCopyCount(1);
    printer.setCollateCopies(true);
    QString deviceName;
    const QString file = ReadSetting(session.SettingsPath, QStringLiteral("HardWareSet"),
                                     QStringLiteral("TemplatePrintFile"));
    if (!file.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        deviceName = QStringLiteral("the file ") + file;
    } else {
        // With no printer installed QPrinter falls back to a PDF without a
        // file name, which refuses to be painted on: reported as no printer.
        deviceName = printer.printerName().isEmpty() ? QStringLiteral("the default printer (none is installed)")
                                                     : QStringLiteral("the printer ") + printer.printerName();
    }
    PaintReport(html, printer, deviceName);
}

void DesignTemplate(Prompter& prompter, const QString& templatePath, const ReportData& data, QWidget* parent)
{
    TfrmReportDesigner designer(prompter, templatePath, data, parent);
    designer.exec();
}

} // namespace zarel
