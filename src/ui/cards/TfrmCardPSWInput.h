#pragma once

#include "sales/TfrmRootInput.h"

#include <QString>

namespace zarel {

class TDMFM;

// The member card password entry ("Input member card password"): one masked
// entry, shown empty. "OK" checks the password against the card `cardsCode`
// (current work mode's database); a wrong one gives the hint "The  password
// you input is wrong! " and keeps the dialog open with the entry selected, a
// right one sets blnSave and closes. Any other way out leaves blnSave false.
class TfrmCardPSWInput : public TfrmRootInput {
    Q_OBJECT
public:
    TfrmCardPSWInput(TDMFM& dm, const QString& cardsCode, QWidget* parent = nullptr);

    // The card whose password is asked for.
    const QString& cardsCode() const { return cardsCode_; }

protected:
    void confirm() override;

private:
    TDMFM& dm_;
    QString cardsCode_;
};

} // namespace zarel
