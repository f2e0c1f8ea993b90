#pragma once

class QWidget;

namespace zarel {

class BillBuffer;
class TDMFM;

// Prints the receipt of a stored bill as section HardWareSet of the settings
// file says (read anew on every call): nothing unless HavePrinter is "Y";
// PrintModel "0" the plain text to PrintPort, "1" the template
// SysFile/QTPrint.frf, any other value the hint "Unkonw print type,unable to
// print!". Port and printer failures are thrown to the caller (PortError).
void PrintReceipt(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines);

// Opens the receipt template SysFile/QTPrint.frf in the template designer,
// with `lines` as its rows and the report variables of the session; the
// designer saves the file itself. Modal.
void DesignReceiptTemplate(TDMFM& dm, const BillBuffer& lines, QWidget* parent);

} // namespace zarel
