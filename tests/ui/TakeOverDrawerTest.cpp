// The take-over opens the cash drawer through the printer port as the
// opening cash dialog appears, and reports a port fault without keeping the
// dialog shut.
#include "app/Clock.h"
#include "app/PosApplication.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "devices/DrawerPortFixture.h"
#include "shifts/ShiftCommands.h"
#include "shifts/TfrmGetBoxMoney.h"
#include "support/TestHelpers.h"
#include "ui/ModalDriver.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

std::string Hex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper().toStdString(); }

class TakeOverDrawerTest : public zarel::test::DrawerPortFixture {
protected:
    void SetUp() override
    {
        DrawerPortFixture::SetUp();
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        // A cashier with the take-over right, no shift on duty.
        dm.conClient().exec(QStringLiteral("Insert Into QTCashierRight (CashierNo,RightID) Values ('1111000001',1)"));
        dir.session.CashierNo = QStringLiteral("1111000001");
        dir.session.OverFlag = 1;
    }

    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime(QDate(2024, 5, 6), QTime(9, 0))};
};

TEST_F(TakeOverDrawerTest, TheTakeOverDialogOpensTheDrawerWhenShownAndReportsAPortFault)
{
    set("CashBoxCommand", "27+112+0+50+250");
    zarel::test::Modals modals;
    modals.on<TfrmGetBoxMoney>([&](TfrmGetBoxMoney& w) {
        EXPECT_EQ(Hex(written()), "1B 70 00 32 FA 0D 0A") << "while the dialog is shown";
        w.suiBtCancel->click();
    });
    EXPECT_FALSE(TakeOverShift(dm, clock, nullptr));
    EXPECT_EQ(modals.driven, 1);
    EXPECT_EQ(modals.failSafes, 0);

    // A port that cannot be opened: the error is reported, the dialog still opens.
    WriteSetting(dir.settingsPath(), "PortMap", "LPT1", dir.path() + "/no-such-dir/lp");
    QStringList reported;
    const PosApplication::ErrorHook old = PosApplication::setErrorHook([&](const QString& text) { reported << text; });
    modals.on<TfrmGetBoxMoney>([&](TfrmGetBoxMoney& w) { w.suiBtCancel->click(); });
    EXPECT_FALSE(TakeOverShift(dm, clock, nullptr));
    PosApplication::setErrorHook(old);
    EXPECT_EQ(modals.driven, 2);
    EXPECT_EQ(modals.failSafes, 0);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported.front().startsWith("Cannot open the printer port LPT1 (")) << reported.front().toStdString();
    EXPECT_EQ(dir.session.OverFlag, 1) << "cancelled: no shift";
}

} // namespace
