// The take-over dialog opens the cash drawer through the printer port as soon
// as it is shown, and reports a port fault without keeping the dialog shut.
#include "app/PosApplication.h"
#include "data/TDMFM.h"
#include "devices/DrawerPortFixture.h"
#include "shifts/TfrmGetBoxMoney.h"
#include "ui/ModalDriver.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper().toStdString(); }

using TakeOverDrawerTest = zarel::test::DrawerPortFixture;

TEST_F(TakeOverDrawerTest, TheTakeOverDialogOpensTheDrawerWhenShownAndReportsAPortFault)
{
    set("CashBoxCommand", "27+112+0+50+250");
    TDMFM dm(dir.session, dir.prompter);
    zarel::test::Modals modals;
    modals.on<TfrmGetBoxMoney>([&](TfrmGetBoxMoney& w) {
        EXPECT_EQ(Hex(written()), "1B 70 00 32 FA 0D 0A") << "while the dialog is shown";
        w.suiBtCancel->click();
    });
    TfrmGetBoxMoney(dm).exec();
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);

    // A port that cannot be opened: the error is reported, the dialog still opens.
    WriteSetting(dir.settingsPath(), "PortMap", "LPT1", dir.path() + "/no-such-dir/lp");
    QStringList reported;
    const PosApplication::ErrorHook old = PosApplication::setErrorHook([&](const QString& text) { reported << text; });
    modals.on<TfrmGetBoxMoney>([&](TfrmGetBoxMoney& w) { w.suiBtCancel->click(); });
    TfrmGetBoxMoney(dm).exec();
    PosApplication::setErrorHook(old);
    EXPECT_EQ(modals.driven, 2);
    EXPECT_EQ(modals.failSafes, 0);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.front().startsWith("Cannot open the printer port LPT1 (")) << reported.front().toStdString();
}

} // namespace
