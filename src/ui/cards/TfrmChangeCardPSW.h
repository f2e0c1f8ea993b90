#pragma once

#include "app/TfrmRootDialog.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

namespace zarel {

class TDMFM;

// "Change member card password" for one card: the old password, the new one
// and its confirmation, all masked. "OK" checks the old password and the
// confirmation (a refusal keeps the window open with the box in question
// selected), then changes the password on the head office and in the local
// file and closes; "Cancel" closes without a change.
class TfrmChangeCardPSW : public TfrmRootDialog {
    Q_OBJECT
public:
    // `dm` must outlive the window.
    TfrmChangeCardPSW(TDMFM& dm, const QString& cardCode, QWidget* parent = nullptr);

    // The card whose password changes.
    const QString CarCode;

    QLabel* lblCardCode;
    QLineEdit* edtOldPSW;
    QLineEdit* edtNewPSW;
    QLineEdit* edtConfirmPSW;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void confirm();

    TDMFM& dm_;
};

} // namespace zarel
