#include "app/TfrmRootDialog.h"

#include "app/GridColumns.h"

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QTableView>

namespace zarel {

namespace {

// What the window manager's frame around `w` takes: as it is known, and at
// least a border and a title bar (the frame may not be known yet).
QSize frameTaken(const QWidget* w)
{
    return QSize(std::max(w->frameGeometry().width() - w->width(), 16),
                 std::max(w->frameGeometry().height() - w->height(), 40));
}

} // namespace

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
    const int room = s ? s->availableGeometry().width() - frameTaken(this).width() : wanted;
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
            const int room = s->availableGeometry().height() - frameTaken(this).height();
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
