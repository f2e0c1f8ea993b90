#include "app/TfrmRootDialog.h"

#include <QShowEvent>

namespace zarel {

TfrmRootDialog::TfrmRootDialog(QWidget* parent)
    : TfrmRoot(parent)
{
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void TfrmRootDialog::showEvent(QShowEvent* event)
{
    TfrmRoot::showEvent(event);
    if (event->spontaneous()) return;
    // By now the window has its final size: the one its layout asks for, or
    // the one it was given, at least as wide as its caption.
    setFixedSize(qMax(width(), captionWidth()), height());
    centreOnScreen();
}

} // namespace zarel
