/*
 * Measures table columns in two steps: FitColumns() sets the widths, and ColumnsWidth() adds up
 * whatever widths the header holds at that moment. A total meant to reflect the fitted columns
 * must therefore be taken after the fitting.
 */
#include "app/GridColumns.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace zarel {

void FitColumns(QTableView* view)
{
    const QScreen* screen = view->screen() ? view->screen() : QGuiApplication::primaryScreen();
    const int cap = screen ? screen->availableGeometry().width() / 3 : 400;
    QHeaderView* header = view->horizontalHeader();
    const QAbstractItemView* cells = view; // the measure is public there
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c)) continue;
        const int wanted = std::max(header->sectionSizeHint(c), cells->sizeHintForColumn(c));
        // The title overrides the cap. With a cap of 400, cells wanting 700 under a title of 90
        // get 400, while a title of 450 keeps 450.
        header->resizeSection(c, std::min(wanted, std::max(cap, header->sectionSizeHint(c))));
    }
}

int ColumnsWidth(const QTableView* view)
{
    const QHeaderView* header = view->horizontalHeader();
    int width = 0;
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c)) width += header->sectionSize(c);
    if (view->verticalHeader()->isVisible()) width += view->verticalHeader()->width();
    return width + 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
}

} // namespace zarel
