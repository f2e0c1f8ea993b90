/*
 * Builds a till receipt as fixed-width text lines and sends it to the printer named in the
 * settings. PrintTextReceipt checks the port, reads the options, lets TextReceiptLines lay out the
 * text, and then takes one of two routes: a port is written through TextPortPrinter, and a spooler
 * printer gets the same bytes as a raw job. A missing or refused port is told through the prompter
 * and nothing is printed, while a failed print throws. The layout works from its arguments alone,
 * so it needs neither a printer nor the settings file.
 */
#include "devices/TextReceipt.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/DbValue.h"
#include "devices/DevicePort.h"
#include "devices/GeneralNumber.h"
#include "devices/PortError.h"
#include "devices/PortPath.h"
#include "devices/RawPrinter.h"
#include "devices/TextPortPrinter.h"
#include "sales/BillBuffer.h"
#include "settings/Settings.h"

#include <QDateTime>

namespace zarel {

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kHardWareSet = QStringLiteral("HardWareSet");

// Column widths of the lines table; the first column takes what is left.
constexpr int kQtyWidth = 4, kPriceWidth = 6, kDiscWidth = 4, kAmountWidth = 7;

// Characters, not UTF-16 units: a character outside the basic plane is one.
int CharCount(const QString& s) { return int(s.toUcs4().size()); }

// Cuts by whole characters, so a surrogate pair is never split in two.
QString LeftChars(const QString& s, int n)
{
    const QList<uint> ucs = s.toUcs4();
    if (ucs.size() <= n) return s;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs.constData()), n);
}

// Pads but never cuts: the text 12345 in a width of 4 comes back whole and moves the rest of its
// line right by one.
QString PadRight(const QString& s, int width) { return s + QString(qMax(0, width - CharCount(s)), QLatin1Char(' ')); }
QString PadLeft(const QString& s, int width) { return QString(qMax(0, width - CharCount(s)), QLatin1Char(' ')) + s; }

// Adds leading spaces only: 11 characters in a width of 30 get (30 - 11) / 2 = 9. A text wider
// than the paper gives a negative lead, which counts as 0.
QString Centred(const QString& text, int width)
{
    const int lead = (width - CharCount(text)) / 2;
    return QString(qMax(0, lead), QLatin1Char(' ')) + text;
}

// Only the exact text 1 switches an option on; a missing key or any other text leaves it off.
bool On(const QString& path, const char* key)
{
    return ReadSetting(path, kOptions, QString::fromLatin1(key)) == QLatin1String("1");
}

} // namespace

ReceiptOptions ReceiptOptions::fromSettings(const QString& path)
{
    ReceiptOptions o;
    o.header = ReadSetting(path, kOptions, QStringLiteral("Header"));
    o.headerExplain = ReadSetting(path, kOptions, QStringLiteral("HeaderExplain"));
    o.footer = ReadSetting(path, kOptions, QStringLiteral("Footer"));
    o.footerExplain = ReadSetting(path, kOptions, QStringLiteral("FooterExplain"));
    o.printContent = ReadSetting(path, kOptions, QStringLiteral("PrintContent"));
    o.printDiscount = On(path, "PrintDiscount");
    o.printCardNo = On(path, "PrintCardNo");
    o.printOrderNo = On(path, "PrintOrderNo");
    o.printDisAmount = On(path, "PrintDisAmount");
    o.printPOSEmployee = On(path, "PrintPOSEmployee");
    // Only the value 0 selects 40 characters a line; an unset or different value gives 30.
    o.width = ReadSetting(path, kHardWareSet, QStringLiteral("PaperType")) == QLatin1String("0") ? 40 : 30;
    return o;
}

QStringList TextReceiptLines(const ReceiptOptions& o, const PosSession& session, const BillBuffer& header,
                             const BillBuffer& lines)
{
    const int w = o.width;
    const int discWidth = o.printDiscount ? kDiscWidth : 0;
    // Width of the first column. At 40 characters it is 40 - 4 - 6 - 7 = 23, or 19 with the
    // discount column; at 30 it is 13 or 9.
    const int n = w - kQtyWidth - kPriceWidth - discWidth - kAmountWidth;

    // Goods names are the fallback for an empty or unknown PrintContent. Each heading is eight
    // characters long, which the table head below counts on, so a new one must be too.
    QString column = QStringLiteral("GoodsNAme");
    QString heading = QStringLiteral("  Name  ");
    if (o.printContent == QLatin1String("Code+Qty+Price+Amount")) {
        column = QStringLiteral("GoodsCode");
        heading = QStringLiteral("  Code  ");
    } else if (o.printContent == QLatin1String("Bar Code+Qty+Price+Amount")) {
        column = QStringLiteral("BarCode");
        heading = QStringLiteral("Bar Code");
    }

    // Without a current row the first one is used.
    const int h = header.current() >= 0 ? header.current() : 0;
    // With an empty header each field reads as an invalid QVariant, so row 0 is never asked for
    // when it does not exist.
    auto head = [&](const char* field) { return header.isEmpty() ? QVariant() : header.value(h, QString::fromLatin1(field)); };
    const QString cardCode = head("CardCode").toString().trimmed();
    const QDateTime orderDate = DbDateTime(head("OrderDate"));
    const QString dashes(w, QLatin1Char('-'));

    QStringList out;
    out << Centred(o.header, w);
    if (!o.headerExplain.trimmed().isEmpty()) out << Centred(o.headerExplain, w);
    QString cashier = QStringLiteral("Cashier:") + session.CashierName;
    if (o.printOrderNo) cashier += QStringLiteral("Bill No.:") + head("OrderNo").toString();
    out << cashier;
    out << QStringLiteral("Date:") + orderDate.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" Time:")
               + orderDate.toString(QStringLiteral("HH:mm:ss"));
    if (o.printPOSEmployee) out << QStringLiteral("Guide:") + session.EmployeeName;
    // Needs both the option and a card code, whereas the cash and card split near the end depends
    // on the code alone.
    if (o.printCardNo && !cardCode.isEmpty())
        out << QStringLiteral("Cardholder:") + session.CardHolderName + QStringLiteral(" Card Id:") + cardCode;
    out << dashes;

    // The eight-character heading is filled up to the first column's width, for example with 15
    // spaces when n is 23.
    out << heading + QString(qMax(0, n - 8), QLatin1Char(' ')) + QStringLiteral(" Qty") + QStringLiteral("  ")
               + QStringLiteral("Price") + (o.printDiscount ? QStringLiteral("Disc  ") : QString())
               + QStringLiteral(" Amount");

    double discountAmount = 0;
    for (int i = 0; i < lines.size(); ++i) {
        const double price = NumberOf(lines.value(i, QStringLiteral("Price")));
        const double quantity = NumberOf(lines.value(i, QStringLiteral("Quantity")));
        const double amount = NumberOf(lines.value(i, QStringLiteral("Amount")));
        // The discount is what the amount falls short of price times quantity: price 10, quantity
        // 2 and amount 18 add 2. It is summed for every line, though printed only when
        // printDisAmount is on.
        discountAmount += price * quantity - amount;

        // Cut and padded to exactly n characters, so a long name cannot push the number columns
        // out of place.
        QString line = PadRight(LeftChars(lines.value(i, column).toString().trimmed(), n), n);
        line += PadRight(GeneralNumber(quantity), kQtyWidth);
        line += PadLeft(GeneralNumber(price), kPriceWidth);
        if (o.printDiscount) {
            const QVariant discount = lines.value(i, QStringLiteral("Discount"));
            // A discount of exactly 100 prints as blanks of the same width, which keeps the amount
            // column in line.
            line += NumberOf(discount) == 100 ? QString(kDiscWidth, QLatin1Char(' '))
                                              : PadLeft(AmountText(discount), kDiscWidth);
        }
        line += PadLeft(GeneralNumber(amount), kAmountWidth);
        out << line;
    }
    out << dashes;

    const QString backAmount = AmountText(head("BackAmount"));
    QString receivable = QStringLiteral("Account Receivable: ") + AmountText(head("RealAmount"));
    if (o.printDisAmount) receivable += QStringLiteral("Discount amount: ") + GeneralNumber(discountAmount);
    out << receivable;
    // The payment is worked out, not read: 87.5 due plus 12.5 change gives 100.
    out << QStringLiteral("Client Payment: ") + GeneralNumber(NumberOf(head("RealAmount")) + NumberOf(head("BackAmount")))
               + QStringLiteral("  Change: ") + backAmount;
    if (!cardCode.isEmpty())
        out << QStringLiteral("Cash Pay: ") + AmountText(head("CashAmount")) + QStringLiteral("Card Pay: ")
                   + AmountText(head("CardAmount"));
    // Both footer lines are added even when blank, unlike the header explanation, which is then
    // left out.
    out << o.footer << o.footerExplain;
    // The empty lines move the paper on past the footer.
    for (int i = 0; i < 7; ++i) out << QString();
    return out;
}

void PrintTextReceipt(const PosSession& session, Prompter& prompter, const BillBuffer& header,
                      const BillBuffer& lines)
{
    const QString& path = session.SettingsPath;
    const QString port = ReadSetting(path, kHardWareSet, QStringLiteral("PrintPort"));
    if (port.isEmpty()) {
        // Told at every call, unlike a refusal, which is shown once per process.
        prompter.hint(QStringLiteral("You have not set up the printer Port! "));
        return;
    }
    // Past this check the name is either a port or a spooler printer, and the two routes below
    // rely on that.
    if (const QString refusal = PortRefusal(path, QStringLiteral("PrintPort"), port); !refusal.isEmpty()) {
        ReportPortRefusalOnce(prompter, refusal);
        return;
    }
    const QStringList text = TextReceiptLines(ReceiptOptions::fromSettings(path), session, header, lines);
    const TextPortPrinter printer(path);
    if (!IsSpoolerPort(port)) {
        printer.print(port, text);
        return;
    }
    // Drops the four characters of the USB| prefix, so USB|Front gives Front.
    const QString printerName = port.mid(4);
    // The result holds a value only on failure, so the branch is the error path.
    if (const auto failure =
            PrintRawJob(printerName, QStringLiteral("Receipt"), printer.encode(text), PortTimeoutMs(path)))
        throw PortError(QStringLiteral("Cannot print the receipt on the printer %1: %2 %3")
                            .arg(printerName)
                            .arg(failure->status)
                            .arg(failure->reason));
}

} // namespace zarel
