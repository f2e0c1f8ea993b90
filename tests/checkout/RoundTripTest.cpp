// What the cashier's path costs on the shop's link: the head office reached
// through the link proxy, which counts the round trips (every time the till
// sends after the head office last answered) while the till scans goods and
// takes the payment through its own core objects. A scan must cost one round
// trip, the payment's OK at most two (cash, saving card, voucher), starting
// the next bill none; and what those round trips carry must still happen on
// the head office (promotion counters, balances, vouchers, the bill once).
#include "app/Clock.h"
#include "app/PosSession.h"
#include "cards/Cards.h"
#include "checkout/PaymentSession.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/PgRowStream.h"
#include "data/TDMFM.h"
#include "sales/BillRules.h"
#include "sales/GoodsChooser.h"
#include "sales/GoodsLookup.h"
#include "sales/SaleEntry.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"
#include "support/LinkProxy.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"
#include "sync/TillBills.h"

#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

namespace zarel::test {
namespace {

// Takes the first goods, and the last colour and size of their groups, as
// the choice windows list them.
class LastChoice : public GoodsChooser {
public:
    explicit LastChoice(TDMFM& dm) : dm_(dm) {}
    int chooseGoods(const FoundGoods&) override { return 0; }
    ColorSizeChoice chooseColorSize(int intType, const QString& groupNo, const QString&) override
    {
        const QList<ColorSizeChoice> choices = QueryColorSizeChoices(dm_, intType, groupNo);
        asked << choices;
        return choices.isEmpty() ? ColorSizeChoice{} : choices.last();
    }
    QList<QList<ColorSizeChoice>> asked;

private:
    TDMFM& dm_;
};

class RoundTripTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(pg);
        WriteSetting(dir.settingsPath(), QStringLiteral("ConnectSet"), QStringLiteral("ServerName"),
                     QString::fromStdString(proxy.serverName()));
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(QString::fromStdString(proxy.serverName()), ho.admin, ho.password))
            << s(dm.lastError());
        UseDemoShopOffline(dir.session);
        dir.session.IsOnline = true;
        ASSERT_TRUE(OpenShift(dm, 0, clock));
        ASSERT_TRUE(entry.open());
        dir.prompter.clear();
    }

    // A value of the head office's account book, read past the proxy.
    QVariant book(const QString& sql) { return AdminValue(pg.server(), pg.name(), sql); }

    // Rows of the account book's `table` that belong to bill `orderNo`.
    int billRows(const char* table, const QString& orderNo)
    {
        return book(QStringLiteral("select count(*) from \"DemoZarel\".%1 where OrderNo='%2'")
                        .arg(QLatin1String(table), orderNo))
            .toInt();
    }

    // Round trips that `step` costs.
    template <class Step>
    int roundTrips(Step step)
    {
        proxy.resetRoundTrips();
        step();
        return proxy.roundTrips();
    }

    // The colours (or sizes) of a group as the head office holds them.
    QList<ColorSizeChoice> headOfficeChoices(int intType, const QString& group)
    {
        const bool colour = intType == 1;
        const QString sql = colour ? QStringLiteral("select a.ColorNo, b.ColorName from \"DemoZarel\".JBCGroupDetail a "
                                                    "left join \"DemoZarel\".JBColor b on a.ColorNo=b.ColorNo where "
                                                    "a.CGroupNo=:G order by a.ColorNo")
                                   : QStringLiteral("select a.SizeNo, b.SizeName from \"DemoZarel\".JBSGroupDetail a "
                                                    "left join \"DemoZarel\".JBSize b on a.SizeNo=b.SizeNo where "
                                                    "a.SGroupNo=:G order by a.SizeNo");
        auto q = pg.book().query(sql, {{QStringLiteral("G"), group}});
        QList<ColorSizeChoice> out;
        while (q->next()) out.append({q->value(0).toString(), q->value(1).toString()});
        return out;
    }

    PgTestDb pg{QStringLiteral("trips")};
    LinkProxy proxy{HeadOffice::get().host.toStdString(), HeadOffice::get().port};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock{QDateTime::currentDateTime()};
    SaleEntry entry{dm, clock};
};

TEST_F(RoundTripTest, AScanCostsOneRoundTripColourAndSizeChoicesIncluded)
{
    // A quantity promotion whose counter the scan raises, and one that has
    // ended, which the scan closes: both written to the head office.
    pg.exec(QStringLiteral("update \"DemoZarel\".JBGoods set SalesType=2, SalesQty=10, FinishSaleQty=1, "
                           "SalesPrice=SRefPrice/2 where GoodsCode='ZR000004'; "
                           "update \"DemoZarel\".JBGoods set SalesType=1, SBeginDate='2020-01-01', "
                           "SEndDate='2020-02-01' where GoodsCode='ZR000005'"));
    const QString clothBarCode =
        book(QStringLiteral("select min(BarCode) from \"DemoZarel\".JBClothBarCode")).toString();
    // The first statement of its kind on a connection is prepared in a round
    // trip of its own, once for the connection's life.
    {
        LastChoice warmUp(dm);
        ASSERT_TRUE(entry.addGoods(QStringLiteral("ZR000012"), 1, 0, 100, warmUp));
    }
    static const struct {
        const char* what;
        QString text;
        int choicesAsked; // colour and size windows
        bool writesBack;  // a promotion counter written back
    } cases[] = {
        {"goods with colour and size", QStringLiteral("ZR000001"), 2, false},
        {"goods with a size only", QStringLiteral("ZR000002"), 1, false},
        {"goods with a colour only", QStringLiteral("ZR000003"), 1, false},
        {"a colour/size bar code", clothBarCode, 0, false},
        {"a quantity promotion", QStringLiteral("ZR000004"), 0, true},
        {"a promotion that has ended", QStringLiteral("ZR000005"), 0, true},
        // The first goods found, ZR000010, has sizes only.
        {"part of a name, several goods", QStringLiteral("ZR00001"), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LastChoice chooser(dm);
        // Another session holds the goods row: a write the scan waited for
        // would keep it waiting until the lock is let go.
        Connection& other = pg.book();
        if (c.writesBack) {
            other.begin();
            other.query(QStringLiteral("select GoodsNo from JBGoods where GoodsCode=:C for update"),
                        {{QStringLiteral("C"), c.text}});
        }
        bool added = false;
        proxy.resetRoundTrips();
        added = entry.addGoods(c.text, 1, 0, 100, chooser);
        // The write left without the scan waiting: the proxy sees it arrive
        // (on its own thread) and it stays unanswered while the row is held.
        if (c.writesBack) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return proxy.unansweredFlights() == 1; }, 10000));
        }
        const int flights = proxy.roundTrips();
        const int unanswered = proxy.unansweredFlights();
        if (c.writesBack) {
            other.rollback();
            // Its answer is read as it arrives while the event loop turns: the
            // connection is idle again before the next statement.
            EXPECT_TRUE(QTest::qWaitFor([&] { return PgRowStream::idleHandle(dm.conServer()) != nullptr; }, 10000));
        }
        EXPECT_TRUE(added) << s(dir.prompter.texts().join('|'));
        EXPECT_EQ(flights - unanswered, 1) << flights << " sent, " << unanswered << " not waited for";
        // The counter's write went out with the scan, and the scan did not
        // wait for its answer.
        EXPECT_EQ(unanswered, c.writesBack ? 1 : 0);
        EXPECT_EQ(chooser.asked.size(), c.choicesAsked);
        // The choices the windows listed are the head office's, in order.
        const QSqlRecord line = entry.bill.dtsDetail.record(entry.bill.dtsDetail.size() - 1);
        const QString goodsNo = line.value(QStringLiteral("GoodsNo")).toString();
        for (int i = 0; i < chooser.asked.size(); ++i) {
            const int type = chooser.asked.size() == 2 ? i + 1 : c.text == QStringLiteral("ZR000003") ? 1 : 2;
            const QString group =
                book(QStringLiteral("select %1 from \"DemoZarel\".JBGoods where GoodsNo='%2'")
                         .arg(type == 1 ? QStringLiteral("CGroupNo") : QStringLiteral("SGroupNo"), goodsNo))
                    .toString();
            const QList<ColorSizeChoice> expected = headOfficeChoices(type, group);
            ASSERT_EQ(chooser.asked.at(i).size(), expected.size()) << "type " << type;
            for (int k = 0; k < expected.size(); ++k) {
                EXPECT_EQ(s(chooser.asked.at(i).at(k).strCSNo), s(expected.at(k).strCSNo));
                EXPECT_EQ(s(chooser.asked.at(i).at(k).strColorSizeName), s(expected.at(k).strColorSizeName));
            }
            EXPECT_EQ(s(line.value(type == 1 ? QStringLiteral("ColorNo") : QStringLiteral("SizeNo")).toString()),
                      s(expected.last().strCSNo));
        }
    }
    // What the scans wrote back reached the head office, each once; its
    // answer is read before the till's next statement there.
    EXPECT_NO_THROW(dm.conServer().settleSent());
    EXPECT_EQ(book(QStringLiteral("select FinishSaleQty from \"DemoZarel\".JBGoods where GoodsCode='ZR000004'")).toDouble(),
              2.0);
    EXPECT_EQ(book(QStringLiteral("select SalesType from \"DemoZarel\".JBGoods where GoodsCode='ZR000005'")).toInt(), 0);
    EXPECT_TRUE(book(QStringLiteral("select SEndDate from \"DemoZarel\".JBGoods where GoodsCode='ZR000005'")).isNull());
}

// A counter's write the scan did not wait for is refused by the head office:
// its error is not lost but comes with the connection's next statement,
// whether the answer was read as it arrived (an event loop turned) or only
// then.
TEST_F(RoundTripTest, AWriteTheScanDidNotWaitForReportsItsErrorAtTheNextStatement)
{
    pg.exec(QStringLiteral("update \"DemoZarel\".JBGoods set SalesType=2, SalesQty=100, FinishSaleQty=0, "
                           "SalesPrice=SRefPrice/2 where GoodsCode='ZR000004';"
                           "create function public.refuse_counter() returns trigger language plpgsql as "
                           "$$begin raise exception 'counter refused'; end$$;"
                           "create trigger refuse_counter before update on \"DemoZarel\".jbgoods "
                           "for each row execute function public.refuse_counter()"));
    for (const bool eventLoop : {false, true}) {
        SCOPED_TRACE(eventLoop ? "answer read as it arrived" : "answer read at the next statement");
        LastChoice chooser(dm);
        ASSERT_TRUE(entry.addGoods(QStringLiteral("ZR000004"), 1, 0, 100, chooser));
        if (eventLoop) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return PgRowStream::idleHandle(dm.conServer()) != nullptr; }, 10000));
        }
        try {
            dm.conServer().exec(QStringLiteral("select 1"));
            ADD_FAILURE() << "the refused write went unreported";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().contains(QLatin1String("counter refused"))) << s(e.text());
        }
        // Reported once: the connection goes on.
        EXPECT_NO_THROW(dm.conServer().exec(QStringLiteral("select 1")));
    }
    EXPECT_EQ(book(QStringLiteral("select FinishSaleQty from \"DemoZarel\".JBGoods where GoodsCode='ZR000004'")).toDouble(),
              0.0);
}

// Pays the bill rung up in cash; true when stored.
bool payCash(TDMFM& dm, const Clock& clock, SaleEntry& entry)
{
    PaymentSession payment(dm, clock, entry.bill.dtsMain, entry.bill.dtsDetail);
    payment.open();
    payment.setPayment(payment.amountDue());
    return payment.ok() == PaymentSession::OkResult::Committed;
}

// The payment's OK on the bill rung up: one goods line, then the tender;
// two bills of each kind.
TEST_F(RoundTripTest, TheOkCostsAtMostTwoRoundTripsAndTheNextBillNone)
{
    pg.exec(QStringLiteral("insert into \"DemoZarel\".QTVoucher (VoucherNo, VoucherCode, Amount, IsBack, BeginDate, "
                           "EndDate) select 'RTV' || i, 'RTV' || i, 20, 0, now() - interval '1 day', "
                           "now() + interval '1 day' from generate_series(1, 4) i"));
    // The first bill on a connection reads the bill tables' columns once and
    // prepares its statement: once for the connection's life.
    {
        LastChoice warmUp(dm);
        ASSERT_TRUE(entry.addGoods(QStringLiteral("ZR000012"), 3, 0, 100, warmUp));
        entry.totals();
        ASSERT_TRUE(payCash(dm, clock, entry));
        ASSERT_TRUE(entry.newBill());
    }
    static const struct {
        const char* what;
        const char* card;    // a saving card paying its balance's part, or none
        const char* voucher; // a voucher tendered, or none
    } cases[] = {
        {"cash", nullptr, nullptr},
        {"saving card", "8800000004", nullptr},
        {"voucher", nullptr, "RTV1"},
        {"discount card and voucher", "8800000001", "RTV3"},
    };
    for (int bill = 0; bill < 2 * int(std::size(cases)); ++bill) {
        const auto& c = cases[bill / 2];
        const int round = bill % 2;
        SCOPED_TRACE(::testing::Message() << c.what << ", bill " << round + 1);
        // Each bill its own voucher: RTV1 and RTV2, RTV3 and RTV4.
        const QString voucher =
            c.voucher ? QStringLiteral("RTV%1").arg(QString::fromLatin1(c.voucher).mid(3).toInt() + round) : QString();
        if (c.card) {
            ASSERT_TRUE(TakeMemberCard(dm, clock, QLatin1String(c.card), [](const QString&) { return true; }))
                << s(dir.prompter.texts().join('|'));
            entry.putCardOnBill();
        }
        LastChoice chooser(dm);
        ASSERT_TRUE(entry.addGoods(QStringLiteral("ZR000012"), 3, 0, 100, chooser));
        entry.totals();
        const QString orderNo = entry.bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        const auto cardValue = [&](const char* column) {
            return book(QStringLiteral("select %1 from \"DemoZarel\".QTCards where CardsCode='%2'")
                            .arg(QLatin1String(column), QLatin1String(c.card)));
        };
        const double balanceBefore = c.card ? cardValue("Amount").toDouble() : 0;
        const int salesBefore = c.card ? cardValue("coalesce(TotalSaleCount,0)").toInt() : 0;

        PaymentSession payment(dm, clock, entry.bill.dtsMain, entry.bill.dtsDetail);
        const bool saving = c.card && PaidFromSavingCard(dir.session);
        double cardPart = 0;
        if (saving) {
            cardPart = std::min(10.0, payment.billAmount());
            payment.open(cardPart, payment.billAmount() - cardPart);
        } else {
            payment.open();
        }
        double voucherAmount = 0;
        if (c.voucher) {
            voucherAmount = std::min(20.0, payment.amountDue());
            payment.setBankCardAndVoucher(QString(), 0, voucher, voucherAmount, payment.amountDue() - voucherAmount);
        } else if (!saving) {
            payment.setPayment(payment.amountDue());
        }
        PaymentSession::OkResult result{};
        // The first bill of its kind on a connection has its statement
        // prepared: two round trips; the next ones one.
        const int trips = roundTrips([&] { result = payment.ok(); });
        EXPECT_LE(trips, 2);
        if (round > 0) {
            EXPECT_EQ(trips, 1);
        }
        ASSERT_EQ(result, PaymentSession::OkResult::Committed) << s(dir.prompter.texts().join('|'));

        EXPECT_EQ(billRows("QTSaleOrder", orderNo), 1);
        EXPECT_EQ(billRows("QTSaleOrderDetail", orderNo), 1);
        if (saving) {
            EXPECT_NEAR(cardValue("Amount").toDouble(), balanceBefore - cardPart, 0.005);
        }
        if (c.card) {
            EXPECT_EQ(cardValue("TotalSaleCount").toInt(), salesBefore + 1);
        }
        if (c.voucher) {
            EXPECT_EQ(book(QStringLiteral("select IsBack from \"DemoZarel\".QTVoucher where VoucherCode='%1'").arg(voucher))
                          .toInt(),
                      1);
        }

        // The next bill's number was drawn in the commit's own local
        // transaction; starting the bill asks the head office nothing.
        bool started = false;
        EXPECT_EQ(roundTrips([&] { started = entry.newBill(); }), 0);
        ASSERT_TRUE(started);
        EXPECT_NE(entry.bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString(), orderNo);
    }
}

// The number of the bill rung up is already on the head office (another
// bill took it there): the commit's insert meets the key, nothing is stored
// under it, and the bill is stored once under a new number, with the hint.
TEST_F(RoundTripTest, ANumberTheHeadOfficeHoldsIsRefusedByTheCommitAndTheBillTakesANewOne)
{
    LastChoice chooser(dm);
    ASSERT_TRUE(entry.addGoods(QStringLiteral("ZR000012"), 1, 0, 100, chooser));
    entry.totals();
    ASSERT_TRUE(payCash(dm, clock, entry));
    ASSERT_TRUE(entry.newBill());
    const QString taken = entry.bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    pg.exec(QStringLiteral("insert into \"DemoZarel\".QTSaleOrder (OrderNo, OrderDate, ShopNo, RealAmount) "
                           "values ('%1', now(), '99', 1)")
                .arg(taken));
    ASSERT_TRUE(entry.addGoods(QStringLiteral("ZR000012"), 2, 0, 100, chooser));
    entry.totals();
    dir.prompter.clear();
    ASSERT_TRUE(payCash(dm, clock, entry)) << s(dir.prompter.texts().join('|'));
    const QString stored = entry.bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    EXPECT_NE(stored, taken);
    EXPECT_EQ(s(entry.bill.dtsDetail.value(0, QStringLiteral("OrderNo")).toString()), s(stored));
    EXPECT_EQ(dir.prompter.texts(),
              QStringList{QStringLiteral("The bill No. [%1] is already on the server; this bill has been stored as No. [%2].")
                              .arg(taken, stored)});
    // The other bill is left as it was; this one is stored once, lines and all.
    EXPECT_EQ(book(QStringLiteral("select ShopNo from \"DemoZarel\".QTSaleOrder where OrderNo='%1'").arg(taken)).toString(),
              QStringLiteral("99"));
    EXPECT_EQ(billRows("QTSaleOrderDetail", taken), 0);
    EXPECT_EQ(billRows("QTSaleOrder", stored), 1);
    EXPECT_EQ(billRows("QTSaleOrderDetail", stored), 1);
    // The shift counts the bill once.
    const double shiftSales = scalar(dm.conClient(), QStringLiteral("select SaleAmount from QTOnOverOrder where OrderNo=:No"),
                                     {{QStringLiteral("No"), dir.session.OnOverOrderNo}})
                                  .toDouble();
    const double billed = book(QStringLiteral("select sum(RealAmount) from \"DemoZarel\".QTSaleOrder where OnOverOrderNo='%1'")
                                   .arg(dir.session.OnOverOrderNo))
                              .toDouble();
    EXPECT_NEAR(shiftSales, billed, 0.005);
}

// A bill's one statement commits on its own after its result went out: a
// head office that refuses the commit itself (a deferred check) has stored
// nothing, and the till must not take the result for the stored bill.
TEST_F(RoundTripTest, ABillTheHeadOfficeRefusesAtItsCommitIsNotTakenForStored)
{
    pg.exec(QStringLiteral("create function public.refuse_bill() returns trigger language plpgsql as "
                           "$$begin raise exception 'bill refused at commit'; end$$;"
                           "create constraint trigger refuse_bill after insert on \"DemoZarel\".qtsaleorder "
                           "deferrable initially deferred for each row execute function public.refuse_bill()"));
    static const struct {
        const char* what;
        const char* voucher; // none: the bill is its rows alone
    } cases[] = {{"cash", nullptr}, {"voucher", "VC000001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LastChoice chooser(dm);
        ASSERT_TRUE(entry.addGoods(QStringLiteral("ZR000012"), 1, 0, 100, chooser));
        entry.totals();
        const QString orderNo = entry.bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
        const double shiftBefore =
            scalar(dm.conClient(), QStringLiteral("select coalesce(SaleAmount,0) from QTOnOverOrder where OrderNo=:No"),
                   {{QStringLiteral("No"), dir.session.OnOverOrderNo}})
                .toDouble();
        dir.prompter.clear();
        PaymentSession payment(dm, clock, entry.bill.dtsMain, entry.bill.dtsDetail);
        payment.open();
        if (c.voucher) {
            payment.setBankCardAndVoucher(QString(), 0, QLatin1String(c.voucher), 10, payment.amountDue() - 10);
        } else {
            payment.setPayment(payment.amountDue());
        }
        EXPECT_EQ(payment.ok(), PaymentSession::OkResult::Failed);
        EXPECT_FALSE(payment.failedOnLink());
        EXPECT_TRUE(dir.prompter.texts().join('|').contains(QLatin1String("bill refused at commit")))
            << s(dir.prompter.texts().join('|'));
        EXPECT_EQ(billRows("QTSaleOrder", orderNo), 0);
        EXPECT_EQ(billRows("QTSaleOrderDetail", orderNo), 0);
        EXPECT_EQ(scalar(dm.conClient(), QStringLiteral("select coalesce(SaleAmount,0) from QTOnOverOrder where OrderNo=:No"),
                         {{QStringLiteral("No"), dir.session.OnOverOrderNo}})
                      .toDouble(),
                  shiftBefore);
        if (c.voucher) {
            EXPECT_NE(book(QStringLiteral("select IsBack from \"DemoZarel\".QTVoucher where VoucherCode='%1'")
                               .arg(QLatin1String(c.voucher)))
                          .toInt(),
                      1);
        }
        entry.bill.dtsDetail.clear();
    }
}

} // namespace
} // namespace zarel::test
