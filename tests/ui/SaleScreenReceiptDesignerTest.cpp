// Ctrl+Alt+Y on the sale screen: the receipt template in the report
// designer, its preview filled with the bill being rung up.
#include "devices/TfrmReportDesigner.h"
#include "ui/SaleScreenFixture.h"

#include <QPushButton>
#include <QTextBrowser>

using namespace zarel;
using namespace zarel::test;

namespace {

TEST_F(SaleScreenTest, CtrlAltYOpensTheReceiptTemplateOnTheBillBeingRungUp)
{
    open();
    scan(kTeeBlackM);
    scan(kTote);
    scan(kTote);
    ASSERT_EQ(lineCount(), 2);
    dir.prompter.clear();

    Modals modals;
    QString title, preview;
    // The handler is set before the key press because the designer has to be driven and closed
    // while that press is still being handled.
    modals.on<TfrmReportDesigner>([&](TfrmReportDesigner& w) {
        title = w.windowTitle();
        // simplified() turns runs of spaces and line breaks into one space, so the expected
        // strings do not depend on the column spacing of the template.
        preview = w.txtPreview->toPlainText().simplified();
        w.btClose->click();
    });
    press(Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_EQ(s(title), "Report designer - QTPrint.frf");
    // Rows read quantity, price, discount, amount. The repeated tote gives 2 x 45.00 = 90.00, and
    // the total is 1 + 2 = 3 pieces for 59 + 90 = 149.00.
    for (const QString& want : {QStringLiteral("Bill No.: ") + header("OrderNo"), QStringLiteral("Zarel Downtown"),
                                QStringLiteral("Classic Crew T-Shirt"), QStringLiteral("1 59.00 100 59.00"),
                                QStringLiteral("Canvas Tote Bag"), QStringLiteral("2 45.00 100 90.00"),
                                QStringLiteral("Total 3 149.00")})
        EXPECT_TRUE(preview.contains(want)) << s(want) << "\n" << s(preview);
    expectBoxes(dir.prompter, {}, "designer");
    EXPECT_EQ(lineCount(), 2) << "the bill is left as it was";
}

} // namespace
