// Member card lookup, checks and terms on both work modes: the demo head office
// online, the local file with copies of the demo cards offline.
#include "cards/CardTestRows.h"

#include "app/PosSession.h"
#include "cards/Cards.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "support/TestHelpers.h"

#include <QSqlQuery>

#include <QSqlField>
#include <QSqlRecord>

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::CardTill;

namespace {


using CardsTest = CardTill;

// A code match is preferred, and among cards sharing a telephone the lowest CardNo wins, whatever
// the insertion order. Cards 900003 and 900002 share 13977777777 and are inserted in that order,
// so a lookup that took the first stored row would return 8890000003 instead of the expected
// 8890000002.
TEST_P(CardsTest, FindCardTakesTheCodeFirstThenTheFirstCardOfATelephone)
{
    static const struct {
        const char* typed;
        const char* found; // CardsCode, nullptr: none
        const char* what;
    } cases[] = {
        {"8800000001", "8800000001", "by code"},
        {"13900000001", "8800000001", "by telephone"},
        {"13900000009", "8800000009", "telephone of two cards: the lower CardNo"},
        {"13977777777", "8890000002", "telephone of two cards inserted the other way round"},
        {"13966666666", "13966666666", "a code wins over another card's telephone"},
        {"O'Neil-77", "O'Neil-77", "code with a quote"},
        {"139-QUOTE", "O'Neil-77", "telephone of the card with a quote"},
        {" 8800000001", nullptr, "the text is used as given"},
        {"' or '1'='1", nullptr, "quotes are values, not SQL"},
        {"", nullptr, "empty text"},
        {"9999999999", nullptr, "unknown"},
    };
    for (const auto& c : cases) {
        const std::optional<QSqlRecord> card = FindCard(dm, QString::fromUtf8(c.typed));
        // A null `found` means the lookup must return an empty optional. The loop goes on here
        // because the checks below dereference the card.
        if (!c.found) {
            EXPECT_FALSE(card.has_value()) << c.what << mode();
            continue;
        }
        ASSERT_TRUE(card.has_value()) << c.what << mode();
        EXPECT_EQ(s(card->value("CardsCode").toString()), c.found) << c.what << mode();
        // The expected holder and password come from the constants the fixture inserted, so a
        // lookup that returned the right code with another card's columns would fail here.
        const auto* row = test::findCardRow(QString::fromUtf8(c.found));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(s(card->value("HolderNAme").toString()), row->holder) << c.what << mode() << ": the whole row";
        EXPECT_EQ(s(card->value("Password").toString()), row->password) << c.what << mode();
    }
}

// Offline the 4000-6000 tier is inserted before the others, so taking the first stored match for
// 4500 points would give 92. The expected 95 shows that the tier with the lower DownAmount, 1000,
// is taken. Points outside the tiers, such as 999.5 between 999 and 1000, give 100, which is no
// discount.
TEST_P(CardsTest, DiscountTierHoldsBothBoundsAndTakesTheLowestDownAmount)
{
    // Tiers 0-999 100, 1000-4999 95, 5000-9999 90, 10000-99999999 85, and
    // 4000-6000 92 overlapping two of them.
    static const struct {
        double points;
        double discount;
    } cases[] = {
        {0, 100},     {999, 100},   {999.5, 100} /* between tiers */,
        {1000, 95},   {1500, 95},   {4999, 95},
        {4500, 95} /* 1000-4999 before 4000-6000 */,
        {5500, 92} /* 4000-6000 before 5000-9999 */,
        {6001, 90},   {10000, 85},  {99999999, 85},
        {100000000, 100} /* above every tier */, {-1, 100},
    };
    // The bounds show up at the edges: 1000 gives 95 because DownAmount belongs to its tier, and
    // 99999999 gives 85 because UpAmount does too. If UpAmount were left out, 4999 would fall to
    // the 4000-6000 tier and give 92.
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(CardDiscountTier(dm, c.points), c.discount) << c.points << " points" << mode();
}

// The comparison is exact, so a leading blank already fails. An empty password is right for a card
// that stores an empty one, but an unknown code is refused even with an empty password.
TEST_P(CardsTest, PasswordMustMatchTheCardsOwn)
{
    static const struct {
        const char* code;
        const char* password;
        bool right;
    } cases[] = {
        {"8800000004", "8888", true},
        {"8800000004", "8889", false},
        {"8800000004", "", false},
        {"8800000004", " 8888", false},
        {"8800000004", "' or '1'='1", false},
        {"8800000001", "", true}, // a card whose password is empty
        {"O'Neil-77", "it's", true},
        {"8890000002", "3333", false}, // the other card of the same telephone has it
        {"8890000002", "2222", true},
        {"8890000003", "3333", true},
        {"9999999999", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckCardPassword(dm, c.code, c.password), c.right)
            << c.code << " / \"" << c.password << "\"" << mode();
}

// The valid-until day itself still counts: 0 days ahead is accepted, -1 is expired. Card
// 8890000008 is issued 100 days ahead and valid until 50 days ahead, so it is refused because its
// end lies before its issue, although that end has not come yet.
TEST_P(CardsTest, StoppedAndExpiredCardsAreRefused)
{
    static const struct {
        const char* code;
        CardRefusal refusal;
        const char* what;
    } cases[] = {
        {"8800000001", CardRefusal::None, "valid for three more years"},
        {"8800000006", CardRefusal::Stopped, "StopFlag 1"},
        {"8800000007", CardRefusal::Expired, "valid until a year ago"},
        {"8800000008", CardRefusal::Expired, "valid until before its issue, and past"},
        {"8890000008", CardRefusal::Expired, "valid until before its issue, still ahead"},
        {"8800000012", CardRefusal::None, "StopFlag null and no valid-until date"},
        {"8890000015", CardRefusal::None, "no valid-until date, issued recently"},
        {"8890000006", CardRefusal::None, "valid until today"},
        {"8890000007", CardRefusal::Expired, "valid until yesterday"},
    };
    // Online the clock is far ahead of the server: the server's date counts.
    for (const auto& c : cases) {
        const auto card = FindCard(dm, c.code);
        ASSERT_TRUE(card.has_value()) << c.code;
        // Online the clock stands at 2040-01-01, when the cards with an end date would have run
        // out. The expected None for 8800000001 and 8890000006 therefore fails if the till's clock
        // is used instead of the server's date.
        EXPECT_EQ(CheckCardUsable(dm, *card, clock), c.refusal) << c.what << mode();
    }

    // CardExpired gets the date as an argument, so the edge can be tested on both work modes
    // without moving a clock: valid on the last day and 30 days before it, expired one day after.
    const auto lastDay = FindCard(dm, "8890000006");
    ASSERT_TRUE(lastDay.has_value());
    EXPECT_FALSE(CardExpired(*lastDay, today));
    EXPECT_TRUE(CardExpired(*lastDay, today.addDays(1)));
    EXPECT_FALSE(CardExpired(*lastDay, today.addDays(-30)));
    const auto beforeIssue = FindCard(dm, "8890000008");
    ASSERT_TRUE(beforeIssue.has_value());
    EXPECT_TRUE(CardExpired(*beforeIssue, today.addDays(-300))) << "refused whatever the date";
    if (!online()) {
        // The clock moves from 2024-05-06 to 2024-05-07, one day past this card's end. The step is
        // limited to offline because online the clock does not decide.
        clock.set(clock.now().addDays(1));
        EXPECT_EQ(CheckCardUsable(dm, *lastDay, clock), CardRefusal::Expired) << "offline the till's clock counts";

        // The local file may hold a date as empty text: no valid-until date.
        dm.conClient().exec("insert into QTCards (CardNo,CardsCode,SendDate,BeginDate,StopFlag) "
                          "values ('900013','8890000013','2024-01-02 00:00:00','',0)");
        const auto emptyDate = FindCard(dm, "8890000013");
        ASSERT_TRUE(emptyDate.has_value());
        EXPECT_EQ(CheckCardUsable(dm, *emptyDate, clock), CardRefusal::None);
    }
}

TEST_P(CardsTest, ApplyCardSetsTheTermsByTypeAndConcession)
{
    static const struct {
        const char* code;
        int kind;
        double discount;
        int mode;
    } cases[] = {
        {"8800000001", 1, 90, 1},   // User-define discount 90
        {"8800000002", 1, 95, 1},   // Total consumption, 1500 points
        {"8800000003", 1, 100, 2},  // Consume at member price
        {"8800000004", 2, 100, 1},  // 储值卡, User-define 100
        {"8800000005", 2, 100, 2},  // 储值卡 at member price
        {"8800000011", 1, 100, 1},  // User-define with Discount 0
        {"8800000009", 1, 85, 1},   // User-define 85
        {"8800000012", 2, 85, 1},   // 储值卡, Total consumption, 12000 points
        {"8890000012", 2, 100, 1},  // "Saving card", Total consumption between two tiers
        {"8890000009", 1, 85, 1},   // unknown card type and concession text
        {"8890000010", 1, 100, 1},  // "saving card" is not "Saving card"; Discount null
    };
    PosSession& session = dir.session;
    session.EmployeeNo = "0001";
    session.TotalAmount = 12.5;
    session.NoPointAmount = 3;
    for (const auto& c : cases) {
        const auto card = FindCard(dm, c.code);
        ASSERT_TRUE(card.has_value()) << c.code;
        const auto* row = test::findCardRow(c.code);
        ASSERT_NE(row, nullptr);
        ApplyCardToSession(dm, *card);
        const std::string ctx = std::string(c.code) + mode();
        EXPECT_EQ(s(session.CardCode), c.code) << ctx;
        EXPECT_EQ(s(session.CardHolderName), row->holder) << ctx;
        EXPECT_EQ(int(session.CardKind), c.kind) << ctx;
        EXPECT_EQ(s(session.CardPriceType), row->salesType) << ctx;
        EXPECT_DOUBLE_EQ(session.CardDiscount, c.discount) << ctx;
        EXPECT_EQ(int(session.BillDiscountMode), c.mode) << ctx;
        EXPECT_DOUBLE_EQ(session.CardPointTotal, row->points) << ctx;
        EXPECT_DOUBLE_EQ(session.CardTotalSaleAmount, row->points * 10) << ctx;
    }
    EXPECT_EQ(s(session.EmployeeNo), "0001") << "the rest of the bill is left alone";
    EXPECT_DOUBLE_EQ(session.TotalAmount, 12.5);
    EXPECT_DOUBLE_EQ(session.NoPointAmount, 3);
}

TEST_P(CardsTest, DatabaseErrorsReachTheCaller)
{
    (online() ? db->book() : dm.current()).execDirect(QStringLiteral("drop table QTCardDiscount"));
    // Without the tier table the lookup has to throw. Falling back to 100 would hide the error as
    // "no discount".
    EXPECT_THROW(CardDiscountTier(dm, 1500), DbError);
    // This card has the total-consumption concession, so applying it needs the dropped table. The
    // terms must be worked out before the first session field is written, or "kept" would be lost.
    const auto card = FindCard(dm, "8800000002");
    ASSERT_TRUE(card.has_value());
    dir.session.CardCode = "kept";
    EXPECT_THROW(ApplyCardToSession(dm, *card), DbError);
    EXPECT_EQ(s(dir.session.CardCode), "kept") << "a failed card leaves the session as it was";
}

// One rule for a saving card's type text, for the lookup, the payment and
// the upload alike: the head office's 储值卡 (also within a longer text), or
// "Saving card" exactly as cards were issued before.
TEST(CardTypeTest, ASavingCardIsKnownByItsTypeText)
{
    static const struct {
        const char* type;
        bool saving;
    } cases[] = {
        {"储值卡", true},       {"VIP储值卡", true},    {"Saving card", true},
        {"普通会员卡", false},   {"Common card", false}, {"saving card", false},
        {"Saving card ", false}, {"", false},           {"Discount card", false},
    };
    for (const auto& c : cases) {
        const QString type = QString::fromUtf8(c.type);
        EXPECT_EQ(IsSavingCardType(type), c.saving) << c.type;
        QSqlRecord card;
        card.append(QSqlField(QStringLiteral("CardType"), QMetaType(QMetaType::QString)));
        card.setValue(0, type);
        EXPECT_EQ(CardKindOf(card), c.saving ? CardKind::Saving : CardKind::Common) << c.type;
    }
    EXPECT_EQ(CardTypeText(CardTypeChoice::Common), QString::fromUtf8("普通会员卡"));
    EXPECT_EQ(CardTypeText(CardTypeChoice::Saving), QString::fromUtf8("储值卡"));
}

INSTANTIATE_TEST_SUITE_P(WorkModes, CardsTest, ::testing::Values(false, true), zarel::test::modeName);

} // namespace
