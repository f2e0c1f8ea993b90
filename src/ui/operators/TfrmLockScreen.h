#pragma once

#include "app/TfrmRootDialog.h"
#include "operators/ScreenLock.h"

class QLineEdit;

namespace zarel {

// "Lock machine": the cashier chooses a password and confirms it; the window
// then closes with the till locked (ScreenLock). Enter moves from the
// password to its confirmation and checks them; Esc closes it without a
// lock. No other key is the window's.
class TfrmLockScreen : public TfrmRootDialog {
    Q_OBJECT
public:
    TfrmLockScreen(ScreenLock& lock, QWidget* parent = nullptr);

    QLineEdit* edtPassword;
    QLineEdit* edtConfirmPassword;

protected:
    bool formKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    ScreenLock& lock_;
};

// "Unlock machine": no title bar and no buttons, one masked box. Enter with
// the lock password ends the lock and closes it; nothing else does.
class TfrmOpenLock : public TfrmRootDialog {
    Q_OBJECT
public:
    TfrmOpenLock(ScreenLock& lock, QWidget* parent = nullptr);

    QLineEdit* edtPassword;

    // Refused while the till is locked.
    void reject() override;

protected:
    bool formKeyDown(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    ScreenLock& lock_;
};

// The sale screen's lock command: the lock window, then, when it locked the
// till, the unlock window until the password is typed again.
void LockTill(ScreenLock& lock, QWidget* parent);

} // namespace zarel
