/*
 * Asks for the old password and the new one twice, and hands all three to ChangeCardPassword().
 * The result decides what happens next: a refusal puts the focus on a box to retype, success
 * closes the window. The boxes are emptied each time the program shows the window.
 */
#include "cards/TfrmChangeCardPSW.h"

#include "app/PasswordEdit.h"
#include "app/ReportErrors.h"
#include "cards/CardMaintenance.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zarel {

namespace {

QLineEdit* passwordBox(const char* name, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    MakePasswordEdit(e);
    return e;
}

// Selecting the whole text lets the next typing replace the refused entry.
void selectBox(QLineEdit* e)
{
    e->setFocus();
    e->selectAll();
}

} // namespace

TfrmChangeCardPSW::TfrmChangeCardPSW(TDMFM& dm, const QString& cardCode, QWidget* parent)
    : TfrmRootDialog(parent)
    , CarCode(cardCode)
    , lblCardCode(new QLabel(cardCode, this))
    , edtOldPSW(passwordBox("edtOldPSW", this))
    , edtNewPSW(passwordBox("edtNewPSW", this))
    , edtConfirmPSW(passwordBox("edtConfirmPSW", this))
    , btnOK(new QPushButton(QStringLiteral("OK"), this))
    , btnCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , dm_(dm)
{
    setObjectName(QStringLiteral("frmChangeCardPSW"));
    setWindowTitle(QStringLiteral("Change member card password"));
    lblCardCode->setObjectName(QStringLiteral("lblCardCode"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Buttons in a QDialog are auto-default unless told otherwise; switched off, neither becomes
    // the default button as the focus moves.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    const struct {
        const char* caption;
        QWidget* value;
    } rows[] = {{"Card Id:", lblCardCode},
                {"Old Password", edtOldPSW},
                {"New Password", edtNewPSW},
                {"Confirm Password ", edtConfirmPSW}};
    int row = 0;
    for (const auto& r : rows) {
        grid->addWidget(new QLabel(QLatin1String(r.caption), this), row, 0);
        // The row number advances only after the value is placed, so a caption and its box share a
        // row: the first pair lands on row 0, the fourth on row 3.
        grid->addWidget(r.value, row++, 1);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    // The base window moves the focus along the tab order on Enter, so this chain leads from the
    // old password through the new one and its confirmation to OK.
    setTabOrder(edtOldPSW, edtNewPSW);
    setTabOrder(edtNewPSW, edtConfirmPSW);
    setTabOrder(edtConfirmPSW, btnOK);
    setTabOrder(btnOK, btnCancel);

    connect(btnOK, &QPushButton::clicked, this, [this] { confirm(); });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmChangeCardPSW::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // Restoring a minimised window must not wipe what was already typed.
    if (event->spontaneous()) return;
    edtOldPSW->clear();
    edtNewPSW->clear();
    edtConfirmPSW->clear();
    edtOldPSW->setFocus();
}

void TfrmChangeCardPSW::confirm()
{
    ReportErrors([this] {
        // The texts go in exactly as typed, spaces included. When the confirmation differs, the
        // focus returns to the new password, since either of the two entries may be the mistyped
        // one.
        switch (ChangeCardPassword(dm_, CarCode, edtOldPSW->text(), edtNewPSW->text(), edtConfirmPSW->text())) {
        case CardPasswordResult::OldPasswordWrong: selectBox(edtOldPSW); return;
        case CardPasswordResult::ConfirmationDiffers: selectBox(edtNewPSW); return;
        case CardPasswordResult::Done: accept(); return;
        }
    });
}

} // namespace zarel
