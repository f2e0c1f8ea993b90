/*
 * Makes a text label act as a button by emitting clicked() when the left mouse button is released
 * over it.
 */
#include "sales/SaleCommandLabel.h"

#include <QMouseEvent>

namespace zarel {

SaleCommandLabel::SaleCommandLabel(const QString& text, const QString& objectName, QWidget* parent)
    : QLabel(text, parent)
{
    setObjectName(objectName);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void SaleCommandLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label emits nothing, so a press can be abandoned by dragging away.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

} // namespace zarel
