// The shift commands' steps without their windows (ShiftDesk): the drawer
// opened as the take-over asks the opening cash and as the hand-over closes
// the shift, the last hand-over's drawer amount offered as the next opening
// cash, and no upload after an offline hand-over.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "devices/DrawerPortFixture.h"
#include "settings/Settings.h"
#include "shifts/ShiftDesk.h"
#include "support/TestHelpers.h"

#include <QFile>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zarel;

namespace {

// The bytes of the command 27+112+0+50+250 in hexadecimal, followed by a carriage return and a
// line feed. The length is given because the third byte is zero and would otherwise end the text
// after two bytes.
const QByteArray kPulse("\x1B\x70\x00\x32\xFA\r\n", 7);

// Sets up a till that is offline, has one local bill and has no shift on duty, so a take-over is
// possible at once.
class ShiftDeskTest : public zarel::test::DrawerPortFixture {
protected:
    void SetUp() override
    {
        // Must come first: the lines below use the folder and settings that the base fixture
        // provides.
        DrawerPortFixture::SetUp();
        set("CashBoxCommand", "27+112+0+50+250");
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        // The rights go to the same cashier number that the session gets below.
        for (int right : {1, 2})
            dm.conClient().exec(QStringLiteral("Insert Into QTCashierRight (CashierNo,RightID) Values (:No,:Right)"),
                                {{"No", QStringLiteral("1111000001")}, {"Right", right}});
        dm.conClient().exec(QStringLiteral("Insert Into QTSaleOrder (OrderNo,ShopNo,Amount) Values ('X0001','01',45)"));
        dir.session.ShopNo = dir.session.ShopCode = QStringLiteral("01");
        dir.session.CashierNo = QStringLiteral("1111000001");
        dir.session.CashierName = QStringLiteral("Tovali");
        // 1 means that the last shift was handed over; a take-over sets it to 0 and a hand-over
        // back to 1.
        dir.session.OverFlag = 1;
        dir.session.IsOnline = false;
        // Collects the faults, so that the tests can tell them from the prompts the desk shows.
        desk.reportError = [this](const QString& text) { reported << text; };
    }

    QString setting(const char* key) { return ReadSetting(dir.settingsPath(), "SysSet", key); }
    int rows(const char* table)
    {
        // A table name cannot be bound as a value, so it is put into the text. If no row comes
        // back the result is -1, which cannot pass for an empty table.
        QSqlQuery q = dm.conClient().execDirect(QStringLiteral("Select Count(*) From %1").arg(QLatin1String(table)));
        return q.next() ? q.value(0).toInt() : -1;
    }

    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime(QDate(2024, 5, 6), QTime(9, 0))};
    // Built from dm and clock, so it has to be declared after both.
    ShiftDesk desk{dm, clock};
    QStringList reported;
};

TEST_F(ShiftDeskTest, TheDrawerOpensAtTakeOverAndHandOverAndTheHandOverAmountIsOfferedNext)
{
    WriteSetting(dir.settingsPath(), "SysSet", "OnverBoxAmount", "320.5");
    QStringList offers;
    QByteArray atQuestion;
    // Runs in the middle of takeOver, so it records what the port has received at the moment of
    // the question. Returning the offer accepts it as the opening cash.
    const auto acceptOffer = [&](const QString& offer) -> std::optional<double> {
        offers << offer;
        atQuestion = written();
        return offer.toDouble();
    };
    ASSERT_TRUE(desk.takeOver(acceptOffer)) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(atQuestion, kPulse) << "the drawer is open while the opening cash is asked";
    EXPECT_EQ(s(dir.prompter.texts().join('|')), "Taking over the shift has finished,you can begin to sell");

    // Eight hours after the 9:00 take-over, which gives the duration checked below.
    clock.set(QDateTime(QDate(2024, 5, 6), QTime(17, 0)));
    dir.prompter.clear();
    // Takes away the pulse of the take-over, so that what is seen at the report can only come from
    // the hand-over.
    QFile::remove(port);
    QByteArray atReport;
    QStringList figures;
    const ShiftDesk::HandOverResult result = desk.handOverShift([&](const ClosedShift& closed) {
        atReport = written();
        figures = closed.figures;
    });
    EXPECT_TRUE(result.handedOver);
    EXPECT_FALSE(result.uploaded) << "offline: nothing goes up";
    EXPECT_EQ(atReport, kPulse) << "the drawer opened again before the report";
    // Equal to the opening cash: the waiting bill of 45 is not added.
    EXPECT_EQ(s(figures.value(FigOnBoxAmount)), "320.5");
    EXPECT_EQ(s(figures.value(FigDuration)), "8Hour 0Minute");
    EXPECT_EQ(s(dir.prompter.texts().join('|')), " Do you want to hand over the shift?");
    EXPECT_EQ(dir.session.OverFlag, 1);
    EXPECT_EQ(s(setting("OnverBoxAmount")), "320.5");
    EXPECT_EQ(rows("QTSaleOrder"), 1) << "the local bill waits for an online upload";
    EXPECT_EQ(rows("QTOnOverOrder"), 1);

    // The next take-over offers the amount the hand-over left in the drawer.
    WriteSetting(dir.settingsPath(), "SysSet", "OnverBoxAmount", "415");
    ASSERT_TRUE(desk.takeOver(acceptOffer));
    EXPECT_EQ(offers, QStringList({"320.5", "415"}));
    EXPECT_TRUE(reported.isEmpty()) << s(reported.join('|'));
}

TEST_F(ShiftDeskTest, ARefusedTakeOverOrHandOverNeitherOpensTheDrawerNorAsks)
{
    bool asked = false;
    dir.session.OverFlag = 0;
    dir.session.OnOperatorNo = QStringLiteral("1111000001");
    EXPECT_FALSE(desk.takeOver([&](const QString&) -> std::optional<double> {
        asked = true;
        return 0.0;
    })) << "a shift is on duty";
    // Now the opposite state, in which there is nothing to hand over.
    dir.session.OverFlag = 1;
    bool reportShown = false;
    EXPECT_FALSE(desk.handOverShift([&](const ClosedShift&) { reportShown = true; }).handedOver)
        << "no shift on duty";
    EXPECT_FALSE(asked);
    EXPECT_FALSE(reportShown);
    EXPECT_EQ(written(), "<not written>");
}

TEST_F(ShiftDeskTest, ADrawerFaultIsReportedAndTheCommandsGoOn)
{
    // The port leads into a folder that does not exist, so opening it fails for every user.
    WriteSetting(dir.settingsPath(), "PortMap", "LPT1", dir.path() + "/no-such-dir/lp");
    ASSERT_TRUE(desk.takeOver([](const QString&) -> std::optional<double> { return 100.0; }));
    EXPECT_EQ(dir.session.OverFlag, 0);
    // An empty report function is allowed; the shift is closed without one.
    ASSERT_TRUE(desk.handOverShift({}).handedOver);
    EXPECT_EQ(dir.session.OverFlag, 1);
    EXPECT_EQ(s(setting("OnverBoxAmount")), "100");
    ASSERT_EQ(reported.size(), 2) << "once at the take-over, once at the hand-over";
    // Only the start is compared, as the reason in brackets comes from the system.
    for (const QString& r : reported) EXPECT_TRUE(r.startsWith("Cannot open the printer port LPT1 (")) << s(r);

    // Without a reporter of its own the desk tells the fault in an error box.
    ShiftDesk plain(dm, clock);
    dir.prompter.clear();
    ASSERT_TRUE(plain.takeOver([](const QString&) -> std::optional<double> { return 0.0; }));
    // The error must be the first entry, ahead of the message that the take-over has finished.
    ASSERT_FALSE(dir.prompter.entries.isEmpty());
    EXPECT_EQ(s(dir.prompter.entries.front().caption), "Error");
    EXPECT_EQ(dir.prompter.entries.front().icon, PromptIcon::Error);
    EXPECT_TRUE(dir.prompter.entries.front().text.startsWith("Cannot open the printer port LPT1 ("));
}

} // namespace
