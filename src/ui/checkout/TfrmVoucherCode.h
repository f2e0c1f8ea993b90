#pragma once

#include "sales/TfrmRootInput.h"

#include <QString>

namespace zarel {

class PaymentSession;
class TDMFM;

// The voucher code entry ("Code Input"): "OK" looks the typed code up through
// the payment (PaymentSession::findVoucher: unused and valid on the bill's
// day) and closes with strVoucherCode and fltVoucherAmount set. An empty code or no such voucher
// keeps the window open; "Cancel" closes it with strVoucherCode empty.
class TfrmVoucherCode : public TfrmRootInput {
    Q_OBJECT
public:
    // `payment` must outlive the window.
    TfrmVoucherCode(TDMFM& dm, PaymentSession& payment, QWidget* parent = nullptr);

    // The found voucher's code; empty when none was found or on "Cancel".
    QString strVoucherCode;
    // The found voucher's face value.
    double fltVoucherAmount = 0;

protected:
    void initInput() override;
    void confirm() override;

private:
    PaymentSession& payment_;
};

} // namespace zarel
