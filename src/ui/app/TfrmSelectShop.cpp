/*
 * Offers the shops returned by FreeShops() and tries to take the one picked. Each time the program
 * shows the window, the result flag is cleared and the list refilled. Ok, or Enter in the list,
 * runs choose(), which closes the window only when TakeShop() succeeds.
 */
#include "app/TfrmSelectShop.h"

#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "app/Startup.h"
#include "app/StartupSequence.h"
#include "data/TDMFM.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zarel {

TfrmSelectShop::TfrmSelectShop(TDMFM& dm, QWidget* parent)
    : TfrmRootDialog(parent),
      dm_(dm),
      cmbShop_(new QComboBox(this)),
      btnOk_(new QPushButton(QStringLiteral("Ok"), this)),
      btnCancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setObjectName(QStringLiteral("frmSelectShop"));
    setWindowTitle(QStringLiteral("Choose Shop"));
    cmbShop_->setObjectName(QStringLiteral("cmbShop"));
    cmbShop_->setMinimumWidth(240);
    btnOk_->setObjectName(QStringLiteral("btnOk"));
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    btnOk_->setAutoDefault(false);
    btnCancel_->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Shop Name"), cmbShop_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(btnOk_, &QPushButton::clicked, this, [this] { ReportErrors([this] { choose(); }); });
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSelectShop::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; refilling then would lose the user's selection.
    if (event->spontaneous()) return;
    blnSelect_ = false;
    ReportErrors([this] { fillShops(); });
    cmbShop_->setFocus(Qt::OtherFocusReason);
}

void TfrmSelectShop::fillShops()
{
    cmbShop_->clear();
    // The number travels as item data beside the visible name, and choose() reads it back with
    // currentData().
    for (const ShopChoice& shop : FreeShops(dm_)) cmbShop_->addItem(shop.ShopName, shop.ShopNo);
    // An empty list leaves index -1, which choose() answers with a hint.
    cmbShop_->setCurrentIndex(cmbShop_->count() > 0 ? 0 : -1);
}

bool TfrmSelectShop::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Tested before the base class, which would use Enter to move the focus. A child of the combo
    // box may hold the focus, so descendants count as the list too.
    if (enter && control && (control == cmbShop_ || cmbShop_->isAncestorOf(control))) {
        btnOk_->click();
        return true;
    }
    return TfrmRootDialog::commonKeyDown(control, event);
}

void TfrmSelectShop::choose()
{
    if (cmbShop_->currentIndex() < 0) {
        dm_.prompter.hint(QStringLiteral("Please choose shop!"));
        cmbShop_->setFocus(Qt::OtherFocusReason);
        return;
    }
    // On false the window stays open and blnSelect_ stays false.
    if (!TakeShop(dm_, cmbShop_->currentData().toString())) return;
    blnSelect_ = true;
    accept();
}

} // namespace zarel
