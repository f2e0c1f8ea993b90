#pragma once

#include "app/TfrmRootDialog.h"

class QLineEdit;
class QPushButton;

namespace zarel {

class TDMFM;

// "Change password": the logged-in cashier's login password, old, new and
// confirmed (ChangeCashierPassword). Without right 5 it refuses when shown
// and closes at once. OK closes it once the password is changed; Cancel
// closes it without change.
class TfrmChangePasswor : public TfrmRootDialog {
    Q_OBJECT
public:
    explicit TfrmChangePasswor(TDMFM& dm, QWidget* parent = nullptr);

    QLineEdit* edtOldPassword;
    QLineEdit* edtNewPassword;
    QLineEdit* edtConfirmPassword;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirm();

    TDMFM& dm_;
    bool shown_ = false;
};

} // namespace zarel
