#pragma once

#include <QString>
#include <QStringList>

namespace zarel {

class BillBuffer;
class Prompter;
struct PosSession;

// What shapes the plain-text receipt: the receipt texts and print options of
// section Options and the paper width of HardWareSet.PaperType. An option is
// on only when its value is exactly "1".
struct ReceiptOptions {
    QString header, headerExplain, footer, footerExplain;
    QString printContent; // which column identifies a goods line
    bool printDiscount = false, printCardNo = false, printOrderNo = false;
    bool printDisAmount = false, printPOSEmployee = false;
    int width = 30; // characters per line: 40 for PaperType "0", else 30

    // The options as the settings file at `settingsPath` holds them now.
    static ReceiptOptions fromSettings(const QString& settingsPath);
};

// The lines of the plain-text receipt of a stored bill (without line ends):
// titles, cashier and date, optional guide and card holder, the lines table,
// amounts, footers and seven empty lines for the paper feed. `header` is the
// bill header (its current row, else its first), `lines` the bill lines;
// the cashier, guide and card holder names come from `session`. Widths count
// characters, so a Chinese character counts as one.
QStringList TextReceiptLines(const ReceiptOptions& options, const PosSession& session, const BillBuffer& header,
                             const BillBuffer& lines);

// Prints the plain-text receipt to HardWareSet.PrintPort with the options of
// the settings file. An empty port gives the hint "You have not set up the
// printer Port! " and prints nothing. A "USB|<printer>" port sends the
// encoded text to that print-system printer as one raw job (given up after
// the port time-out); a port name (see PortPath) is a device file. A name
// that is no port is told once per start (PortRefusal) and nothing is
// written. Throws PortError when the port or the printer fails.
void PrintTextReceipt(const PosSession& session, Prompter& prompter, const BillBuffer& header,
                      const BillBuffer& lines);

} // namespace zarel
