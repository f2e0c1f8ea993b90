/*
 * Collects the old, new and repeated password and passes all three to ChangeCashierPassword, whose
 * result either closes the dialog or picks the field to correct. The right to do this is checked
 * at the first show, before anything can be typed. The check and the OK click both run through
 * ReportErrors.
 */
#include "operators/TfrmChangePasswor.h"

#include "app/PasswordEdit.h"
#include "app/ReportErrors.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zarel {

TfrmChangePasswor::TfrmChangePasswor(TDMFM& dm, QWidget* parent)
    : TfrmRootDialog(parent)
    , edtOldPassword(NewPasswordEdit(this, "edtOldPassword"))
    , edtNewPassword(NewPasswordEdit(this, "edtNewPassword"))
    , edtConfirmPassword(NewPasswordEdit(this, "edtConfirmPassword"))
    , btnOK(new QPushButton(QStringLiteral("OK"), this))
    , btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , dm_(dm)
{
    setObjectName(QStringLiteral("frmChangePasswor"));
    setWindowTitle(QStringLiteral("Change password"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // In a QDialog an auto-default button is pressed by Enter from a text field; with this off on
    // both buttons, Enter does not trigger either of them that way.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Old Password："), edtOldPassword);
    form->addRow(QStringLiteral("New Password："), edtNewPassword);
    form->addRow(QStringLiteral("Confirm Password ："), edtConfirmPassword);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { ReportErrors([this] { confirm(); }); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmChangePasswor::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window. They and later shows of the same object stop here, so the right is checked once and
    // the focus stays where the user left it.
    if (event->spontaneous() || shown_) return;
    shown_ = true;
    edtOldPassword->setFocus();
    ReportErrors([this] {
        // Not from inside the show: exec() has not started its loop yet.
        if (!MayUseOperation(dm_, Right::ChangePassword))
            QMetaObject::invokeMethod(this, [this] { QDialog::reject(); }, Qt::QueuedConnection);
    });
}

void TfrmChangePasswor::confirm()
{
    // Only Changed closes the dialog. The other two results keep it open with the typed texts
    // still in the fields.
    switch (ChangeCashierPassword(dm_, edtOldPassword->text(), edtNewPassword->text(), edtConfirmPassword->text())) {
    case PasswordChange::Changed:
        accept();
        break;
    case PasswordChange::WrongOld:
        edtOldPassword->setFocus();
        // With the wrong password selected, the next typing replaces it.
        edtOldPassword->selectAll();
        break;
    case PasswordChange::NotConfirmed:
        edtNewPassword->setFocus();
        break;
    }
}

} // namespace zarel
