#pragma once

#include "app/TfrmRootDialog.h"

class QComboBox;
class QPushButton;
class QShowEvent;

namespace zarel {

class TDMFM;

// "Choose Shop": binds this till to one of the head office's shops that no
// till has taken yet. Confirming a shop marks it taken at once and writes
// SysSet.ShopNo and SysSet.StoreNo. Online only (reads conServer).
class TfrmSelectShop : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmSelectShop(TDMFM& dm, QWidget* parent = nullptr);

    // True once a shop was chosen and confirmed.
    bool blnSelect() const { return blnSelect_; }

protected:
    // Fills the list anew and preselects its first shop.
    void showEvent(QShowEvent* event) override;
    // Enter in the list presses "Ok".
    bool commonKeyDown(QWidget* control, QKeyEvent* event) override;

private:
    void fillShops();
    void choose();

    TDMFM& dm_;
    bool blnSelect_ = false;
    QComboBox* cmbShop_;
    QPushButton* btnOk_;
    QPushButton* btnCancel_;
};

} // namespace zarel
