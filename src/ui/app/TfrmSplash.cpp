/*
 * Shows progress text in a small window and paints it before a blocking call begins. hook() wraps
 * such a window in show and hide callbacks.
 */
#include "app/TfrmSplash.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <memory>

namespace zarel {

TfrmSplash::TfrmSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::WindowStaysOnTopHint), label_(new QLabel(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QProgressBar(this);
    bar->setRange(0, 0); // a running bar stands for the animation
    layout->addWidget(bar);
    layout->addWidget(label_);
    resize(420, 90);
}

void TfrmSplash::showText(const QString& text)
{
    label_->setText(text);
    show();
    raise();
    repaint();
    // Handles pending window events but leaves user input queued, so no click can start another
    // action midway.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

ProgressHook TfrmSplash::hook()
{
    // Both callbacks share this slot: the first show creates the window, hide destroys it, and a
    // later show creates a new one.
    auto window = std::make_shared<std::unique_ptr<TfrmSplash>>();
    ProgressHook h;
    h.show = [window](const QString& text) {
        if (!*window) *window = std::make_unique<TfrmSplash>();
        (*window)->showText(text);
    };
    h.hide = [window] { window->reset(); };
    return h;
}

} // namespace zarel
