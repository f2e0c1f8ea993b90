#pragma once

#include <QDialog>
#include <QMargins>
#include <QPointer>

class QHideEvent;
class QKeyEvent;

namespace zarel {

// The base window of the program. It sees every key pressed in it before the
// focused control does and applies the common dialog keys: Enter and Up/Down
// move the focus through the tab order unless the focused control uses the
// key itself, Enter on a focused push button presses it, Esc closes the
// window. Windows are modal: created when opened,
// exec(), discarded. A window nested inside (a modal child) handles its own
// keys; its parent never sees them. A line entry that takes the focus by the
// keyboard or from the program (not by a click) has its text selected, so
// what is typed next replaces it.
class TfrmRoot : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRoot(QWidget* parent = nullptr);
    ~TfrmRoot() override;

    // Whether the common dialog keys apply (on by default). A window that
    // turns them off gets every key in formKeyDown alone; Esc then does not
    // close it. Enter on a focused push button presses it either way, unless
    // formKeyDown took the key.
    void setCommonKeysEnabled(bool enabled) { commonKeys_ = enabled; }
    bool commonKeysEnabled() const { return commonKeys_; }

protected:
    // The common dialog keys for a key pressed while `control` has the focus
    // (null when nothing in the window has it). True when the key was used
    // up here and must not reach the control. A window may override it to
    // take a key before the common handling and call this for the rest.
    virtual bool commonKeyDown(QWidget* control, QKeyEvent* event);

    // The window's own keys, called after the common keys for every key they
    // did not use up (for every key when they are off). Return true to keep
    // the key from the focused control.
    virtual bool formKeyDown(QKeyEvent* event);

    // Moves the window so that it is centred on its screen, its frame
    // (windowFrame) included.
    void centreOnScreen();
    // The frame the window manager puts around the window, as far as it is
    // known and believable (each side from 0 to 100 pixels), else a plain
    // border and title bar. While the window manager is framing a window
    // just shown, the frame can be reported far from the one it gets.
    QMargins windowFrame() const;

    // The width the window's caption needs in the window manager's title
    // bar, with room for its icon and buttons.
    int captionWidth() const;

    // A window that closes gives the keyboard back to the window below it:
    // that window is activated and raised, and its focus goes to the control
    // that had it, or else to its first control.
    void hideEvent(QHideEvent* event) override;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Keys are the preview's business: no default button, no Esc of its own.
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool previewKey(QWidget* receiver, QKeyEvent* event);

    bool commonKeys_ = true;
    // The key press last delivered in this window and where it went, so that
    // the same press passed on to the parent widgets is previewed only once.
    const QEvent* lastPress_ = nullptr;
    QPointer<QWidget> lastReceiver_;
};

} // namespace zarel
