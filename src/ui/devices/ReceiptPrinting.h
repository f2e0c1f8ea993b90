#pragma once

class QWidget;

namespace zarel {

class BillBuffer;
class TDMFM;

// Prints the receipt of a stored bill as section HardWareSet of the settings
// file says (read anew on every call): nothing unless HavePrinter is "Y";
// PrintModel "0" the plain text to PrintPort (see PrintTextReceipt), "1" the
// template SysFile/QTPrint.frf filled with `lines` and the report variables
// (the header is not given to it), any other value the hint "Unkonw print
// type,unable to print!". Port and printer failures are thrown to the caller
// (PortError), as is a template that cannot be read or filled
// (ReportTemplateError).
void PrintReceipt(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines);

// Opens the receipt template SysFile/QTPrint.frf in the template designer,
// with `lines` as its rows and the report variables of the session; the
// designer saves the file itself. Modal.
void DesignReceiptTemplate(TDMFM& dm, const BillBuffer& lines, QWidget* parent);

} // namespace zarel
