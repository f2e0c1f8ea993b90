/*
 * Gives the window the primary screen's full geometry, taskbar area included, before adding the
 * maximised state; without a screen only the state is set.
 */
#include "app/TfrmRootFullSreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace zarel {

TfrmRootFullSreen::TfrmRootFullSreen(QWidget* parent)
    : TfrmRoot(parent)
{
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        const QRect whole = s->geometry();
        move(whole.topLeft());
        resize(whole.size());
    }
    setWindowState(windowState() | Qt::WindowMaximized);
}

} // namespace zarel
