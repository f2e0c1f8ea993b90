/*
 * Two modal windows drive one ScreenLock that they hold by reference: the first hands it a
 * password and its confirmation, the second hands it unlock attempts. Neither window stores
 * whether the till is locked; they ask the lock and close or stay open by its answer. LockTill
 * runs them in turn and reads the lock's state in between.
 */
#include "operators/TfrmLockScreen.h"

#include "app/PasswordEdit.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zarel {

namespace {

// Qt reports the main Return key and the keypad's Enter as different keys, so both are tested.
bool isEnter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Selecting the text lets the next attempt overwrite the refused one without clearing the box
// first.
void focusSelected(QLineEdit* edit)
{
    edit->setFocus();
    edit->selectAll();
}

} // namespace

TfrmLockScreen::TfrmLockScreen(ScreenLock& lock, QWidget* parent)
    : TfrmRootDialog(parent)
    , edtPassword(NewPasswordEdit(this, "edtPassword"))
    , edtConfirmPassword(NewPasswordEdit(this, "edtConfirmPassword"))
    , lock_(lock)
{
    setObjectName(QStringLiteral("frmLockScreen"));
    setWindowTitle(QStringLiteral("Lock machine"));
    setCommonKeysEnabled(false);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral("The computer is in the state of locked. Only the operator who locked it "
                                           "can unlock it with password."),
                            this);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Password:"), edtPassword);
    form->addRow(QStringLiteral("Confirm Password:"), edtConfirmPassword);
    layout->addLayout(form);
}

void TfrmLockScreen::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window; begin() belongs to the program's own show only.
    if (event->spontaneous()) return;
    lock_.begin();
    edtPassword->setFocus();
}

// Returns true for a key it has dealt with. Enter acts by the focused box, and with the focus
// anywhere else it is left unhandled.
bool TfrmLockScreen::formKeyDown(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        lock_.cancel();
        QDialog::reject();
        return true;
    }
    if (!isEnter(event)) return false;
    if (focusWidget() == edtPassword) {
        // A refused password keeps the focus here, so the confirmation is reached by Enter only
        // after the lock has taken the password.
        if (lock_.passwordEntered(edtPassword->text())) edtConfirmPassword->setFocus();
        else edtPassword->setFocus();
        return true;
    }
    if (focusWidget() == edtConfirmPassword) {
        if (lock_.confirm(edtPassword->text(), edtConfirmPassword->text())) accept();
        else focusSelected(edtConfirmPassword);
        return true;
    }
    return false;
}

TfrmOpenLock::TfrmOpenLock(ScreenLock& lock, QWidget* parent)
    : TfrmRootDialog(parent)
    , edtPassword(NewPasswordEdit(this, "edtPassword"))
    , lock_(lock)
{
    setObjectName(QStringLiteral("frmOpenLock"));
    setWindowTitle(QStringLiteral("Unlock machine"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setCommonKeysEnabled(false);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Password"), edtPassword);
}

bool TfrmOpenLock::formKeyDown(QKeyEvent* event)
{
    // Esc counts as handled though nothing is done with it; other keys except Enter return false.
    if (!isEnter(event)) return event->key() == Qt::Key_Escape;
    if (lock_.unlock(edtPassword->text())) accept();
    else focusSelected(edtPassword);
    return true;
}

// A successful unlock closes the window through accept(), which does not pass here.
void TfrmOpenLock::reject()
{
    if (!lock_.locked()) QDialog::reject();
}

void TfrmOpenLock::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the system asks it to close, as Alt+F4 does.
    if (lock_.locked()) event->ignore();
    else TfrmRootDialog::closeEvent(event);
}

void LockTill(ScreenLock& lock, QWidget* parent)
{
    TfrmLockScreen lockScreen(lock, parent);
    TfrmOpenLock unlock(lock, parent);
    lockScreen.exec();
    // The lock's state decides, not the result of exec(), so the unlock window appears only if the
    // till really is locked.
    if (lock.locked()) unlock.exec();
}

} // namespace zarel
