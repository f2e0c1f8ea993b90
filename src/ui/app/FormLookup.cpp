/*
 * Scans the application's current top-level widgets, so a hidden form or one embedded in another
 * window counts as closed.
 */
#include "app/FormLookup.h"

#include <QApplication>
#include <QWidget>

namespace zarel {

bool IsFormOpen(const QString& name)
{
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget* w : windows)
        if (w->isVisible() && w->objectName() == name) return true;
    return false;
}

} // namespace zarel
