// Member card maintenance on the real head office: the member card window's
// points offsetting, top-up and password change, and the issuing window, each
// with its refusals; offline every one is refused before anything is asked.
#include "cards/CardMaintenance.h"
#include "cards/Cards.h"
#include "cards/TfrmCardPSWInput.h"
#include "cards/TfrmChangeCardPSW.h"
#include "cards/TfrmQTAddCards.h"
#include "cards/TfrmSelectCards.h"
#include "queries/Lookups.h"
#include "sales/TfrmRootInput.h"
#include "ui/PaymentFixture.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>

#include <map>

using namespace zarel;
using namespace zarel::test;

namespace {

// Opens the card windows on the server and local databases, works them with key presses and
// clicks, then compares the message boxes, the widgets and the QTCards rows in both places.
// inCardWindow looks a card up and hands the open window to a test's lambda; answer prepares the
// reply to the number entry that a command is about to open; column and setColumn read and seed
// the table past the windows. Handlers have to be registered on Modals before the exec or click
// that opens their window, because that call returns after the window has closed. Tests therefore
// copy what they want to check into locals while the window is still open.
const char* const kSaving = "8800000005";   // saving card, no password
const char* const kIntegral = "8800000002"; // "Total consumption discount"
const char* const kPassword = "8800000009"; // password 1234

class CardMaintenanceTest : public PaymentFixture {
protected:
    // The member card window with `code` looked up (its password given when
    // asked), then `drive` on it.
    void inCardWindow(const char* code, const std::function<void(TfrmSelectCards&)>& drive,
                      const char* password = nullptr)
    {
        // The window runs inside exec() further down, so the lambda can capture these locals by
        // reference: exec returns before they go out of scope.
        TfrmSelectCards window(dm, clock);
        Modals modals;
        modals.on<TfrmSelectCards>([&](TfrmSelectCards& w) {
            // The password reply is registered before the card code is typed, since Return in the
            // code field is what brings up the password window. Without a password nothing is
            // registered for it.
            if (password)
                modals.on<TfrmCardPSWInput>([password](TfrmCardPSWInput& p) {
                    p.suiEdtInput->setText(QString::fromLatin1(password));
                    p.suiBtOk->click();
                });
            QTest::keyClicks(w.suiEdtCardCode, QString::fromLatin1(code));
            QTest::keyClick(w.suiEdtCardCode, Qt::Key_Return);
            // The lookup is finished once blnSave turns true, so events are processed until then,
            // for 20 seconds at most. A timeout is an EXPECT, not an ASSERT: drive still runs, and
            // its own checks may then fail as a consequence.
            EXPECT_TRUE(QTest::qWaitFor([&w] { return w.blnSave; }, 20000)) << code;
            drive(w);
            // Closes the window without taking the card, which lets exec() return. Anything drive
            // wants from the widgets has to be read before this.
            w.reject();
        });
        window.exec();
        EXPECT_EQ(modals.failSafes, 0);
    }
    // Answers the number entry the next command opens with `typed`.
    static void answer(Modals& modals, const char* typed, QString* title = nullptr)
    {
        // Both pointers are captured by value, so the text and the title string they point to must
        // live until the number entry has been handled. The callers pass literals, locals or a map
        // key that outlive the click.
        modals.on<TfrmRootInput>([typed, title](TfrmRootInput& w) {
            // Title and prompt are joined into one string before anything is typed, so a single
            // comparison covers both, as in "Add money to saving card|Amount".
            if (title) *title = w.windowTitle() + "|" + w.lblMsg->text();
            w.suiEdtInput->setText(QString::fromLatin1(typed));
            w.suiBtOk->click();
        });
    }

    // Tops card `code` up by `typed` in the member card window; gives the
    // balance the window shows afterwards.
    QString topUp(const char* code, const char* typed)
    {
        QString shown;
        inCardWindow(code, [&](TfrmSelectCards& w) {
            Modals inner;
            answer(inner, typed);
            // click() comes back after the number entry has closed and the command has run, so the
            // label read next holds the outcome.
            w.suiBtAddMoney->click();
            shown = w.lblAmount->text();
        });
        return shown;
    }

    // The column name is spliced in because SQL cannot bind an identifier, while the card code is
    // bound. A NULL value reads as 0, so an expected 0 does not tell the two apart.
    double column(Connection& c, const char* code, const char* name)
    {
        return scalar(c, QStringLiteral("select %1 from QTCards where CardsCode=:Code").arg(QLatin1String(name)),
                      {{"Code", QString::fromLatin1(code)}})
            .toDouble();
    }
    // Writes the same value to the server and the local database, so a test starts from equal
    // copies and a later difference comes from the command under test. It is an ordinary UPDATE: a
    // trigger that refuses updates of QTCards has to be created after this call.
    void setColumn(const char* code, const char* name, double value)
    {
        for (Connection* c : {&dm.conServer(), &dm.conClient()})
            c->exec(QStringLiteral("update QTCards set %1=:Value where CardsCode=:Code").arg(QLatin1String(name)),
                    {{"Value", value}, {"Code", QString::fromLatin1(code)}});
    }
};

// A separate suite name lets these tests be instantiated with the value true alone, while tests on
// the base class run with both values.
class CardMaintenanceOnline : public CardMaintenanceTest {};

TEST_P(CardMaintenanceOnline, TopUpRecordsTheBalanceBeforeAndRaisesBothCopies)
{
    setColumn(kSaving, "Amount", 50);
    QString asked, shown;
    inCardWindow(kSaving, [&](TfrmSelectCards& w) {
        Modals inner;
        answer(inner, "200", &asked);
        w.suiBtAddMoney->click();
        shown = w.lblAmount->text();
    });
    expectBoxes(dir.prompter, {}, "top-up");
    EXPECT_EQ(s(asked), "Add money to saving card|Amount");
    EXPECT_EQ(s(shown), "250");
    EXPECT_EQ(column(dm.conServer(), kSaving, "Amount"), 250);
    EXPECT_EQ(column(dm.conClient(), kSaving, "Amount"), 250);
    // Highest AddCardNo first, so the row read below is the top-up just made and not one of the
    // earlier ones.
    QSqlQuery q = db.book().exec(QStringLiteral("select EndAmount,Amount,Operator,AddDate,AddCardNo from "
                                                     "QTAddCardAmount where CardsCode=:Code order by AddCardNo desc"),
                                      {{"Code", QString::fromLatin1(kSaving)}});
    ASSERT_TRUE(q.next());
    // EndAmount keeps the balance from before the top-up: 50 here, with Amount 200, while the card
    // itself then holds 250.
    EXPECT_EQ(q.value(0).toDouble(), 50);
    EXPECT_EQ(q.value(1).toDouble(), 200);
    EXPECT_EQ(s(q.value(2).toString()), "Tovali");
    // The stored date has its time set to midnight, so the clock's date is compared with 00:00 and
    // not with the moment of the click.
    EXPECT_EQ(q.value(3).toDateTime(), QDateTime(clock.now().date(), QTime(0, 0)));
    EXPECT_EQ(s(q.value(4).toString()), "4") << "the next number after the demo's three top-ups";
}

TEST_P(CardMaintenanceOnline, TopUpTheHeadOfficeRollsBackLeavesTheLocalBalance)
{
    setColumn(kSaving, "Amount", 50);
    // The trigger raises an exception on insert of the top-up record, which aborts the PostgreSQL
    // transaction, so a balance update made in that same transaction is undone too. The schema
    // name is quoted to keep its capitals; the unquoted table name is folded to lower case.
    db.exec(QStringLiteral("create function public.refuse_topup() returns trigger language plpgsql as "
                           "$$begin raise exception 'top-up refused by the head office'; end$$;"
                           "create trigger refuse_topup before insert on \"DemoZarel\".qtaddcardamount "
                           "for each row execute function public.refuse_topup()"));
    const QString shown = topUp(kSaving, "200");
    // ASSERT is needed because the lines below index entry 0, which an empty list does not have.
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_TRUE(dir.prompter.entries.at(0).text.startsWith(
        QStringLiteral("Adding money to saving card has failed! Reason: ")))
        << s(dir.prompter.entries.at(0).text);
    EXPECT_TRUE(dir.prompter.entries.at(0).text.contains(QStringLiteral("top-up refused by the head office")));
    EXPECT_EQ(s(shown), "50") << "the balance shown stays";
    EXPECT_EQ(column(dm.conServer(), kSaving, "Amount"), 50);
    EXPECT_EQ(column(dm.conClient(), kSaving, "Amount"), 50) << "the local copy is not raised";
}

// The head office stores the top-up but the till's copy of the card cannot
// be raised: the cashier reads that the money is on the card and that the
// till's copy follows with the next download, not that the top-up failed.
TEST_P(CardMaintenanceOnline, TopUpStoredWhoseLocalCopyFailsIsToldAsStored)
{
    setColumn(kSaving, "Amount", 50);
    // raise(abort) makes an update of QTCards in the local SQLite file fail while the server stays
    // writable. It comes after setColumn, whose own local update would otherwise be refused.
    dm.conClient().execDirect("create trigger refuse_card before update on QTCards "
                              "begin select raise(abort,'local copy refused'); end");
    const QString shown = topUp(kSaving, "200");
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    const auto& box = dir.prompter.entries.at(0);
    EXPECT_EQ(box.icon, PromptIcon::Error);
    EXPECT_TRUE(box.text.startsWith(
        QStringLiteral("The money has been added to the saving card on the server; the card's copy in this till "
                       "could not be changed and follows with the next download of member cards. Reason: ")))
        << s(box.text);
    EXPECT_TRUE(box.text.contains(QStringLiteral("local copy refused")));
    EXPECT_EQ(s(shown), "250") << "the balance the head office holds now";
    EXPECT_EQ(column(dm.conServer(), kSaving, "Amount"), 250);
    // The two copies differ at this point: 250 on the server, still 50 locally.
    EXPECT_EQ(column(dm.conClient(), kSaving, "Amount"), 50);
    // The record must exist exactly once: 0 would mean the server's part was undone along with the
    // local failure, 2 that it was tried again.
    EXPECT_EQ(scalar(db.book(), QStringLiteral("select count(*) from QTAddCardAmount where CardsCode=:Code"
                                                    " and Amount=200"),
                     {{"Code", QString::fromLatin1(kSaving)}})
                  .toInt(),
              1);
}

// A top-up only for a saving card, an offset only for a "Total consumption
// discount" card, refused before any input; a top-up or an offset that would
// take the card below 0, and a top-up beyond the tender limit, are refused
// with the card unchanged.
TEST_P(CardMaintenanceOnline, CardKindAndBalanceBoundTopUpsAndOffsets)
{
    {
        Modals inner;
        int asked = 0;
        // Counts number entries instead of answering them, so asked staying 0 shows that the wrong
        // card kind is refused before the entry opens. Rejecting keeps the test from hanging
        // should one appear.
        inner.on<TfrmRootInput>([&](TfrmRootInput& w) { ++asked; w.reject(); });
        inCardWindow(kIntegral, [&](TfrmSelectCards& w) { w.suiBtAddMoney->click(); });
        inCardWindow(kSaving, [&](TfrmSelectCards& w) { w.suiBtPoint->click(); });
        EXPECT_EQ(asked, 0);
    }
    expectBoxes(dir.prompter,
                {hintOf("Only a saving card can take money!"),
                 hintOf("Only the points of a \"Total consumption discount\" card can be offset!")},
                "card kinds");

    setColumn(kSaving, "Amount", 50);
    setColumn(kIntegral, "PointTotal", 1000);
    // Keyed by the typed text and therefore visited in string order: "-100000", "-5000",
    // "99999999999". The order does not matter, because a refused command leaves its card as it
    // was. The sums behind the refusals are 50 - 5000 = -4950 and 1000 - 100000 = -99000, both
    // below 0, and 99999999999 against a limit of 99999999.99.
    const std::map<std::string, std::pair<const char*, QString>> refusals{
        {"-5000", {kSaving, "The balance in the card is 50.00: a top-up of -5000.00 would leave it below 0, the top-up "
                            "has not been made!"}},
        {"99999999999", {kSaving, "The amount can not be more than 99999999.99!"}},
        {"-100000", {kIntegral, "The card has 1000 points: offsetting -100000 would leave them below 0, the offsetting "
                                "has not been made!"}}};
    for (const auto& [typed, refusal] : refusals) {
        SCOPED_TRACE(typed);
        // Cleared on every turn, so that the single box expected below belongs to this entry.
        dir.prompter.clear();
        // Compares addresses, not characters, which works because the table stores the kSaving
        // pointer itself. The local name hides the fixture's topUp method inside the loop.
        const bool topUp = refusal.first == kSaving;
        QString shown;
        inCardWindow(refusal.first, [&](TfrmSelectCards& w) {
            Modals entry;
            answer(entry, typed.c_str());
            if (topUp) w.suiBtAddMoney->click();
            else w.suiBtPoint->click();
            // Read after the refusal and before the window closes, from the balance label for a
            // saving card and from the points label otherwise.
            shown = (topUp ? w.lblAmount : w.lblPointTotal)->text();
        });
        ASSERT_EQ(dir.prompter.entries.size(), 1) << s(dir.prompter.texts().join('|'));
        EXPECT_EQ(s(dir.prompter.entries.at(0).text), s(refusal.second));
        EXPECT_EQ(s(shown), topUp ? "50" : "1000") << "the figure shown stays";
    }
    EXPECT_EQ(column(dm.conServer(), kSaving, "Amount"), 50);
    EXPECT_EQ(column(dm.conServer(), kIntegral, "PointTotal"), 1000);
    EXPECT_EQ(column(dm.conClient(), kIntegral, "PointTotal"), 1000);
}

TEST_P(CardMaintenanceOnline, PointOffsetChangesBothCopies)
{
    setColumn(kIntegral, "PointTotal", 1000);
    QString asked, shown;
    inCardWindow(kIntegral, [&](TfrmSelectCards& w) {
        Modals inner;
        // The typed figure is added to the points with its sign, so -300 takes 1000 down to 700.
        answer(inner, "-300", &asked);
        // Reaches the command by its F4 key; the second offset below uses the button. The key goes
        // to the focused widget, or to the window itself when nothing has the focus.
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_F4);
        shown = w.lblPointTotal->text();
        // Cancel or 0 changes nothing.
        answer(inner, "0");
        // The label was copied before this second offset, so it is the two column checks at 700
        // and the empty box list that show an entry of 0 changes nothing and says nothing.
        w.suiBtPoint->click();
    });
    expectBoxes(dir.prompter, {}, "offset");
    EXPECT_EQ(s(asked), "Offsetting mark|Deducting Amount");
    EXPECT_EQ(s(shown), "700");
    EXPECT_EQ(column(dm.conServer(), kIntegral, "PointTotal"), 700);
    EXPECT_EQ(column(dm.conClient(), kIntegral, "PointTotal"), 700);
}

TEST_P(CardMaintenanceOnline, PasswordChangeTakesTheNewPasswordOnly)
{
    std::vector<std::string> steps;
    inCardWindow(kPassword, [&](TfrmSelectCards& w) {
        Modals inner;
        // One handler makes three attempts in the same window: a wrong old password, a
        // confirmation that differs, then a valid change. The first two clicks on OK must leave
        // the window open for the next attempt to have fields to fill.
        inner.on<TfrmChangeCardPSW>([&](TfrmChangeCardPSW& p) {
            steps.push_back(s(p.windowTitle() + "|" + p.lblCardCode->text()));
            p.edtOldPSW->setText(QStringLiteral("4321"));
            p.btnOK->click();
            // Records which field got the focus and what is selected in it. The rejected text is
            // expected to be fully selected, so that typing replaces it.
            steps.push_back(s(p.focusWidget()->objectName() + "|" + p.edtOldPSW->selectedText()));
            p.edtOldPSW->setText(QStringLiteral("1234"));
            p.edtNewPSW->setText(QStringLiteral("5678"));
            p.edtConfirmPSW->setText(QStringLiteral("5679"));
            p.btnOK->click();
            // After a mismatch the focus goes to the new password and not to the confirmation, so
            // "5678" is the selected text expected here.
            steps.push_back(s(p.focusWidget()->objectName() + "|" + p.edtNewPSW->selectedText()));
            p.edtConfirmPSW->setText(QStringLiteral("5678"));
            p.btnOK->click();
        });
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_F9);
        // The key press returns after the password window has closed, so this shows that a
        // successful change does not close the card window with it.
        steps.push_back(w.isVisible() ? "card window open" : "card window closed");
    }, "1234");
    // The card window asked for the card's password first.
    EXPECT_EQ(steps, (std::vector<std::string>{"Change member card password|8800000009", "edtOldPSW|4321",
                                               "edtNewPSW|5678", "card window open"}));
    expectBoxes(dir.prompter,
                {hintOf("The old password you input is wrong!"),
                 hintOf("The new password and the confirm password are different!"),
                 hintOf("The member card password has been changed!")},
                "password change");
    // The session flag is set by hand so that the check runs once in each work mode, and in both
    // the old password must fail and the new one pass. The last turn leaves the session offline,
    // so a step added after this loop would have to set the flag again.
    for (const bool onServer : {true, false}) {
        dir.session.IsOnline = onServer;
        EXPECT_FALSE(CheckCardPassword(dm, QString::fromLatin1(kPassword), QStringLiteral("1234"))) << onServer;
        EXPECT_TRUE(CheckCardPassword(dm, QString::fromLatin1(kPassword), QStringLiteral("5678"))) << onServer;
    }
}

// The change is told only when both copies took it: a local copy that
// cannot be written is told as the failure, with no word of success.
TEST_P(CardMaintenanceOnline, PasswordChangeIsToldOnlyWhenBothCopiesTookIt)
{
    const QString code = QString::fromLatin1(kPassword);
    // The new password contains letters and a space, so one that is not purely digits has to work
    // as the old password of the second change below.
    ASSERT_EQ(ChangeCardPassword(dm, code, QStringLiteral("1234"), QStringLiteral("Neu 7"), QStringLiteral("Neu 7")),
              CardPasswordResult::Done);
    expectBoxes(dir.prompter, {hintOf("The member card password has been changed!")}, "both copies");

    dir.prompter.clear();
    // With the table gone, any statement on the local QTCards fails while the server's table is
    // untouched.
    dm.conClient().execDirect(QStringLiteral("drop table QTCards"));
    // Done is returned here just as in the first change, so the result alone does not reveal the
    // local failure; the box does.
    ASSERT_EQ(ChangeCardPassword(dm, code, QStringLiteral("Neu 7"), QStringLiteral("8"), QStringLiteral("8")),
              CardPasswordResult::Done);
    ASSERT_EQ(dir.prompter.entries.size(), 1) << s(dir.prompter.texts().join('|'));
    EXPECT_TRUE(dir.prompter.entries.at(0).text.startsWith(QStringLiteral("Changing password has failed ! Reason: ")))
        << s(dir.prompter.entries.at(0).text);
    // The local table no longer exists, so this match can only come from the server's copy.
    EXPECT_TRUE(CheckCardPassword(dm, code, QStringLiteral("8"))) << "the head office keeps its change";
}

TEST_P(CardMaintenanceOnline, IssuingChecksEachFieldInOrderAndRefusesADuplicateCode)
{
    std::vector<std::string> focus;
    bool discountShown = false;
    const QDate today = clock.now().date();
    // Clicks OK and notes where the window put the focus, or "closed" once it has gone. Visibility
    // is tested first, so the focus widget is not asked of a closed window.
    auto ok = [&focus](TfrmQTAddCards& w) {
        w.suiBtOK->click();
        focus.push_back(!w.isVisible() ? "closed" : s(w.focusWidget()->objectName()));
    };
    // Taken before the window opens, since the new card must get this number plus one. The cast
    // makes max compare numbers; as text, "9" would rank above "10".
    const qint64 lastCardNo = scalar(dm.conServer(), "select max(cast(CardNo as bigint)) from QTCards").toLongLong();
    Modals modals;
    std::string opened;
    // Fills the window one field at a time and presses OK after each step, so each click meets the
    // next unmet check: card ID, card type, concession method, valid date, empty discount,
    // discount 0, and finally success.
    modals.on<TfrmQTAddCards>([&](TfrmQTAddCards& w) {
        opened = s(w.windowTitle() + "|" + w.dtSendDate->date().toString(Qt::ISODate) + "|" +
                   w.suiEdtSendOperator->text() + "|" + (w.suiEdtDiscount->isVisible() ? "discount" : "-"));
        ok(w);
        w.suiEdtCardsCode->setText(QStringLiteral("8899000001"));
        ok(w);
        w.cbxCardType->setCurrentText(QStringLiteral("Saving card"));
        ok(w);
        w.cbxSalesType->setCurrentText(QStringLiteral("User-define discount"));
        // The discount field is hidden when the window opens, recorded as "-" above, and appears
        // once this concession method is chosen.
        discountShown = w.suiEdtDiscount->isVisible();
        // A valid date equal to the delivery date is already refused; the day after is accepted,
        // which moves the next refusal on to the discount.
        w.dtBeginDate->setDate(today);
        ok(w);
        w.dtBeginDate->setDate(today.addDays(1));
        ok(w);
        w.suiEdtDiscount->setText(QStringLiteral("0"));
        ok(w);
        w.suiEdtDiscount->setText(QStringLiteral("85"));
        // The apostrophe would end a string literal if the name were spliced into the SQL; it is
        // compared again in the stored row below.
        w.suiEdtHolderName->setText(QStringLiteral("Vera O'Hara"));
        w.suiEdtPassword->setText(QStringLiteral("2468"));
        ok(w);
    });
    TfrmQTAddCards window(dm, clock);
    window.exec();
    EXPECT_EQ(modals.failSafes, 0);
    EXPECT_TRUE(window.blnSave);
    EXPECT_EQ(opened, "Add member cards|" + s(today.toString(Qt::ISODate)) + "|Tovali|-");
    EXPECT_TRUE(discountShown);
    // Two of the boxes are spelled out with this caption and icon instead of going through hintOf;
    // captioned copies the template and fills in the text.
    const Box hintCaption{QStringLiteral("Hint"), PromptIcon::Information, QString()};
    auto captioned = [&hintCaption](const char* text) {
        Box b = hintCaption;
        b.text = QString::fromLatin1(text);
        return b;
    };
    expectBoxes(dir.prompter,
                {hintOf("The Member card ID can not be empty!"), hintOf("The Card type can not be empty!"),
                 hintOf("The Concession method can not be empty!"),
                 hintOf("The Valid date can not be less than the date of delivering card"),
                 captioned("The Discount(%) can not be empty!"), captioned("The Discount(%) must be grater than 0!"),
                 hintOf("Saving the data has succeeded!")},
                "issuing");
    // One entry for each ok() call, in the same order as the boxes above. A discount of 0 sends
    // the focus to cbxSalesType, whereas an empty discount sends it to the discount field itself.
    EXPECT_EQ(focus, (std::vector<std::string>{"suiEdtCardsCode", "cbxCardType", "cbxSalesType", "dtBeginDate",
                                               "suiEdtDiscount", "cbxSalesType", "closed"}));
    QSqlQuery q = dm.conServer().exec(QStringLiteral("select CardNo,HolderNAme,Discount,Amount,StopFlag,SendOperator,"
                                                     "BeginDate from QTCards where CardsCode='8899000001'"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toLongLong(), lastCardNo + 1);
    EXPECT_EQ(s(q.value(1).toString()), "Vera O'Hara");
    EXPECT_EQ(q.value(2).toDouble(), 85);
    EXPECT_EQ(q.value(3).toDouble(), 0);
    EXPECT_EQ(q.value(4).toInt(), 0);
    EXPECT_EQ(s(q.value(5).toString()), "Tovali");
    EXPECT_EQ(q.value(6).toDate(), today.addDays(1));
    EXPECT_TRUE(CheckCardPassword(dm, QStringLiteral("8899000001"), QStringLiteral("2468")));

    // "Saving card" stores the head office's saving card type: the card list
    // shows the new card under it, beside the demo's, and the card pays from
    // its balance.
    EXPECT_EQ(s(scalar(dm.conServer(), "select CardType from QTCards where CardsCode='8899000001'").toString()),
              "储值卡");
    // Runs the card list's own query on the server and collects the codes, so the new card is
    // checked through the list's type filter and not merely by its stored column.
    const auto listed = [this](CardTypeChoice type, bool exact) {
        const ListQuery q = CardListQuery(dm.conServer().dialect(), QString(), QString(), type, exact);
        QSqlQuery rows = dm.conServer().exec(q.sql, q.params);
        QStringList codes;
        while (rows.next()) codes << rows.value(QStringLiteral("CardsCode")).toString();
        return codes;
    };
    const QStringList saving = listed(CardTypeChoice::Saving, false);
    // Membership is tested, not equality, because the list also holds the demo's other cards.
    EXPECT_TRUE(saving.contains("8899000001") && saving.contains("8800000004") && saving.contains("8800000012"))
        << s(saving.mid(0, 5).join(','));
    EXPECT_FALSE(saving.contains("8800000001"));
    // The common cards must be listed, and the saving cards left out, whichever way the exact flag
    // is set.
    for (const bool exact : {true, false}) {
        const QStringList common = listed(CardTypeChoice::Common, exact);
        EXPECT_TRUE(common.contains("8800000001") && common.contains("8800000003")) << exact;
        EXPECT_FALSE(common.contains("8899000001") || common.contains("8800000004")) << exact;
    }
    const std::optional<QSqlRecord> issued = FindCard(dm, QStringLiteral("8899000001"));
    // An ASSERT, because the optional is dereferenced on the next line.
    ASSERT_TRUE(issued.has_value());
    EXPECT_EQ(CardKindOf(*issued), CardKind::Saving);

    // The same code again: refused, the window stays open on the card ID.
    dir.prompter.clear();
    focus.clear();
    bool stayedOpen = false;
    // Card type and concession method are filled in as well, so that the repeated code is the one
    // thing left to refuse. The valid date is left as the window presents it and draws no refusal.
    modals.on<TfrmQTAddCards>([&](TfrmQTAddCards& w) {
        w.suiEdtCardsCode->setText(QStringLiteral("8899000001"));
        w.cbxCardType->setCurrentText(QStringLiteral("Common card"));
        w.cbxSalesType->setCurrentText(QStringLiteral("Consume at member price"));
        ok(w);
        stayedOpen = w.isVisible();
        // The refused window stays open, so Escape has to close it for again.exec() to return;
        // blnSave stays false.
        QTest::keyClick(w.suiEdtCardsCode, Qt::Key_Escape);
    });
    TfrmQTAddCards again(dm, clock);
    again.exec();
    EXPECT_TRUE(stayedOpen);
    EXPECT_FALSE(again.blnSave);
    EXPECT_EQ(focus, std::vector<std::string>{"suiEdtCardsCode"});
    expectBoxes(dir.prompter,
                {{QStringLiteral("Error!"), PromptIcon::Information,
                  QStringLiteral("saving data has failed. The same code exists!")}},
                "duplicate");
    // Still one row: the second attempt neither added a card nor removed the first.
    EXPECT_EQ(scalar(dm.conServer(), "select count(*) from QTCards where CardsCode='8899000001'").toInt(), 1);
}

TEST_P(CardMaintenanceTest, EveryCommandIsRefusedOfflineOrWithoutItsRightBeforeAnyInput)
{
    const bool offline = !online();
    // Online, the commands are to fail on the user's rights, so a user lacking them logs in;
    // offline, the mode is the reason and the login stays as it is.
    if (!offline) login("004"); // rights 1 to 3 only
    Modals inner; // would drive any entry the commands opened
    int asked = 0;
    inner.on<TfrmRootInput>([&](TfrmRootInput& w) { ++asked; w.reject(); });
    inCardWindow(kSaving, [&](TfrmSelectCards& w) {
        // Drops whatever was noted while the card was looked up, so that the three boxes expected
        // below match the three clicks in order.
        dir.prompter.clear();
        w.suiBtPoint->click();
        w.suiBtAddMoney->click();
        w.suiBtChangePSW->click();
    });
    const char* const offlineText = "This function should be used under the [linked-net sale] mode!";
    if (offline)
        expectBoxes(dir.prompter, {hintOf(offlineText), hintOf(offlineText), hintOf(offlineText)}, "offline");
    else
        expectBoxes(dir.prompter,
                    {hintOf("Soryy,You are not authorized to use this operation!"),
                     hintOf("You are not authorized to use this operation!"),
                     hintOf("You are not authorized to use this operation!")},
                    "no rights");
    EXPECT_EQ(asked, 0);

    // Without a card found the card is asked for, after the right.
    login("001");
    // Forgets the card code held in the session, so that the window opened next starts without
    // one.
    dir.session.CardCode.clear();
    dir.prompter.clear();
    TfrmSelectCards window(dm, clock);
    Modals modals;
    modals.on<TfrmSelectCards>([](TfrmSelectCards& w) {
        w.suiBtAddMoney->click();
        w.reject();
    });
    window.exec();
    // The same single box is expected in both modes: with no card, even offline, the missing card
    // is reported and not the work mode.
    expectBoxes(dir.prompter, {hintOf("Please input the number of the member card!")}, "no card");

    // Issuing offline closes as it opens.
    if (!offline) return;
    dir.prompter.clear();
    TfrmQTAddCards issuing(dm, clock);
    // No handler is registered for this window, so the test relies on its closing by itself for
    // exec() to return.
    issuing.exec();
    EXPECT_FALSE(issuing.blnSave);
    expectBoxes(dir.prompter, {hintOf(offlineText)}, "issuing offline");
}

INSTANTIATE_TEST_SUITE_P(Modes, CardMaintenanceTest, ::testing::Bool(), paymentModeName);
// GoogleTest runs a TEST_P for the suite name it was written under, so the tests of the derived
// class are not run with false.
INSTANTIATE_TEST_SUITE_P(Modes, CardMaintenanceOnline, ::testing::Values(true), paymentModeName);

} // namespace
