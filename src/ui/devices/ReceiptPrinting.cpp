/*
 * Picks the way a receipt is printed from two settings and passes the bill on. Printing by
 * template and designing the template share ReceiptData(), so the designer works with the same
 * rows and variables as the print.
 */
#include "devices/ReceiptPrinting.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/TDMFM.h"
#include "devices/ReportData.h"
#include "devices/TemplatePrinting.h"
#include "devices/TextReceipt.h"
#include "sales/BillBuffer.h"
#include "settings/Settings.h"

namespace zarel {

namespace {

const QString kReceiptTemplate = QStringLiteral("QTPrint.frf");

// The bill lines and the report variables: all a receipt template sees.
ReportData ReceiptData(const PosSession& session, const BillBuffer& lines)
{
    ReportData data;
    data.rows = lines.records();
    SetReportVariables(session, data);
    return data;
}

} // namespace

void PrintReceipt(TDMFM& dm, const BillBuffer& header, const BillBuffer& lines)
{
    const QString& path = dm.session.SettingsPath;
    const QString hardware = QStringLiteral("HardWareSet");
    // The comparison is exact: a lower-case y also ends here, without a hint.
    if (ReadSetting(path, hardware, QStringLiteral("HavePrinter")) != QLatin1String("Y")) return;
    const QString model = ReadSetting(path, hardware, QStringLiteral("PrintModel"));
    // The model is compared as text, not as a number, so 01 gets the hint too.
    if (model == QLatin1String("0"))
        PrintTextReceipt(dm.session, dm.prompter, header, lines);
    else if (model == QLatin1String("1"))
        PrintTemplate(dm.session, TemplatePath(dm.session, kReceiptTemplate), ReceiptData(dm.session, lines));
    else
        dm.prompter.hint(QStringLiteral("Unkonw print type,unable to print!"));
}

void DesignReceiptTemplate(TDMFM& dm, const BillBuffer& lines, QWidget* parent)
{
    DesignTemplate(dm.prompter, TemplatePath(dm.session, kReceiptTemplate), ReceiptData(dm.session, lines), parent);
}

} // namespace zarel
