// The guards that decide whether a command of a window may start, where the
// windows and the simulator meet them: the commands that work only in
// linked-net sale, the sale grid's Price and Disc. columns by the cashier's
// rights, and the right a list window checks as it opens.
#include "app/Clock.h"
#include "app/PosSession.h"
#include "cards/CardMaintenance.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "queries/Lookups.h"
#include "sales/SaleEntry.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zarel;

namespace {

// Runs the guards against a local database and checks two things for each call: the answer, and
// the exact hint shown to the cashier, or that none was. The guards take their state from the
// session, so the tests switch IsOnline or CashierNo between calls, while rights come from rows
// that SetUp() puts into QTCashierRight. Hints collect in the recording prompter until said()
// fetches them.
const char* const kTakeAffect = "This function will take affect only under the [linked-net sale] mode!";
// Issuing cards has two wordings: the card list's command uses the one above, the issuing window
// itself this one.
const char* const kShouldBeUsed = "This function should be used under the [linked-net sale] mode!";

class CommandGuardsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The rights below go into this database, so it has to be open first; a failure here ends
        // the test before its body runs.
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        // Tovali holds rights 4, 7, 8 and 9; Oren none.
        for (int right : {4, 7, 8, 9})
            dm.conClient().exec(QStringLiteral("Insert Into QTCashierRight (CashierNo,RightID) Values (:No,:Right)"),
                                {{"No", QStringLiteral("1111000001")}, {"Right", right}});
    }
    // Returns the hints shown since the last call and forgets them, so call it after each guard or
    // its hint is charged to the next one. Two hints would come back joined by '|' and match no
    // single expected text; an empty result means silence.
    std::string said()
    {
        const std::string text = s(dir.prompter.texts().join('|'));
        for (const RecordingPrompter::Entry& e : dir.prompter.entries) {
            EXPECT_EQ(s(e.caption), "Hint!") << s(e.text);
            EXPECT_EQ(e.icon, PromptIcon::Information) << s(e.text);
        }
        dir.prompter.clear();
        return text;
    }

    // The order of these members matters: dm takes the session and prompter of dir, and entry
    // takes dm and clock, so each must be built before its user.
    test::ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime(QDate(2024, 5, 6), QTime(9, 0))};
    SaleEntry entry{dm, clock};
};

TEST_F(CommandGuardsTest, LinkedNetCommandsRefuseOfflineWithTheirHints)
{
    // Not static, unlike the table in the next test: the lambdas capture this fixture, and a
    // static table would keep pointing at the first one if the test were repeated.
    const struct {
        const char* command;
        std::function<bool()> guard;
        const char* refusal;
    } cases[] = {
        {"sale screen Ctrl+S", [&] { return entry.mayUpload(); },
         "You should up-sent the data under the [linked-net sale] mode! Switch to the [linked-net sale] mode."},
        {"sale screen Ctrl+X", [&] { return entry.mayDownload(); },
         "You should download the basic data under the [linked-net sale] mode."},
        {"main menu F4", [&] { return MayChangeCashierPassword(dm); }, kTakeAffect},
        {"main menu Ctrl+K", [&] { return MayOpenStockList(dm); }, kTakeAffect},
        {"card list Add member cards", [&] { return MayIssueCardsFromList(dm); }, kTakeAffect},
        {"card issuing window", [&] { return MayIssueCards(dm); }, kShouldBeUsed},
    };
    for (const auto& c : cases) {
        // Both modes run for each command, so a guard that refused or agreed regardless of the
        // mode would fail one half.
        dir.session.IsOnline = true;
        EXPECT_TRUE(c.guard()) << c.command;
        EXPECT_EQ(said(), "") << c.command;
        dir.session.IsOnline = false;
        EXPECT_FALSE(c.guard()) << c.command;
        EXPECT_EQ(said(), c.refusal) << c.command;
    }
}

TEST_F(CommandGuardsTest, TheGridsPriceAndDiscountColumnsNeedTheirRightsSilently)
{
    static const struct {
        const char* cashier;
        const char* field;
        bool editable;
    } cases[] = {
        {"1111000001", "Price", true},     {"1111000001", "Discount", true},
        {"1111000003", "Price", false},    {"1111000003", "Discount", false},
        {"1111000003", "Quantity", true},  {"1111000003", "Memo", true},
    };
    // Cashier 1111000003 has no right on file, yet may edit Quantity and Memo: those columns ask
    // for none.
    for (const auto& c : cases) {
        dir.session.CashierNo = QString::fromLatin1(c.cashier);
        EXPECT_EQ(entry.mayEditInGrid(QString::fromLatin1(c.field)), c.editable) << c.cashier << " " << c.field;
        EXPECT_EQ(said(), "") << c.cashier << " " << c.field << ": a refused column stays read-only";
    }
}

TEST_F(CommandGuardsTest, AListWindowOpensOnlyWithItsRight)
{
    for (const Right right : {Right::SalesList, Right::GoodsList, Right::CardList}) {
        // CardList is the one right of the three that cashier 1111000001 lacks, so the loop sees
        // this cashier both admitted and refused.
        const bool held = right != Right::CardList;
        dir.session.CashierNo = QStringLiteral("1111000001");
        EXPECT_EQ(MayUseOperation(dm, right), held) << static_cast<int>(right);
        EXPECT_EQ(said(), held ? "" : "You are not authorized to use this operation!") << static_cast<int>(right);
        dir.session.CashierNo = QStringLiteral("1111000003");
        EXPECT_FALSE(MayUseOperation(dm, right)) << static_cast<int>(right);
        EXPECT_EQ(said(), "You are not authorized to use this operation!") << static_cast<int>(right);
    }
}

} // namespace
