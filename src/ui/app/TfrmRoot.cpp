#include "app/TfrmRoot.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

namespace zarel {

namespace {

// The kinds of control that may keep Enter or the arrow keys for themselves.
enum class ControlKind { Plain, Grid, ListBox, Tree, MultiLine, DropDown };

struct Control {
    ControlKind kind = ControlKind::Plain;
    QWidget* widget = nullptr;
};

// What the focused widget belongs to: an editor open inside a grid counts as
// the grid, the line edit of an editable drop-down as the drop-down.
Control classify(QWidget* focused)
{
    for (QWidget* w = focused; w; w = w->parentWidget()) {
        if (qobject_cast<QTreeView*>(w)) return {ControlKind::Tree, w};
        if (qobject_cast<QListView*>(w)) return {ControlKind::ListBox, w};
        if (qobject_cast<QAbstractItemView*>(w)) return {ControlKind::Grid, w};
        if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return {ControlKind::MultiLine, w};
        if (qobject_cast<QComboBox*>(w)) return {ControlKind::DropDown, w};
        if (w->isWindow()) break;
    }
    return {ControlKind::Plain, focused};
}

bool keepsEnter(const Control& c)
{
    return c.kind == ControlKind::Grid || c.kind == ControlKind::MultiLine
        || c.kind == ControlKind::Tree;
}

bool keepsArrow(const Control& c, bool down, Qt::KeyboardModifiers modifiers)
{
    switch (c.kind) {
    case ControlKind::Plain:
        return false;
    case ControlKind::MultiLine:
    case ControlKind::Tree:
        return true;
    case ControlKind::DropDown: {
        auto* combo = static_cast<QComboBox*>(c.widget);
        return (modifiers & Qt::AltModifier) || (combo->view() && combo->view()->isVisible());
    }
    case ControlKind::ListBox: {
        auto* list = static_cast<QAbstractItemView*>(c.widget);
        const int count = list->model() ? list->model()->rowCount(list->rootIndex()) : 0;
        const int row = list->currentIndex().row();
        return down ? row < count - 1 : row > 0;
    }
    case ControlKind::Grid: {
        auto* grid = static_cast<QAbstractItemView*>(c.widget);
        if (!grid->model()) return false;
        return down || grid->currentIndex().row() > 0;
    }
    }
    return false;
}

// Enter on a focused push button presses it, as Space would; true when
// `control` is one.
bool pressButton(QWidget* control)
{
    auto* button = qobject_cast<QPushButton*>(control);
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace

TfrmRoot::TfrmRoot(QWidget* parent)
    : QDialog(parent)
{
    // Keys reach the application's filters before any widget, the focused
    // control included.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TfrmRoot::~TfrmRoot()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

namespace {

// The visible window the keyboard goes back to when `closing` goes: the
// window it was opened over, else the modal window left on top.
QWidget* windowBelow(QWidget* closing)
{
    for (QWidget* p = closing->parentWidget(); p; p = p->parentWidget()) {
        QWidget* w = p->window();
        if (w != closing && w->isVisible()) return w;
        p = w;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != closing && modal->isVisible())
        return modal;
    return nullptr;
}

void giveKeyboardTo(QWidget* w)
{
    if (!w || !w->isVisible()) return;
    // Another modal window opened meanwhile keeps the keyboard.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != w && modal->isVisible()) return;
    w->raise();
    w->activateWindow();
    QWidget* focus = w->focusWidget();
    if (focus && focus->isVisible() && focus->isEnabled()) return;
    // The first control in the tab order.
    for (QWidget* c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain()) {
        if (c->window() == w && (c->focusPolicy() & Qt::TabFocus) && c->isVisible() && c->isEnabled()) {
            c->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

} // namespace

void TfrmRoot::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (event->spontaneous()) return;
    QPointer<QWidget> below = windowBelow(this);
    if (!below) return;
    // After the window has gone from the screen and the window manager has
    // moved on; the window below may itself have gone by then.
    QTimer::singleShot(0, below, [below] {
        if (below) giveKeyboardTo(below);
    });
}

int TfrmRoot::captionWidth() const
{
    // Title bars are drawn in a bold face a little larger than the text of
    // the window; the icon and the three buttons take about 120 pixels.
    QFont f = font();
    f.setBold(true);
    return QFontMetrics(f).horizontalAdvance(windowTitle()) * 11 / 10 + 120;
}

bool TfrmRoot::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::FocusIn) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Not the editor of a grid cell: typing opens it with the first key,
        // which must stay.
        if (edit && edit->window() == this && reason != Qt::MouseFocusReason
            && reason != Qt::PopupFocusReason && classify(edit).kind == ControlKind::Plain) {
            // After the entry's own handling, which may place the cursor.
            QPointer<QLineEdit> e(edit);
            QTimer::singleShot(0, edit, [e] {
                if (e && e->hasFocus()) e->selectAll();
            });
        }
        return false;
    }
    if (type == QEvent::KeyRelease || type == QEvent::ShortcutOverride) {
        // Every press is announced or followed by one of these: what comes
        // next is a new press even if it reuses the address of the last one.
        lastPress_ = nullptr;
        lastReceiver_ = nullptr;
        return false;
    }
    if (type != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* receiver = static_cast<QWidget*>(watched);
    if (receiver->window() != this) return false; // another window's key

    // A press nobody took is passed on from the control to its parents, each
    // step through this filter again; only the first step is previewed.
    if (event == lastPress_ && lastReceiver_ && lastReceiver_ != receiver
        && receiver->isAncestorOf(lastReceiver_)) {
        lastReceiver_ = receiver;
        return false;
    }
    lastPress_ = event;
    lastReceiver_ = receiver;
    return previewKey(receiver, static_cast<QKeyEvent*>(event));
}

bool TfrmRoot::previewKey(QWidget* receiver, QKeyEvent* event)
{
    QWidget* control = receiver == this ? focusWidget() : receiver;
    QPointer<TfrmRoot> self(this);
    bool used = commonKeys_ && commonKeyDown(control, event);
    if (!used && self) used = formKeyDown(event);
    // Also in a window without the common keys: an Enter its own keys left.
    if (!used && self && isEnter(event)) used = pressButton(control);
    if (used) event->accept();
    return used;
}

bool TfrmRoot::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (pressButton(control)) return true;
        if (keepsEnter(classify(control))) return false;
        focusNextPrevChild(true);
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const bool down = event->key() == Qt::Key_Down;
        if (keepsArrow(classify(control), down, event->modifiers())) return false;
        focusNextPrevChild(down);
        return true;
    }
    default:
        return false;
    }
}

bool TfrmRoot::formKeyDown(QKeyEvent*)
{
    return false;
}

void TfrmRoot::keyPressEvent(QKeyEvent* event)
{
    QWidget::keyPressEvent(event);
}

QMargins TfrmRoot::windowFrame() const
{
    const QRect inner = geometry(), outer = frameGeometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    const auto believable = [](int side) { return side >= 0 && side <= 100; };
    if (believable(frame.left()) && believable(frame.top()) && believable(frame.right())
        && believable(frame.bottom()) && frame != QMargins())
        return frame;
    return QMargins(8, 32, 8, 8);
}

void TfrmRoot::centreOnScreen()
{
    QScreen* s = screen();
    if (!s) s = QGuiApplication::primaryScreen();
    if (!s) return;
    // Placed by its own geometry, which a wrong frame does not shift.
    const QMargins frame = windowFrame();
    QRect framed = QRect(QPoint(0, 0), size()).marginsAdded(frame);
    framed.moveCenter(s->geometry().center());
    setGeometry(QRect(framed.topLeft() + QPoint(frame.left(), frame.top()), size()));
}

} // namespace zarel
