/*
 * Paints an HTML report by laying out the whole document once and then drawing one page-high slice
 * of it per device page.
 */
#include "devices/ReportPainter.h"

#include "devices/PortError.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

namespace zarel {

void SetReportHtml(QTextDocument& doc, const QString& html)
{
    doc.setDocumentMargin(0);
    doc.setHtml(html);
}

void PaintReport(const QString& html, QPagedPaintDevice& device, const QString& deviceName)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw PortError(QStringLiteral("Cannot print the report on %1").arg(deviceName));

    QTextDocument doc;
    // Set before the HTML goes in, so that fonts are measured in the device's resolution and not
    // the screen's.
    doc.documentLayout()->setPaintDevice(&device);
    SetReportHtml(doc, html);
    const QSizeF page(device.width(), device.height());
    doc.setPageSize(page);

    const int pages = doc.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !device.newPage())
            throw PortError(QStringLiteral("Cannot start page %1 of the report on %2").arg(i + 1).arg(deviceName));
        painter.save();
        // Slice i starts at i times the page height: with a height of 1000, i = 2 draws 2000 to
        // 3000, moved up by 2000.
        painter.translate(0, -i * page.height());
        doc.drawContents(&painter, QRectF(QPointF(0, i * page.height()), page));
        painter.restore();
    }
    if (!painter.end()) throw PortError(QStringLiteral("Cannot finish the report on %1").arg(deviceName));
}

} // namespace zarel
