#pragma once

#include "sales/TfrmRootInput.h"

#include <QString>

namespace zarel {

class Clock;
class TDMFM;

// The voucher code entry ("Code Input"): "OK" looks the typed code up among
// the vouchers of the work mode's database that are unused and valid today
// (the head office's date online, the till's offline) and closes with
// strVoucherCode and fltVoucherAmount set. An empty code or no such voucher
// keeps the window open; "Cancel" closes it with strVoucherCode empty.
class TfrmVoucherCode : public TfrmRootInput {
    Q_OBJECT
public:
    TfrmVoucherCode(TDMFM& dm, const Clock& clock, QWidget* parent = nullptr);

    // The found voucher's code; empty when none was found or on "Cancel".
    QString strVoucherCode;
    // The found voucher's face value.
    double fltVoucherAmount = 0;

protected:
    void initInput() override;
    void confirm() override;

private:
    TDMFM& dm_;
    const Clock& clock_;
};

} // namespace zarel
