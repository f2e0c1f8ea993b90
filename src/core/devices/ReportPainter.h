#pragma once

#include <QString>

class QPagedPaintDevice;
class QTextDocument;

namespace zarel {

// Lays out an HTML report page (a filled template) on `device`, page by
// page, in the device's own resolution, and paints every page once.
// `deviceName` names the printer or file in errors. Throws PortError when the
// device cannot be painted on (no printer, a file that cannot be written).
void PaintReport(const QString& html, QPagedPaintDevice& device, const QString& deviceName);

// Puts `html` into `doc` the way reports are laid out: the preview shows the
// same document the printer gets.
void SetReportHtml(QTextDocument& doc, const QString& html);

} // namespace zarel
