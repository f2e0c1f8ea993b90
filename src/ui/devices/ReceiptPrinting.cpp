// PENDING: replaced by the receipt printing work before this lands.
#include "devices/ReceiptPrinting.h"

#include <stdexcept>

namespace zarel {

void PrintReceipt(TDMFM&, const BillBuffer&, const BillBuffer&)
{
    throw std::logic_error("receipt printing pending");
}

void DesignReceiptTemplate(TDMFM&, const BillBuffer&, QWidget*)
{
    throw std::logic_error("receipt designer pending");
}

} // namespace zarel
