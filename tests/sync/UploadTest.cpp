// The upload of offline bills and closed shift records to a copy of the demo
// head office, from a real local file.
#include "app/TillStatus.h"
#include "sync/Upload.h"

#include "sync/OfflineTill.h"
#include "support/PageDamage.h"

#include <QFile>

#include <cmath>

#include <QStringList>


namespace zarel::test {
namespace {

const char* const kCommonCard = "8800000001"; // Discount card
const char* const kMemberPriceCard = "8800000003"; // VIP card, consumes at member price
const char* const kSavingCard = "8800000004"; // Saving card, balance 500

QString progressText(int bills, int shifts)
{
    return QStringLiteral("Up-sending local data to server, Please wait... \r\n Total: (%1)Pos Bill,(%2)Shift msg")
        .arg(bills)
        .arg(shifts);
}

class UploadTest : public ::testing::Test, public OfflineTill {
protected:
    void SetUp() override
    {
        start();
        dm.progress.show = [this](const QString& text) { progress << QStringLiteral("show:") + text; };
        dm.progress.hide = [this] { progress << QStringLiteral("hide"); };
    }

    int localBills() { return scalar(dm.conClient(), "select count(*) from QTSaleOrder").toInt(); }
    int localLines() { return scalar(dm.conClient(), "select count(*) from QTSaleOrderDetail").toInt(); }

    QStringList progress;
};

// Cards and vouchers change on the server by the bill's own terms: the card's
// kind on the server and the point-free part of its lines, whatever card the
// sale screen holds in the session at upload time.
TEST_F(UploadTest, OfflineBillsReachTheServerWithTheirCardAndVoucherEffects)
{
    const CardTotals commonBefore = serverCard(kMemberPriceCard);
    const CardTotals savingBefore = serverCard(kSavingCard);
    ASSERT_EQ(voucherUsed(dm.conServer(), "VC000001"), 0);

    // 118 (price typed) + 99 (promotion) + 40 (member price): 139 earns no points.
    const QString common =
        ringUp({{{"00000001", 59, 2}, {"00000006", 99, 1, 1}, {"00000005", 40, 1, 2}}, kMemberPriceCard});
    // 199 + 99 (promotion), 80 paid from the card.
    const QString saving = ringUp({{{"00000002", 199, 1}, {"00000006", 99, 1, 1}}, kSavingCard, 80});
    // 90: 50 by voucher, 20 by bank card, 20 cash.
    const QString plain = ringUp({{{"00000005", 45, 2}}, "", 0, "VC000001", 50, 20});
    ASSERT_FALSE(common.isEmpty() || saving.isEmpty() || plain.isEmpty()) << s(dir.prompter.texts().join('|'));
    ASSERT_EQ(localBills(), 3);
    EXPECT_EQ(serverCard(kSavingCard).amount, savingBefore.amount) << "offline bills stay off the server";

    goOnline();
    // The sale screen holds another bill now: a common card, no point-free part.
    PosSession& ss = dir.session;
    ss.CardCode = QStringLiteral("8800000002");
    ss.CardKind = CardKind::Common;
    ss.NoPointAmount = 999;
    ss.CardPointTotal = 240;
    dir.prompter.clear();

    const UploadCounts counts = UploadData(dm);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(counts.bills, 3);
    EXPECT_EQ(counts.billsSent, 3);
    EXPECT_EQ(counts.billsFailed, 0);
    EXPECT_EQ(progress, QStringList({QStringLiteral("show:") + progressText(3, 0), QStringLiteral("hide")}));

    static const struct {
        const QString* orderNo;
        int lines;
        double real;
    } bills[] = {{&common, 3, 257}, {&saving, 2, 298}, {&plain, 1, 90}};
    for (const auto& b : bills) {
        SCOPED_TRACE(s(*b.orderNo));
        EXPECT_EQ(rows(dm.conServer(), "QTSaleOrder", *b.orderNo), 1);
        EXPECT_EQ(rows(dm.conServer(), "QTSaleOrderDetail", *b.orderNo), b.lines);
        EXPECT_EQ(scalar(dm.conServer(), "select RealAmount from QTSaleOrder where OrderNo=:No", {{"No", *b.orderNo}})
                      .toDouble(),
                  b.real);
    }
    EXPECT_EQ(localBills(), 0);
    EXPECT_EQ(localLines(), 0);

    const CardTotals commonAfter = serverCard(kMemberPriceCard);
    EXPECT_EQ(commonAfter.totalSaleAmount, commonBefore.totalSaleAmount + 257);
    EXPECT_EQ(commonAfter.totalSaleCount, commonBefore.totalSaleCount + 1);
    EXPECT_DOUBLE_EQ(commonAfter.pointTotal, commonBefore.pointTotal + (257 - 139) / 10.0);
    EXPECT_EQ(commonAfter.amount, commonBefore.amount);
    const CardTotals savingAfter = serverCard(kSavingCard);
    EXPECT_EQ(savingAfter.amount, savingBefore.amount - 80) << "the saving card pays though the session holds a common one";
    EXPECT_EQ(savingAfter.totalSaleAmount, savingBefore.totalSaleAmount + 298);
    EXPECT_EQ(savingAfter.totalSaleCount, savingBefore.totalSaleCount + 1);
    EXPECT_DOUBLE_EQ(savingAfter.pointTotal, savingBefore.pointTotal + (298 - 99) / 10.0);
    EXPECT_EQ(voucherUsed(dm.conServer(), "VC000001"), 1);

    // The session's bill is as the sale screen left it.
    EXPECT_EQ(s(ss.CardCode), "8800000002");
    EXPECT_EQ(ss.CardKind, CardKind::Common);
    EXPECT_EQ(ss.NoPointAmount, 999);
    EXPECT_EQ(ss.CardPointTotal, 240);
}

// Offline bills whose voucher or card the head office can no longer honour:
// each is stored all the same with one conflict row of its kind, the upload
// counts and tells them once, and the next upload has nothing to send or say.
TEST_F(UploadTest, ConflictingOfflineBillsAreStoredAndRecordedOnce)
{
    // One QTSpendConflict row; kind 0 marks no row.
    struct Conflict {
        int kind;
        const char* code;
        double amount;
    };
    // The card's balance is set to 30 on the head office: its bill goes
    // beyond it.
    static const struct {
        const char* name;
        TillBill bill;
        const char* onServer; // what happened on the head office meanwhile
        Conflict conflicts[2]; // by kind
    } cases[] = {
        {"voucher used meanwhile", {{{"00000005", 60, 1}}, "", 0, "VC000001", 50},
         "update \"DemoZarel\".qtvoucher set isback=1 where vouchercode='VC000001'", {{1, "VC000001", 50}, {}}},
        {"voucher unknown", {{{"00000005", 120, 1}}, "", 0, "VC000002", 100},
         "delete from \"DemoZarel\".qtvoucher where vouchercode='VC000002'", {{2, "VC000002", 100}, {}}},
        {"card balance short", {{{"00000005", 90, 1}}, kSavingCard, 80},
         "update \"DemoZarel\".qtcards set amount=30 where cardscode='8800000004'", {{3, kSavingCard, 80}, {}}},
        {"card unknown", {{{"00000005", 70, 1}}, "8800000005", 60},
         "delete from \"DemoZarel\".qtcards where cardscode='8800000005'", {{4, "8800000005", 60}, {}}},
        // A saving card's bill takes no voucher: a common card with one.
        {"voucher used and card unknown", {{{"00000005", 70, 1}}, "8800000002", 0, "VC000006", 20},
         "update \"DemoZarel\".qtvoucher set isback=1 where vouchercode='VC000006';"
         "delete from \"DemoZarel\".qtcards where cardscode='8800000002'",
         {{1, "VC000006", 20}, {4, "8800000002", 0}}},
        {"common card, nothing changed", {{{"00000005", 40, 1}}, kCommonCard}, "", {{}, {}}},
    };
    std::vector<QString> orderNos;
    for (const auto& c : cases) {
        orderNos.push_back(ringUp(c.bill));
        ASSERT_FALSE(orderNos.back().isEmpty()) << c.name << ": " << s(dir.prompter.texts().join('|'));
    }
    goOnline();
    for (const auto& c : cases) {
        if (*c.onServer) pg.exec(QString::fromLatin1(c.onServer));
    }
    dir.prompter.clear();

    UploadCounts counts = UploadData(dm);
    EXPECT_EQ(counts.billsSent, 6);
    EXPECT_EQ(counts.billsFailed, 0);
    EXPECT_EQ(counts.conflicts, 5) << "bills, not conflict rows";
    ASSERT_EQ(dir.prompter.entries.size(), 1) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(s(dir.prompter.entries[0].caption), "Hint!");
    EXPECT_EQ(s(dir.prompter.entries[0].text),
              "(5)Pos Bill carried a voucher, card or return conflict (a voucher already used, a card balance not "
              "enough, a card or voucher unknown on the server, or goods returned more often than their bill sold "
              "them): they are stored, and the head office has a record of each.");
    EXPECT_EQ(progress.value(1), QStringLiteral("hide"));
    EXPECT_EQ(localBills(), 0);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rows(dm.conServer(), "QTSaleOrder", orderNos[i]), 1);
        // The head office reads its conflicts; a till only writes them.
        QSqlQuery q = pg.book().exec("select ConflictKind,TenderCode,Amount,ShopNo,ConflictTime "
                                          "from QTSpendConflict where OrderNo=:No order by ConflictKind",
                                          {{"No", orderNos[i]}});
        for (const Conflict& want : c.conflicts) {
            if (want.kind == 0) break;
            ASSERT_TRUE(q.next()) << "kind " << want.kind;
            EXPECT_EQ(q.value(0).toInt(), want.kind);
            EXPECT_EQ(s(q.value(1).toString()), want.code);
            EXPECT_EQ(std::llround(q.value(2).toDouble() * 100), std::llround(want.amount * 100));
            EXPECT_EQ(s(q.value(3).toString()), "01");
            EXPECT_FALSE(q.value(4).isNull());
        }
        EXPECT_FALSE(q.next()) << "one row per conflict";
    }
    // The card paid all the same: what it could not cover shows as its debt.
    EXPECT_EQ(std::llround(serverCard(kSavingCard).amount * 100), (30 - 80) * 100);
    for (const char* voucher : {"VC000001", "VC000006"}) EXPECT_EQ(voucherUsed(dm.conServer(), voucher), 1) << voucher;

    dir.prompter.clear();
    progress.clear();
    counts = UploadData(dm);
    EXPECT_EQ(counts.bills + counts.billsSent + counts.conflicts, 0);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(progress, QStringList({QStringLiteral("show:") + progressText(0, 0), QStringLiteral("hide")}));
    EXPECT_EQ(scalar(pg.book(), "select count(*) from QTSpendConflict").toInt(), 6);
}

// A bill sold offline reached the head office while its local copy stayed;
// another till took its goods back online, and this till, offline, takes one
// back again from its copy. The upload stores that return (the money went
// out), with one conflict row of its own kind, counted once.
TEST_F(UploadTest, AnOfflineReturnBeyondWhatWasSoldIsStoredAndRecordedOnce)
{
    // The bills carry the till's noon; online the head office's clock judges
    // the return limit, so at any hour of the day the sale must be in reach.
    dir.session.BackDays = 7;
    const QString sold = ringUp({{{"00000005", 45, 2}, {"00000006", 30, 1}}});
    ASSERT_FALSE(sold.isEmpty()) << s(dir.prompter.texts().join('|'));
    goOnline();
    {
        // The sold bill on the head office, its local copy kept.
        const auto local = [this, &sold](const char* table) {
            QSqlQuery q = dm.conClient().exec(QStringLiteral("select * from %1 where OrderNo=:No").arg(table),
                                              {{"No", sold}});
            QList<QSqlRecord> rows;
            while (q.next()) rows << q.record();
            return rows;
        };
        const QList<QSqlRecord> header = local("QTSaleOrder");
        const QList<QSqlRecord> lines = local("QTSaleOrderDetail");
        ASSERT_TRUE(SavePosBill(dm, header, lines, false, BillCardTerms{}));
    }
    const QString memo = QStringLiteral("Return:") + sold;
    const QString online = ringUp({{{"00000005", 45, -2, 0, memo}}});
    ASSERT_FALSE(online.isEmpty()) << "the other till's return: " << s(dir.prompter.texts().join('|'));
    dir.session.IsOnline = false;
    // Offline only the local copy speaks: 2 sold, nothing returned.
    const QString again = ringUp({{{"00000005", 45, -2, 0, memo}, {"00000006", 30, -1, 0, memo}}});
    ASSERT_FALSE(again.isEmpty()) << s(dir.prompter.texts().join('|'));
    ASSERT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));

    goOnline();
    dir.prompter.clear();
    UploadCounts counts = UploadData(dm);
    EXPECT_EQ(counts.bills, 2);
    EXPECT_EQ(counts.billsSent, 1) << "the sold bill was on the server already";
    EXPECT_EQ(counts.billsFailed, 0);
    EXPECT_EQ(counts.conflicts, 1);
    ASSERT_EQ(dir.prompter.entries.size(), 1) << s(dir.prompter.texts().join('|'));
    EXPECT_TRUE(dir.prompter.entries[0].text.startsWith(QLatin1String("(1)Pos Bill carried"))) << s(dir.prompter.entries[0].text);
    EXPECT_EQ(rows(dm.conServer(), "QTSaleOrderDetail", again), 2) << "stored whole";
    QSqlQuery q = pg.book().exec("select ConflictKind,TenderCode,Amount from QTSpendConflict where OrderNo=:No",
                                      {{"No", again}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5);
    EXPECT_EQ(s(q.value(1).toString()), s(sold));
    EXPECT_EQ(std::llround(q.value(2).toDouble() * 100), 9000) << "the two pieces beyond what was sold";
    EXPECT_FALSE(q.next());
    EXPECT_EQ(localBills(), 0);

    dir.prompter.clear();
    counts = UploadData(dm);
    EXPECT_EQ(counts.bills + counts.billsSent + counts.conflicts, 0);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(scalar(pg.book(), "select count(*) from QTSpendConflict").toInt(), 1);
}

// A bill (or shift record) whose earlier upload reached the server but whose
// local copy stayed is only deleted locally: the server keeps one copy and the
// card is raised once.
TEST_F(UploadTest, RowsAlreadyOnTheServerAreOnlyDeletedLocally)
{
    const QString orderNo = ringUp({{{"00000005", 45, 2}}, kSavingCard, 90});
    ASSERT_FALSE(orderNo.isEmpty());
    ASSERT_FALSE(CloseShift(dm, clock).record.isEmpty());
    const QString shiftNo = dir.session.OnOverOrderNo;
    goOnline();
    // The first upload, as if its local deletion had not happened.
    {
        QList<QSqlRecord> header, lines;
        QSqlQuery h = dm.conClient().exec("select * from QTSaleOrder");
        while (h.next()) header << h.record();
        QSqlQuery l = dm.conClient().exec("select * from QTSaleOrderDetail");
        while (l.next()) lines << l.record();
        ASSERT_TRUE(SavePosBill(dm, header, lines, false, OfflineBillCardTerms(dm, header.first(), lines)));
        QSqlQuery shift = dm.conClient().exec("select * from QTOnOverOrder");
        InsertRows(dm, true, BuildCopyInsert(dm, "QTOnOverOrder", shift.record(), true), shift);
    }
    const CardTotals before = serverCard(kSavingCard);

    const UploadCounts counts = UploadData(dm);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(counts.bills, 1);
    EXPECT_EQ(counts.shifts, 1);
    EXPECT_EQ(counts.billsSent + counts.shiftsSent, 0);
    EXPECT_EQ(rows(dm.conServer(), "QTSaleOrder", orderNo), 1);
    EXPECT_EQ(rows(dm.conServer(), "QTSaleOrderDetail", orderNo), 1);
    EXPECT_EQ(rows(dm.conServer(), "QTOnOverOrder", shiftNo), 1);
    const CardTotals after = serverCard(kSavingCard);
    EXPECT_EQ(after.amount, before.amount);
    EXPECT_EQ(after.totalSaleCount, before.totalSaleCount);
    EXPECT_EQ(localBills(), 0);
    EXPECT_EQ(localLines(), 0);
    EXPECT_EQ(rows(dm.conClient(), "QTOnOverOrder", shiftNo), 0);
}

// The server refuses one bill and one shift record: each is reported and stays
// local, the others go on; the next upload sends what was left.
TEST_F(UploadTest, RefusedRowsStayLocalAndTheRestGoOn)
{
    std::vector<QString> bills;
    for (double price : {10.0, 20.0, 30.0}) bills.push_back(ringUp({{{"00000005", price, 1}}, kSavingCard, price}));
    ASSERT_EQ(bills.size(), 3u);
    const QString firstShift = dir.session.OnOverOrderNo;
    CloseShift(dm, clock);
    ASSERT_TRUE(OpenShift(dm, 0, clock));
    const QString secondShift = dir.session.OnOverOrderNo;
    CloseShift(dm, clock);
    ASSERT_TRUE(OpenShift(dm, 0, clock)); // on duty: never uploaded
    const QString onDuty = dir.session.OnOverOrderNo;
    goOnline();
    const CardTotals before = serverCard(kSavingCard);

    pg.exec(QStringLiteral("create function public.refuse_rows() returns trigger language plpgsql as "
                           "$$begin if new.orderno in ('%1','%2') then raise exception 'row refused'; end if; "
                           "return new; end$$;"
                           "create trigger refuse_line before insert on \"DemoZarel\".qtsaleorderdetail "
                           "for each row execute function public.refuse_rows();"
                           "create trigger refuse_shift before insert on \"DemoZarel\".qtonoverorder "
                           "for each row execute function public.refuse_rows()")
                .arg(bills[1], firstShift));

    UploadCounts counts = UploadData(dm);
    EXPECT_EQ(counts.bills, 3);
    EXPECT_EQ(counts.shifts, 2);
    EXPECT_EQ(counts.billsSent, 2);
    EXPECT_EQ(counts.billsFailed, 1);
    EXPECT_EQ(counts.shiftsSent, 1);
    EXPECT_EQ(counts.shiftsFailed, 1);
    ASSERT_EQ(dir.prompter.entries.size(), 3) << s(dir.prompter.texts().join('|'));
    const auto& commit = dir.prompter.entries[0];
    EXPECT_EQ(s(commit.caption), "");
    EXPECT_EQ(commit.icon, PromptIcon::Error);
    EXPECT_TRUE(commit.text.startsWith(QLatin1String(" Saving pos bill has failed! Reason: "))) << s(commit.text);
    EXPECT_TRUE(commit.text.contains(QLatin1String("row refused"))) << s(commit.text);
    const auto& bill = dir.prompter.entries[1];
    EXPECT_EQ(s(bill.caption), "Hint!");
    EXPECT_EQ(s(bill.text), "Uploading pos bill[" + s(bills[1]) + "] has failed!");
    const auto& shift = dir.prompter.entries[2];
    EXPECT_EQ(s(shift.caption), "");
    EXPECT_EQ(shift.icon, PromptIcon::Error);
    EXPECT_TRUE(shift.text.startsWith(QStringLiteral("Uploading shift msg[%1]has failed !Reason: ").arg(firstShift)))
        << s(shift.text);
    EXPECT_TRUE(shift.text.contains(QLatin1String("row refused"))) << s(shift.text);

    EXPECT_EQ(rows(dm.conServer(), "QTSaleOrder", bills[1]), 0);
    EXPECT_EQ(rows(dm.conClient(), "QTSaleOrder", bills[1]), 1);
    EXPECT_EQ(rows(dm.conClient(), "QTSaleOrderDetail", bills[1]), 1);
    for (const QString& other : {bills[0], bills[2]}) {
        EXPECT_EQ(rows(dm.conServer(), "QTSaleOrder", other), 1);
        EXPECT_EQ(rows(dm.conClient(), "QTSaleOrder", other), 0);
    }
    EXPECT_EQ(serverCard(kSavingCard).amount, before.amount - 40) << "the refused bill's card payment is not taken";
    EXPECT_EQ(rows(dm.conServer(), "QTOnOverOrder", firstShift), 0);
    EXPECT_EQ(rows(dm.conClient(), "QTOnOverOrder", firstShift), 1);
    EXPECT_EQ(rows(dm.conServer(), "QTOnOverOrder", secondShift), 1);
    EXPECT_EQ(rows(dm.conClient(), "QTOnOverOrder", secondShift), 0);

    pg.exec("drop trigger refuse_line on \"DemoZarel\".qtsaleorderdetail;"
            "drop trigger refuse_shift on \"DemoZarel\".qtonoverorder");
    dir.prompter.clear();
    progress.clear();
    counts = UploadData(dm);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    EXPECT_EQ(progress.value(0), QStringLiteral("show:") + progressText(1, 1));
    EXPECT_EQ(counts.billsSent, 1);
    EXPECT_EQ(counts.shiftsSent, 1);
    EXPECT_EQ(rows(dm.conServer(), "QTSaleOrder", bills[1]), 1);
    EXPECT_EQ(serverCard(kSavingCard).amount, before.amount - 60);
    EXPECT_EQ(localBills(), 0);
    EXPECT_EQ(rows(dm.conServer(), "QTOnOverOrder", firstShift), 1);
    EXPECT_EQ(rows(dm.conServer(), "QTOnOverOrder", onDuty), 0);
    EXPECT_EQ(rows(dm.conClient(), "QTOnOverOrder", onDuty), 1);
    EXPECT_EQ(scalar(dm.conClient(), "select count(*) from QTOnOverOrder").toInt(), 1);
}

// The closed shift record reaches the server column for column.
TEST_F(UploadTest, ClosedShiftIsCopiedWithItsFigures)
{
    ASSERT_FALSE(ringUp({{{"00000005", 45, 1}}, "", 0, "", 0, 15}).isEmpty());
    const QString shiftNo = dir.session.OnOverOrderNo;
    CloseShift(dm, clock);
    goOnline();
    UploadData(dm);
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << s(dir.prompter.texts().join('|'));
    QSqlQuery q = dm.conServer().exec("select CashierNo,SaleAmount,CashAmount,BankCardAmount,OverFlag,OverTime "
                                    "from QTOnOverOrder where OrderNo=:No",
                                    {{"No", shiftNo}});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(s(q.value(0).toString()), "1111000001");
    EXPECT_EQ(q.value(1).toDouble(), 45);
    EXPECT_EQ(q.value(2).toDouble(), 30);
    EXPECT_EQ(q.value(3).toDouble(), 15);
    EXPECT_EQ(q.value(4).toInt(), 1);
    EXPECT_EQ(q.value(5).toDateTime(), clock.now());
}

// The status line's count of what waits goes from 3 bills and a shift record
// to none across an upload, and names what the upload moved.
TEST_F(UploadTest, TheTillStatusCountsWhatWaitsAndWhatAnUploadMoved)
{
    for (int i = 0; i < 3; ++i) ASSERT_FALSE(ringUp({{{"00000005", 45, 1}}, "", 0, "", 0, 0}).isEmpty());
    CloseShift(dm, clock);
    TillStatus before = ReadTillStatus(dm);
    EXPECT_EQ(before.billsWaiting, 3);
    EXPECT_EQ(before.shiftsWaiting, 1);
    EXPECT_TRUE(TillStatusText(before).endsWith(QStringLiteral("Waiting for upload: 3 bills, 1 shift record")))
        << s(TillStatusText(before));
    EXPECT_TRUE(TillStatusText(before).startsWith(QStringLiteral("Off-net sale  |  "))) << s(TillStatusText(before));

    goOnline();
    const UploadCounts counts = UploadData(dm);
    EXPECT_EQ(UploadResultText(counts), QStringLiteral("Uploaded 3 bills, 1 shift record"));
    const TillStatus after = ReadTillStatus(dm);
    EXPECT_EQ(after.billsWaiting, 0);
    EXPECT_EQ(after.shiftsWaiting, 0);
    EXPECT_TRUE(TillStatusText(after).startsWith(QStringLiteral("Linked-Net Sale  |  "))) << s(TillStatusText(after));
    EXPECT_TRUE(TillStatusText(after).endsWith(QStringLiteral("Waiting for upload: 0 bills, 0 shift records")));
}

// The local file is replaced by the delivered one after an upload and the
// till sells again offline: it draws the numbers the server already holds for
// the earlier bills and shift. Those are other bills, so they stay local with
// their message; none is deleted unsent.
TEST_F(UploadTest, ANumberTheServerHoldsForAnotherBillKeepsTheLocalBill)
{
    const QString first = ringUp({{{"00000005", 45, 1}}});
    const QString second = ringUp({{{"00000005", 45, 2}}});
    const QString shift = dir.session.OnOverOrderNo;
    CloseShift(dm, clock);
    goOnline();
    ASSERT_EQ(UploadData(dm).billsSent, 2);

    dm.conClient().close();
    ASSERT_TRUE(QFile::remove(dir.localDbPath()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAREL_DELIVERED_DB), dir.localDbPath()));
    ASSERT_TRUE(QFile::setPermissions(dir.localDbPath(), QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    CopyMasterDataToLocal(dm);
    dir.session.IsOnline = false;
    ASSERT_TRUE(OpenShift(dm, 0, clock));
    ASSERT_EQ(s(dir.session.OnOverOrderNo), s(shift));
    // The sale screen opened anew on the new file.
    ASSERT_TRUE(entry.open());
    const QString again = ringUp({{{"00000005", 20, 1}}});
    const QString againSecond = ringUp({{{"00000005", 30, 3}}});
    ASSERT_EQ(s(again), s(first));
    ASSERT_EQ(s(againSecond), s(second));
    CloseShift(dm, clock);
    goOnline();
    dir.prompter.clear();

    const UploadCounts counts = UploadData(dm);
    EXPECT_EQ(counts.billsSent, 0);
    EXPECT_EQ(counts.billsFailed, 2);
    EXPECT_EQ(counts.shiftsSent, 0);
    EXPECT_EQ(counts.shiftsFailed, 1);
    EXPECT_EQ(dir.prompter.texts(),
              QStringList({QStringLiteral("Uploading pos bill[%1] has failed! The server holds another bill with the "
                                          "No.[%1]; this bill stays in the local file.")
                               .arg(first),
                           QStringLiteral("Uploading pos bill[%1] has failed! The server holds another bill with the "
                                          "No.[%1]; this bill stays in the local file.")
                               .arg(second),
                           QStringLiteral("Uploading shift msg[%1]has failed ! The server holds another shift msg with "
                                          "this No.; this one stays in the local file.")
                               .arg(shift)}));
    EXPECT_EQ(localBills(), 2);
    EXPECT_EQ(localLines(), 2);
    EXPECT_EQ(rows(dm.conClient(), "QTOnOverOrder", shift), 1);
    static const struct {
        const QString* orderNo;
        double server, local;
    } amounts[] = {{&first, 45, 20}, {&second, 90, 90}};
    for (const auto& a : amounts) {
        SCOPED_TRACE(s(*a.orderNo));
        const QVariantMap no{{"No", *a.orderNo}};
        EXPECT_EQ(scalar(dm.conServer(), "select RealAmount from QTSaleOrder where OrderNo=:No", no).toDouble(), a.server);
        EXPECT_EQ(scalar(dm.conClient(), "select RealAmount from QTSaleOrder where OrderNo=:No", no).toDouble(), a.local);
    }
}

// A page of the bill lines overwritten with garbage: the upload sends no bill
// from the file (some of its lines could not be read), says why, and keeps
// everything local.
TEST_F(UploadTest, NothingLeavesADamagedFile)
{
    std::vector<QString> bills;
    for (int i = 0; i < 3; ++i)
        bills.push_back(ringUp({{{"00000005", 10, 1}, {"00000005", 11, 1}, {"00000005", 12, 1}, {"00000005", 13, 1},
                                 {"00000005", 14, 1}, {"00000005", 15, 1}}}));
    ASSERT_EQ(localLines(), 18);
    // Long memos spread the lines over several pages.
    dm.conClient().exec("update QTSaleOrderDetail set Memo='LINE-'||OrderNo||'-'||SerialNo||'-'||hex(zeroblob(300))");
    dm.conClient().execDirect("PRAGMA wal_checkpoint(TRUNCATE)");
    dm.conClient().close();
    ASSERT_TRUE(OverwritePageHolding(dir.localDbPath(), ("LINE-" + bills[1] + "-3-").toLatin1()));

    // The till already had the file open before the page went bad.
    QSqlDatabase file = dm.conClient().db();
    file.setDatabaseName(dir.localDbPath());
    ASSERT_TRUE(file.open());
    goOnline();
    dir.prompter.clear();
    const UploadCounts counts = UploadData(dm);
    EXPECT_EQ(counts.billsSent, 0);
    EXPECT_EQ(counts.billsFailed, 3);
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(dir.prompter.entries[0].icon, PromptIcon::Error);
    EXPECT_TRUE(dir.prompter.entries[0].text.startsWith(
        "Nothing has been up-sent: The local database file is damaged, the till can not work on it! Reason: "))
        << s(dir.prompter.entries[0].text);
    for (const QString& orderNo : bills) {
        EXPECT_EQ(rows(dm.conServer(), "QTSaleOrder", orderNo), 0) << s(orderNo);
        EXPECT_EQ(rows(dm.conServer(), "QTSaleOrderDetail", orderNo), 0) << s(orderNo);
    }
    EXPECT_EQ(scalar(dm.conClient(), "select count(*) from QTSaleOrder").toInt(), 3) << "nothing deleted locally";
}

TEST_F(UploadTest, NothingToUploadShowsZeroCounts)
{
    goOnline();
    const UploadCounts counts = UploadData(dm);
    EXPECT_EQ(counts.bills + counts.shifts + counts.billsSent + counts.shiftsSent, 0);
    EXPECT_EQ(progress, QStringList({QStringLiteral("show:") + progressText(0, 0), QStringLiteral("hide")}));
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

// Offline nothing moves; the bills wait for linked-net sale.
TEST_F(UploadTest, OfflineUploadsNothing)
{
    const QString orderNo = ringUp({{{"00000005", 45, 1}}});
    ASSERT_FALSE(orderNo.isEmpty());
    const UploadCounts counts = UploadData(dm);
    EXPECT_EQ(counts.bills, 0);
    EXPECT_TRUE(progress.isEmpty());
    EXPECT_EQ(rows(dm.conClient(), "QTSaleOrder", orderNo), 1);
    EXPECT_EQ(rows(dm.conServer(), "QTSaleOrder", orderNo), 0);
}

} // namespace
} // namespace zarel::test
