/*
 * Widens the window to fit its caption and then centres it, in that order because a later resize
 * would put it off centre.
 */
#include "app/TfrmRootSui.h"

#include <QShowEvent>

namespace zarel {

TfrmRootSui::TfrmRootSui(QWidget* parent)
    : TfrmRoot(parent)
{
}

void TfrmRootSui::showEvent(QShowEvent* event)
{
    TfrmRoot::showEvent(event);
    if (event->spontaneous()) return;
    if (width() < captionWidth()) resize(captionWidth(), height());
    centreOnScreen();
}

} // namespace zarel
