/*
 * Plays a cashier at a till without a screen: it starts the till, opens a shift, rings up random
 * bills, tops up cards or offsets their points, hands the shift over and uploads. The steps call
 * the same sale, payment, card and shift code as a real till, and small chooser classes and
 * lambdas answer what a window would ask. Goods, cards and vouchers are read from the current
 * database into a pool, and random numbers from one seeded generator pick among them. Results
 * gather in summary_, which toJson() writes out. OpenTill() has to come first, because it sets the
 * session's paths and runs the start-up, and PrepareShift() comes before selling.
 */
#include "TillSimulator.h"

#include "StderrPrompter.h"

#include "app/Clock.h"
#include "app/PosError.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/SettingsValueError.h"
#include "app/Startup.h"
#include "app/StartupSequence.h"
#include "cards/CardMaintenance.h"
#include "cards/Cards.h"
#include "checkout/PaymentSession.h"
#include "checkout/TenderRules.h"
#include "checkout/Vouchers.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbValue.h"
#include "data/NetworkFault.h"
#include "sync/LinkReturn.h"
#include "data/TDMFM.h"
#include "devices/TextReceipt.h"
#include "operators/Operators.h"
#include "sales/BillRules.h"
#include "sales/GoodsChooser.h"
#include "sales/GoodsLookup.h"
#include "settings/Settings.h"
#include "shifts/ShiftDesk.h"

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <exception>

namespace zarel {

namespace {

const QString kConnectSet = QStringLiteral("ConnectSet");

// Chances (in percent) of the optional parts of a bill.
constexpr int kCardChance = 35;
// Rolled twice for a bill, independently: once for a plain line of quantity -1 and once for a
// return taken from a stored bill.
constexpr int kReturnChance = 15;
constexpr int kHoldChance = 40;
constexpr int kDeductionChance = 20;
constexpr int kVoucherChance = 25;
constexpr int kBankCardChance = 30;
constexpr int kMaxGoodsLines = 5;
constexpr int kMaxQuantity = 3;
// Bounds the tries for goods, cards and vouchers, so a pool full of unusable entries ends in a
// bill without that part instead of an endless loop.
constexpr int kAttempts = 8;

// The caption is empty, so StderrPrompter prints the text alone, without a "caption: " prefix.
void showError(TDMFM& dm, const QString& text)
{
    dm.prompter.message(QString(), PromptIcon::Error, text);
}

// Runs a step of the till; an error it raises is shown and makes it false.
template <class Step>
bool guarded(TDMFM& dm, Step step)
{
    // False has two sources, a step that returned false and a step that threw. Callers treat both
    // as "not done", and only the thrown error is reported here. Something thrown that is neither
    // of the two types below still passes through to the caller.
    try {
        return step();
    } catch (const SettingsValueError& e) {
        dm.prompter.error(e.text());
    } catch (const std::exception& e) {
        showError(dm, ErrorText(e));
    }
    return false;
}

// Answers the simulated cashier's questions Yes while it lives.
class SayingYes {
public:
    // The former answer is kept instead of assuming No, so nested instances unwind correctly: the
    // inner one restores Yes and the outer one restores what was there before it.
    explicit SayingYes(StderrPrompter& p) : p_(p), old_(p.answer) { p_.answer = true; }
    ~SayingYes() { p_.answer = old_; }
    // A copy would restore the old answer a second time, at the end of its own life, so copying is
    // ruled out.
    SayingYes(const SayingYes&) = delete;
    SayingYes& operator=(const SayingYes&) = delete;

private:
    StderrPrompter& p_;
    bool old_;
};

// The start-up's questions answered from the command line.
class SimStartupChooser : public StartupChooser {
public:
    // Only references are kept, so the till, the prompter and the options must outlive the
    // chooser. In OpenTill() they do, as the chooser is a local there.
    SimStartupChooser(TDMFM& dm, StderrPrompter& prompter, const TillStartOptions& options)
        : dm_(dm), prompter_(prompter), options_(options)
    {
    }

    WorkModeChoice chooseWorkMode() override
    {
        // An explicit mode wins over the file. With FromSettings the till goes online only if both
        // ServerName and DBAName are filled in; a server name without a database name gives
        // OffNet.
        const QString& path = dm_.session.SettingsPath;
        bool online = options_.mode == TillStartOptions::Mode::Online;
        if (options_.mode == TillStartOptions::Mode::FromSettings)
            online = !ReadSetting(path, kConnectSet, QStringLiteral("ServerName")).isEmpty()
                && !ReadSetting(path, kConnectSet, QStringLiteral("DBAName")).isEmpty();
        return online ? WorkModeChoice::LinkedNet : WorkModeChoice::OffNet;
    }
    bool editServerSettings() override
    {
        // There is no window to type a server into, so the question is reported and answered with
        // false.
        showError(dm_, QStringLiteral("No head office server is set in ") + dm_.session.SettingsPath);
        return false;
    }
    bool chooseShop() override
    {
        // A shop given in the options is taken as it stands, otherwise the first free one. If none
        // is free the number stays empty and the check below ends in the hint.
        QString shopNo = options_.shopNo;
        if (shopNo.isEmpty()) {
            const QList<ShopChoice> free = FreeShops(dm_);
            if (!free.isEmpty()) shopNo = free.first().ShopNo;
        }
        if (shopNo.isEmpty() || !ShopDetails(dm_, shopNo)) {
            ShowHint(dm_, QStringLiteral("Please choose shop!"));
            return false;
        }
        // Covers TakeShop() as a whole: the return value is worked out before the local is
        // destroyed, and only then does the prompter go back to its former answer.
        const SayingYes yes(prompter_);
        return TakeShop(dm_, shopNo);
    }
    // A cashier named on the command line logs in even on demonstration data.
    bool acceptsDemoCashier() override { return options_.cashierCode.isEmpty(); }
    bool logIn() override
    {
        // Checked before CashierLogIn(), so a missing code gives its own message and no login
        // attempt is made.
        if (options_.cashierCode.isEmpty()) {
            showError(dm_, QStringLiteral("A cashier code and password are needed to log in."));
            return false;
        }
        return CashierLogIn(dm_, options_.cashierCode, options_.password);
    }

private:
    TDMFM& dm_;
    StderrPrompter& prompter_;
    const TillStartOptions& options_;
};

// The goods lookup's questions: the goods the simulated cashier means among
// several found, a random colour and size.
class SimGoodsChooser : public GoodsChooser {
public:
    SimGoodsChooser(TDMFM& dm, const QString& goodsNo, std::function<int(int)> pick)
        : dm_(dm), goodsNo_(goodsNo), pick_(std::move(pick))
    {
    }
    int chooseGoods(const FoundGoods& rows) override
    {
        // Finds the row of the goods that addRandomGoods() drew, since one typed text may match
        // several goods. -1 says that the intended goods are not among them.
        for (int i = 0; rows.has(i); ++i)
            if (rows.at(i).value(QStringLiteral("GoodsNo")).toString() == goodsNo_) return i;
        return -1;
    }
    ColorSizeChoice chooseColorSize(int intType, const QString& groupNo, const QString&) override
    {
        // The empty case has to be caught first: pick(0) returns 0, and at(0) on an empty list is
        // out of range.
        const QList<ColorSizeChoice> choices = QueryColorSizeChoices(dm_, intType, groupNo);
        return choices.isEmpty() ? ColorSizeChoice{} : choices.at(pick_(int(choices.size())));
    }

private:
    TDMFM& dm_;
    QString goodsNo_;
    std::function<int(int)> pick_;
};

} // namespace

// The compact form has no line breaks, so the whole summary is one line of output.
QByteArray TillSimSummary::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("bills"), bills);
    o.insert(QStringLiteral("failed"), failed);
    o.insert(QStringLiteral("amount"), amount);
    o.insert(QStringLiteral("lines"), lines);
    o.insert(QStringLiteral("cardBills"), cardBills);
    o.insert(QStringLiteral("cardAmount"), cardAmount);
    o.insert(QStringLiteral("vouchers"), vouchers);
    o.insert(QStringLiteral("seconds"), seconds);
    o.insert(QStringLiteral("held"), held);
    o.insert(QStringLiteral("recalled"), recalled);
    o.insert(QStringLiteral("returns"), returns);
    o.insert(QStringLiteral("returnsRefused"), returnsRefused);
    o.insert(QStringLiteral("topUps"), topUps);
    o.insert(QStringLiteral("topUpAmount"), topUpAmount);
    o.insert(QStringLiteral("offsets"), offsets);
    o.insert(QStringLiteral("offsetPoints"), offsetPoints);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The seed fixes the sequence of random numbers. The bills repeat only if the database content and
// the outcome of each step repeat too, because these decide how many numbers are drawn.
TillSimulator::TillSimulator(TDMFM& dm, StderrPrompter& prompter, const Clock& clock, quint32 seed)
    : dm_(dm)
    , prompter_(prompter)
    , clock_(clock)
    , rng_(seed)
    , entry_(dm, clock)
{
}

bool TillSimulator::OpenTill(const QString& programDir, const TillStartOptions& options)
{
    PosSession& s = dm_.session;
    s.ProgramDir = programDir;
    // Set before the chooser and the start-up run, since chooseWorkMode() reads the settings file
    // through this path.
    s.SettingsPath = QDir(programDir).filePath(QStringLiteral("SysFile/QTSet.ini"));
    SimStartupChooser chooser(dm_, prompter_, options);
    StartupSequence startup(dm_, clock_, chooser);
    startup.incrementalDownload = false;
    if (!startup.run()) return false;
    // An empty prefix leaves the stored one untouched.
    if (options.billPrefix.isEmpty()) return true;
    return guarded(dm_, [&] {
        // The statement has no Where clause, so it sets the prefix in whatever rows QTBill holds
        // in the client database.
        dm_.conClient().exec(QStringLiteral("Update QTBill Set PreNo=:PreNo"),
                             {{QStringLiteral("PreNo"), options.billPrefix}});
        return true;
    });
}

// The order matters: first whether this cashier may sell at all, then the take-over if nobody is
// on duty yet, and last whether sales may open. A refusal or an error at one step skips the rest
// and returns false.
bool TillSimulator::PrepareShift()
{
    return guarded(dm_, [this] {
        ShiftDesk desk(dm_, clock_);
        if (!desk.maySell()) return false;
        // The simulated cashier confirms the opening cash offered, 0 when
        // none is.
        const auto openingCash = [](const QString& offer) -> std::optional<double> {
            // An offer of "200.50" gives 200.5, while an empty or unreadable one gives 0. The
            // result always holds a value, so the take-over is not cancelled from here.
            bool ok = false;
            const double cash = offer.trimmed().toDouble(&ok);
            return ok ? cash : 0.0;
        };
        if (!desk.onDuty() && !desk.takeOver(openingCash)) return false;
        return desk.mayOpenSales();
    });
}

bool TillSimulator::HandOver()
{
    return guarded(dm_, [this] {
        // Lasts until the hand-over has returned, so the questions asked on the way are answered
        // Yes.
        const SayingYes yes(prompter_);
        // No report window: the figures stay in the shift record. Online the
        // bills and the closed shift go up, after a background upload.
        return ShiftDesk(dm_, clock_).handOverShift({}, linkReturn_.get()).handedOver;
    });
}

std::optional<UploadCounts> TillSimulator::Upload()
{
    // An empty result means the upload was not allowed, which differs from an upload that ran and
    // had nothing to send.
    if (!entry_.mayUpload()) return std::nullopt;
    // A background upload still running is finished first, so that the two do not work on the same
    // bills side by side. linkReturn_ is null until SellBills() has run.
    if (linkReturn_) linkReturn_->waitForUpload();
    return UploadData(dm_);
}

// Defaulted here, where LinkReturn is a complete type, as the unique_ptr holding it needs that to
// delete it.
TillSimulator::~TillSimulator() = default;

void TillSimulator::SellBills(int count)
{
    QElapsedTimer timer;
    timer.start();
    // Made at the first call and kept, so later calls, HandOver() and Upload() share the same
    // background upload.
    if (!linkReturn_) linkReturn_ = std::make_unique<LinkReturn>(dm_);
    for (int i = 0; i < count; ++i) {
        // Between two bills, as at the sale screen's empty bill: a head
        // office that answers again after a fault takes the till back online.
        QCoreApplication::processEvents();
        linkReturn_->returnOnline();
        SellOneBill();
    }
    // Waited for before the clock is read, so the seconds include the rest of the background
    // upload. They add up over several calls.
    linkReturn_->waitForUpload();
    summary_.seconds += timer.nsecsElapsed() / 1e9;
}

// Rings up one bill and counts a failure, whether ringUp() refused or threw. Successful bills are
// counted in ringUp() itself, so bills and failed together give the number of attempts.
bool TillSimulator::SellOneBill()
{
    bool committed = false;
    try {
        committed = ringUp();
    } catch (const std::exception& e) {
        showError(dm_, ErrorText(e));
    }
    if (!committed) {
        ++summary_.failed;
        // Called after a refusal as well as an exception, because a broken link may already have
        // been caught further down and show only as a false result.
        HandleNetworkFault(dm_);
    }
    return committed;
}

// Online and offline each have their own pool, since the two databases may hold different goods
// and cards. Each is read once and then reused. The choice is made anew at every call, so a till
// that changes mode in the middle of a bill gets the other pool from the next call on.
TillSimulator::Pool& TillSimulator::pool()
{
    Pool& p = dm_.session.IsOnline ? online_ : offline_;
    if (p.loaded) return p;
    Connection& c = dm_.current();
    const Dialect& d = c.dialect();
    // A StopFlag of null counts as 0, so such goods are on sale. The fixed order matters here and
    // below: the pool is indexed by random number, and a seed would pick other goods if the rows
    // came in another order.
    QSqlQuery goods = c.exec(QStringLiteral("Select GoodsNo, GoodsCode, BarCode From JBGoods Where %1<>1 Order By GoodsNo")
                                 .arg(d.nullDefault(QStringLiteral("StopFlag"), QStringLiteral("0"))));
    while (goods.next())
        p.goods.push_back({goods.value(0).toString(), goods.value(1).toString(), goods.value(2).toString()});
    QSqlQuery cards = c.exec(QStringLiteral("Select CardsCode From QTCards Order By CardNo"));
    while (cards.next()) p.cards << cards.value(0).toString();
    QSqlQuery vouchers = c.exec(
        QStringLiteral("Select VoucherCode From QTVoucher Where IsBack Is Null Or IsBack=0 Order By VoucherCode"));
    while (vouchers.next()) p.vouchers << vouchers.value(0).toString();
    p.loaded = true;
    return p;
}

// Gives 0 to size - 1. For a size of 0 or less it returns 0 without drawing, so callers must check
// for an empty list before using the result as an index.
int TillSimulator::pick(int size)
{
    return size <= 0 ? 0 : int(rng_.bounded(quint32(size)));
}

bool TillSimulator::chance(int percent)
{
    // pick(100) gives 0 to 99, so 35 percent is true for 0 to 34; 0 is never true and 100 always
    // is.
    return pick(100) < percent;
}

// Adds one line of randomly drawn goods and returns false if the pool is empty or all tries were
// refused. A refused try draws new goods, not the same ones again.
bool TillSimulator::addRandomGoods(double quantity, double discount)
{
    Pool& p = pool();
    if (p.goods.empty()) return false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const GoodsKey& g = p.goods[size_t(pick(int(p.goods.size())))];
        // What the cashier scans or types: the goods bar code, the goods code
        // or one of its colour/size bar codes.
        QString text = g.goodsCode;
        // 0 means the goods bar code, 1 the goods code and 2 a colour/size bar code. Where the
        // drawn kind is missing, the goods code set above stays.
        switch (pick(3)) {
        case 0:
            if (!g.barCode.isEmpty()) text = g.barCode;
            break;
        case 2: {
            const std::shared_ptr<QSqlQuery> q = dm_.current().query(
                QStringLiteral("Select BarCode From JBClothBarCode Where GoodsNo=:GoodsNo Order By BarCode"),
                {{QStringLiteral("GoodsNo"), g.goodsNo}});
            QStringList codes;
            while (q->next()) codes << q->value(0).toString();
            if (!codes.isEmpty()) text = codes.at(pick(int(codes.size())));
            break;
        }
        default:
            break;
        }
        if (text.trimmed().isEmpty()) continue;
        // Tied to the goods just drawn, so it must be made anew for each try.
        SimGoodsChooser chooser(dm_, g.goodsNo, [this](int size) { return pick(size); });
        if (entry_.addGoods(text, quantity, 0, discount, chooser)) return true;
    }
    return false;
}

// Takes a random member card for the bill. lineDiscount is changed only if the card brings a
// discount for the bill, otherwise the caller's value stands. The caller ignores a false result
// and sells without a card.
bool TillSimulator::attachCard(double& lineDiscount)
{
    Pool& p = pool();
    for (int attempt = 0; attempt < kAttempts && !p.cards.isEmpty(); ++attempt) {
        // The simulated cashier knows each card's password.
        const auto passwordKnown = [](const QString&) { return true; };
        const QString code = p.cards.at(pick(int(p.cards.size())));
        // The cashier takes the card found with OK.
        const std::optional<SaleEntry::CardTaken> taken = entry_.chooseMemberCard(
            [&] { return TakeMemberCard(dm_, clock_, code, passwordKnown).has_value(); });
        if (!taken) continue;
        // The sale screen puts a discount card's discount into its discount entry.
        if (taken->billDiscount) lineDiscount = *taken->billDiscount;
        return true;
    }
    return false;
}

// Returns the code and amount of a usable voucher, or nothing once the tries or the pool run out.
// The voucher is only looked up here; pay() enters it as a tender.
std::optional<std::pair<QString, double>> TillSimulator::pickVoucher(PaymentSession& payment)
{
    Pool& p = pool();
    for (int attempt = 0; attempt < kAttempts && !p.vouchers.isEmpty(); ++attempt) {
        // The index is kept, not just the code, because a refused voucher is removed from the pool
        // by it below.
        const int i = pick(int(p.vouchers.size()));
        // "Code[F6]" as the cashier types the code.
        if (const std::optional<FoundVoucher> v = payment.findVoucher(p.vouchers.at(i)))
            return std::make_pair(v->code, v->amount);
        p.vouchers.removeAt(i); // used or out of date: no use trying it again
    }
    return std::nullopt;
}

// Rings up one bill from the empty entry to the stored payment. It returns true only after a
// commit, and the summary is touched for a sold bill only then. The card comes before the goods
// because its discount goes into each line added.
bool TillSimulator::ringUp()
{
    if (!entry_.open()) return false;
    entry_.resetEntry();

    double discount = 100;
    if (chance(kCardChance)) attachCard(discount);

    const int goodsLines = 1 + pick(kMaxGoodsLines);
    for (int i = 0; i < goodsLines; ++i) {
        const double quantity = 1 + pick(kMaxQuantity);
        // A refused quantity or goods just leaves the line out, so a bill may end up with fewer
        // lines than drawn. mayPay() below decides whether what remains can be paid.
        if (entry_.acceptQuantity(quantity)) addRandomGoods(quantity, discount);
    }
    // A return without a bill behind it: goods from the pool with quantity -1.
    if (chance(kReturnChance) && entry_.acceptQuantity(-1)) addRandomGoods(-1, discount);
    if (actions_.returnFromBills && chance(kReturnChance)) returnFromBill();
    if (actions_.holdBills && chance(kHoldChance)) holdAndRecall();
    entry_.totals();
    if (!entry_.mayPay()) return false;

    // The payment screen, after the saving card window for a saving card.
    SaleBill& bill = entry_.bill;
    // Optional so that a fresh session can be built in its place once lines have been dropped from
    // the bill.
    std::optional<PaymentSession> payment;
    payment.emplace(dm_, clock_, bill.dtsMain, bill.dtsDetail);
    PaymentSession::OkResult result = pay(*payment);
    // dropReturnLines() changes the bill and runs only after a failed payment. If it finds no
    // return line, the failure stands and the bill is given up.
    if (result == PaymentSession::OkResult::Failed && dropReturnLines() > 0) {
        // Goods another till has just taken back: the cashier closes the
        // payment screen, deletes the return lines and takes the payment anew.
        entry_.totals();
        if (!entry_.mayPay()) return false;
        payment.emplace(dm_, clock_, bill.dtsMain, bill.dtsDetail);
        result = pay(*payment);
    }
    if (result != PaymentSession::OkResult::Committed) return false;

    const double real = bill.dtsMain.value(0, QStringLiteral("RealAmount")).toDouble();
    ++summary_.bills;
    summary_.amount += real;
    summary_.lines += bill.dtsDetail.size();
    for (int row = 0; row < bill.dtsDetail.size(); ++row)
        if (!ReturnedBillOf(bill.dtsDetail.record(row)).isEmpty()) ++summary_.returns;
    if (!bill.dtsMain.value(0, QStringLiteral("CardCode")).toString().trimmed().isEmpty()) {
        ++summary_.cardBills;
        summary_.cardAmount += real;
    }
    // Read from the tenders as they were committed. If pay() had to drop the voucher the code is
    // empty, and the voucher is not counted.
    const QString voucherCode = payment->tenders().voucherCode;
    if (!voucherCode.isEmpty()) {
        ++summary_.vouchers;
        // Spent now, so later bills do not draw it again.
        pool().vouchers.removeAll(voucherCode);
    }
    // The bill is stored; a device that fails is reported and selling goes on.
    // The receipt is printed as text (PrintModel "0"); templates need a
    // window's printer.
    guarded(dm_, [&] {
        // The result of this step is not looked at: the bill is already stored and counted, so a
        // device error must not turn it into a failed one.
        PaymentSession::Devices devices;
        devices.printReceipt = [](TDMFM& dm, const BillBuffer& header, const BillBuffer& lines) {
            const QString& ini = dm.session.SettingsPath;
            const QString hardware = QStringLiteral("HardWareSet");
            if (ReadSetting(ini, hardware, QStringLiteral("HavePrinter")) == QLatin1String("Y")
                && ReadSetting(ini, hardware, QStringLiteral("PrintModel")) == QLatin1String("0"))
                PrintTextReceipt(dm.session, dm.prompter, header, lines);
        };
        payment->driveDevices(devices);
        return true;
    });
    return true;
}

// Fills in the tenders and presses OK, again where the first answer calls for it. A saving card
// bill is split between card and cash, while other bills may mix voucher, bank card and cash.
// Failed can still come back, and ringUp() then tries without the return lines.
PaymentSession::OkResult TillSimulator::pay(PaymentSession& payment)
{
    payment.open();
    if (payment.savingCard()) {
        const SavingCardSplit split = ProposeSavingCardSplit(payment.billAmount(), payment.savingCardBalance());
        // A proposal the window refuses (a card part below 0 on a bill whose
        // returns outweigh its sales): the cashier takes it all in cash.
        if (!payment.takeSavingCard(split.card, split.cash) && !payment.takeSavingCard(0, payment.billAmount()))
            return PaymentSession::OkResult::Refused;
    }
    const double amount = payment.billAmount();
    if (amount > 0 && chance(kDeductionChance) && payment.mayDeduct()) {
        // Takes off the part after the decimal point: for a bill of 57.30 that is 0.30, passed
        // through PayAmount().
        const double odd = PayAmount(amount - std::floor(amount));
        payment.deduct(odd);
    }
    if (!payment.savingCard()) {
        const double due = payment.amountDue();
        std::optional<std::pair<QString, double>> voucher;
        if (dm_.session.Voucher && due > 0 && chance(kVoucherChance)) voucher = pickVoucher(payment);
        // Negative if the voucher is worth more than the amount due: 50 due and a voucher of 80
        // give -30, and then no bank card is drawn.
        const double rest = due - (voucher ? voucher->second : 0.0);
        double bank = 0;
        // The share is 10 to 100 percent, as pick(91) gives 0 to 90. With a rest of 80 and a draw
        // of 30, 40 percent or 32 goes on the bank card. The min keeps rounding from taking it
        // above the rest.
        if (rest > 0 && chance(kBankCardChance)) bank = std::min(rest, PayAmount(rest * (10 + pick(91)) / 100.0));
        if (voucher || bank != 0) {
            // The last argument is the cash: 100 due less a voucher of 20 and 32 by bank card
            // leaves 48. If the voucher is refused, the second call asks for 68 in cash instead.
            const bool taken = voucher && payment.takeBankCardAndVoucher(bank, voucher->first, voucher->second,
                                                                         rest - bank);
            // A voucher worth more than the bill is refused: bank card and cash only.
            if (!taken && bank != 0) payment.takeBankCardAndVoucher(bank, QString(), 0, due - bank);
        }
    }
    PaymentSession::OkResult result = payment.ok();
    // The first OK may only propose the exact amount; a second one accepts it and commits.
    if (result == PaymentSession::OkResult::ProposedExact) result = payment.ok();
    // The link broke under the commit: the cashier presses OK again, and the
    // bill is stored under its number (offline, or found already stored).
    if (result == PaymentSession::OkResult::Failed && payment.failedOnLink()) result = payment.ok();
    if (result == PaymentSession::OkResult::Failed) {
        // A voucher or card balance another till spent meanwhile is refused
        // with its message; the cashier then takes the rest in cash.
        const PaymentTenders& t = payment.tenders();
        // Only one tender is replaced. The bank card part stays as it was, so with 100 due and 32
        // by bank card the voucher gives way to 68 in cash.
        if (!t.voucherCode.isEmpty()) {
            payment.setBankCardAndVoucher(t.bankCardNo, t.bankCardAmount, QString(), 0,
                                          payment.amountDue() - t.bankCardAmount);
            result = payment.ok();
        } else if (payment.savingCard() && t.cardPayAmount != 0) {
            payment.setSavingCard(0, payment.amountDue());
            result = payment.ok();
        }
    }
    return result;
}

int TillSimulator::dropReturnLines()
{
    BillBuffer& lines = entry_.bill.dtsDetail;
    int dropped = 0;
    // Runs from the last row to the first, because deleting a row moves up those behind it. With
    // returns in rows 1 and 3, row 3 goes first and row 1 is still in its place.
    for (int row = lines.size() - 1; row >= 0; --row) {
        if (ReturnedBillOf(lines.record(row)).isEmpty()) continue;
        // deleteLine() is given no row, so the row to delete has to be made the current one first.
        lines.setCurrent(row);
        entry_.deleteLine();
        ++dropped;
    }
    summary_.returnsRefused += dropped;
    return dropped;
}

void TillSimulator::holdAndRecall()
{
    // Both numbers are read before the hold, while the bill is in the entry; the recall below
    // names the held bill by them.
    const QString orderNo = entry_.bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString();
    const QString employeeNo = entry_.bill.dtsMain.value(0, QStringLiteral("EmployeeNo")).toString();
    {
        // The inner block ends the Yes before the recall, whose questions get the prompter's
        // former answer.
        const SayingYes yes(prompter_);
        if (!entry_.holdBill()) return;
    }
    ++summary_.held;
    // This local name hides the member pick() for the rest of the function.
    const auto pick = [&]() -> std::optional<HeldBillChoice> { return HeldBillChoice{orderNo, employeeNo}; };
    if (entry_.recallHeldBill(pick)) ++summary_.recalled;
}

// Adds a line returned from an earlier bill, drawn from the default search. If nothing is found
// the choice is empty. The outcome is not counted here: ringUp() counts the return lines once the
// bill is committed.
void TillSimulator::returnFromBill()
{
    const auto choose = [this]() -> std::optional<ReturnChoice> {
        const QList<QSqlRecord> rows = SearchSoldLines(dm_, DefaultReturnSearch(dm_, clock_));
        if (rows.isEmpty()) return std::nullopt;
        // The return limit is the sale entry's to apply.
        const QSqlRecord& row = rows.at(this->pick(int(rows.size())));
        return ReturnChoice{row.value(QStringLiteral("OrderNo")).toString(), row.value(QStringLiteral("SerialNo"))};
    };
    entry_.returnFromBill(choose);
}

// Takes the card outside a sale, before a card command works on it. An unknown card and an error
// both give false.
bool TillSimulator::findCard(const QString& code)
{
    const auto passwordKnown = [](const QString&) { return true; };
    return guarded(dm_, [&] { return TakeMemberCard(dm_, clock_, code, passwordKnown).has_value(); });
}

// Tops up the card count times and returns true only if each one succeeded. A failed top-up does
// not stop the others: with 5 asked and one refused, 4 are counted and the result is false. A
// count of 0 or less is done at once, without looking for the card.
bool TillSimulator::TopUpCard(const QString& code, int count, double amount)
{
    if (count <= 0) return true;
    if (!findCard(code)) return false;
    bool allDone = true;
    for (int i = 0; i < count; ++i) {
        const bool done = guarded(dm_, [&] {
            // Asked again before each top-up, not once for the whole run.
            if (CheckCardCommand(dm_, CardCommand::AddMoney) != CardCommandRefusal::None) return false;
            return AddCardMoney(dm_, code, amount, clock_).has_value();
        });
        if (!done) {
            allDone = false;
            continue;
        }
        ++summary_.topUps;
        summary_.topUpAmount += amount;
    }
    return allDone;
}

bool TillSimulator::OffsetCardPoints(const QString& code, int count, double points)
{
    if (count <= 0) return true;
    if (!findCard(code)) return false;
    bool allDone = true;
    for (int i = 0; i < count; ++i) {
        const bool done = guarded(dm_, [&] {
            if (CheckCardCommand(dm_, CardCommand::OffsetPoints) != CardCommandRefusal::None) return false;
            // The qualified name is needed: inside this member, plain OffsetCardPoints would find
            // the member itself and not the function that does the work.
            return zarel::OffsetCardPoints(dm_, code, points);
        });
        if (!done) {
            allDone = false;
            continue;
        }
        // Counted only after success, so the summary holds the points really offset and not those
        // asked for.
        ++summary_.offsets;
        summary_.offsetPoints += points;
    }
    return allDone;
}

} // namespace zarel
