#include "app/TfrmRootDialog.h"

#include "app/GridColumns.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>

namespace zarel {

TfrmRootDialog::TfrmRootDialog(QWidget* parent)
    : TfrmRoot(parent)
{
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void TfrmRootDialog::setSizable()
{
    sizable_ = true;
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
}

void TfrmRootDialog::growTo(int wanted)
{
    if (isMaximized() || isFullScreen()) return;
    const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen();
    const QMargins frame = windowFrame();
    const int room = s ? s->availableGeometry().width() - frame.left() - frame.right() : wanted;
    const int w = std::min(wanted, room);
    if (w <= width()) return;
    resize(w, height());
    centreOnScreen();
}

void TfrmRootDialog::growToShow(const QTableView* view)
{
    growTo(width() - view->width() + ColumnsWidth(view));
}

void TfrmRootDialog::showEvent(QShowEvent* event)
{
    TfrmRoot::showEvent(event);
    if (event->spontaneous()) return;
    if (sizable_) {
        growTo(captionWidth());
        // No taller than the screen's free area either.
        if (const QScreen* s = screen()) {
            const QMargins frame = windowFrame();
            const int room = s->availableGeometry().height() - frame.top() - frame.bottom();
            if (height() > room) resize(width(), room);
        }
        centreOnScreen();
        return;
    }
    // By now the window has its final size: the one its layout asks for, or
    // the one it was given, at least as wide as its caption.
    setFixedSize(qMax(width(), captionWidth()), height());
    centreOnScreen();
}

} // namespace zarel
