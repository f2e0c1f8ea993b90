/*
 * Rings up random bills against a till's database, going through the same lookup, pricing, payment
 * and saving functions that it calls on the TDMFM. OpenTill fills the session and opens the
 * databases, PrepareShift takes over a shift, SellBills repeats SellOneBill, and HandOver closes
 * the shift. They share dm_.session, so they run in that order. ringUp builds one bill in bill_,
 * drawing goods, cards and vouchers from a pool kept per work mode, and counts it in summary_ once
 * it is saved. Random choices come from one seeded generator.
 */
#include "checkout/TillSimulator.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/SettingsValueError.h"
#include "app/Startup.h"
#include "cards/Cards.h"
#include "checkout/BillCommit.h"
#include "checkout/PaymentFields.h"
#include "checkout/TenderRules.h"
#include "checkout/Vouchers.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/NetworkFault.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "sales/BillRules.h"
#include "sales/GoodsLookup.h"
#include "sales/LinePricing.h"
#include "settings/Settings.h"
#include "shifts/Shifts.h"

#include <QDir>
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
const QString kNotAuthorized = QStringLiteral("You are not authorized to use this operation!");

// Chances (in percent) of the optional parts of a bill.
constexpr int kCardChance = 35;
constexpr int kReturnChance = 15;
constexpr int kDeductionChance = 20;
constexpr int kVoucherChance = 25;
constexpr int kBankCardChance = 30;
// A bill tries 1 to kMaxGoodsLines goods lines; one whose goods cannot be settled is left out, so
// a bill may end up shorter.
constexpr int kMaxGoodsLines = 5;
constexpr int kMaxQuantity = 3;
// Bounds the draws for goods, cards and vouchers, so a database with nothing usable ends in "none
// found" rather than an endless loop.
constexpr int kAttempts = 8;

// A column missing from the record reads as an empty string, just as a null value does, so callers
// need not tell the two apart.
QString field(const QSqlRecord& r, const char* name)
{
    const int i = r.indexOf(QLatin1String(name));
    return i < 0 ? QString() : r.value(i).toString();
}

void showError(TDMFM& dm, const QString& text)
{
    dm.prompter.message(QString(), PromptIcon::Error, text);
}

// Runs a step of the till; an error it raises is shown and makes it false.
template <class Step>
bool guarded(TDMFM& dm, Step step)
{
    // Exceptions other than these three pass through to the caller. Whatever the step changed in
    // the session before it threw stays changed.
    try {
        return step();
    } catch (const SettingsValueError& e) {
        dm.prompter.error(e.text());
    } catch (const DbError& e) {
        showError(dm, e.text());
    } catch (const SettingsError& e) {
        showError(dm, e.text());
    }
    return false;
}

// The money that fits on a card of balance `balance`: whole cents, never more.
double wholeCents(double balance)
{
    // The small addend makes up for products that land just under a whole cent: 0.29 * 100 is
    // 28.999999999999996, which floor alone would turn into 0.28. A real fraction is still cut
    // off, so 12.349 gives 12.34.
    return std::floor(balance * 100 + 1e-6) / 100;
}

} // namespace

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
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One generator feeds every choice, so a seed repeats a run only while the data and the clock give
// the same answers. An extra draw added anywhere shifts the choices after it.
TillSimulator::TillSimulator(TDMFM& dm, const Clock& clock, quint32 seed)
    : dm_(dm)
    , clock_(clock)
    , rng_(seed)
{
}

// Goes through the text of the payment box and back, so that later arithmetic starts from the
// figure a cashier would see: 12.346 becomes "12.35  " and then 12.35.
double TillSimulator::ScreenAmount(double value)
{
    return PayAmountText(value).trimmed().toDouble();
}

// Returns false at the first step that fails, with the reason shown through the prompter. The
// order matters: connection, local database, shop, shop information, then cashier, as later steps
// read what earlier ones put into the session or database.
bool TillSimulator::OpenTill(const QString& programDir, const TillStartOptions& options)
{
    PosSession& s = dm_.session;
    // Offline until a connection succeeds: the question about off-net sale below depends on this
    // flag.
    s.IsOnline = false;
    s.IsDemoData = false;
    s.ProgramDir = programDir;
    s.SettingsPath = QDir(programDir).filePath(QStringLiteral("SysFile/QTSet.ini"));
    const QString& path = s.SettingsPath;
    return guarded(dm_, [&] {
        const QString server = ReadSetting(path, kConnectSet, QStringLiteral("ServerName"));
        const QString admin = ReadSetting(path, kConnectSet, QStringLiteral("DBAName"));
        bool online = options.mode == TillStartOptions::Mode::Online;
        // With FromSettings a missing server or admin name simply means offline work; with Online
        // the same gap is an error and ends the opening.
        if (options.mode == TillStartOptions::Mode::FromSettings) online = !server.isEmpty() && !admin.isEmpty();

        if (online) {
            if (server.isEmpty() || admin.isEmpty()) {
                showError(dm_, QStringLiteral("No head office server is set in ") + path);
                return false;
            }
            // Caught here rather than in guarded, so that a failed connection leads to the off-net
            // question instead of ending the opening. A settings error while reading the password
            // still goes to guarded and gives false.
            try {
                const QString stored = ReadSetting(path, kConnectSet, QStringLiteral("DBAPSW"));
                dm_.ConnectServer(server, admin, OpenDbaPassword(path, stored));
            } catch (const DbError& e) {
                s.IsOnline = false;
                showError(dm_, e.text());
            }
            // Declining ends the opening; accepting goes on with IsOnline false, so the steps
            // below take their offline branches.
            if (!s.IsOnline
                && !dm_.prompter.ask(QString(), PromptIcon::Question,
                                     QStringLiteral("Can not connect with the server! You can use the [off-net sale] "
                                                    "mode only now, \r\n Do you want use the [off-net sale ] mode? ")))
                return false;
        }

        // Opened in both modes, since bill numbers are drawn from the local QTBill even when
        // online.
        if (!dm_.OpenLocalDatabase(s.localDatabasePath())) return false;
        // There is no Where clause, so the prefix goes into each row of QTBill and thus starts the
        // numbers of sale bills and shift records alike. An empty option keeps the stored
        // prefixes.
        if (!options.billPrefix.isEmpty())
            dm_.conClient.exec(QStringLiteral("Update QTBill Set PreNo=:PreNo"),
                               {{QStringLiteral("PreNo"), options.billPrefix}});

        // A till without a valid shop can be given one only online. The requested shop number is
        // used if there is one, else the first free shop, and it must have details before it is
        // registered.
        if (!CheckShop(dm_)) {
            if (!s.IsOnline) {
                dm_.prompter.message(QStringLiteral("Hint"), PromptIcon::Error,
                                     QStringLiteral("Can not connect with the server,unable to choose the shop! \r "
                                                    "Please choose the Linked-Net Sale mode to choose shop."));
                return false;
            }
            QString shopNo = options.shopNo;
            if (shopNo.isEmpty()) {
                const QList<ShopChoice> free = FreeShops(dm_);
                if (free.isEmpty()) {
                    ShowHint(dm_, QStringLiteral("Please choose shop!"));
                    return false;
                }
                shopNo = free.first().ShopNo;
            }
            const std::optional<ShopDetail> shop = ShopDetails(dm_, shopNo);
            if (!shop) {
                ShowHint(dm_, QStringLiteral("Please choose shop!"));
                return false;
            }
            RegisterShop(dm_, shop->ShopNo, shop->StoreNo);
        }

        // A differing date is reported but does not stop the opening.
        if (s.IsOnline && !TillDateMatchesServer(dm_, clock_))
            dm_.prompter.message(QString(), PromptIcon::Information,
                                 QStringLiteral("This pos machine's date  is not consistent with the server  "
                                                "date,Please correct it!"));

        InitShopInfo(dm_, clock_);

        // A given cashier code must pass the login check, even with demo data. Without a code,
        // demo data gets a fixed cashier and any other database is refused.
        if (!options.cashierCode.isEmpty()) {
            if (!CheckCashierLogin(dm_, options.cashierCode, options.password)) {
                ShowHint(dm_, QStringLiteral("The Carshier code or Cashier password imported  is wrong,or the "
                                             "cashier is not in this shop!"));
                return false;
            }
            LoadCashier(dm_, options.cashierCode);
        } else if (s.IsDemoData) {
            dm_.prompter.hint(QStringLiteral("What you are using now is Demo Data, pls enter proscemiun   main  "
                                             "interface and,\r\npress Ctrl+Alt+Shift+C to delete data when you "
                                             "want to use it formally."));
            s.CashierNo = QStringLiteral("1111000001");
            s.CashierCode = QStringLiteral("001");
            s.CashierName = QStringLiteral("Tovali");
        } else {
            showError(dm_, QStringLiteral("A cashier code and password are needed to log in."));
            return false;
        }

        if (s.IsOnline) InitShopSysSet(dm_);
        return true;
    });
}

// OverFlag 0 means a shift is already taken over, so calling this again is harmless. Otherwise a
// new shift is opened, which needs the take-over right on top of the right to sell.
bool TillSimulator::PrepareShift()
{
    return guarded(dm_, [this] {
        if (!CheckRight(dm_, Right::Sell)) {
            ShowHint(dm_, kNotAuthorized);
            return false;
        }
        if (dm_.session.OverFlag == 0) return true;
        if (!CheckRight(dm_, Right::TakeOverShift)) {
            ShowHint(dm_, kNotAuthorized);
            return false;
        }
        return OpenShift(dm_, 0, clock_);
    });
}

// Refused while OverFlag is 1, when no shift has been taken over. The closing has to come first,
// because the amount written afterwards is one of the figures it returns.
bool TillSimulator::HandOver()
{
    return guarded(dm_, [this] {
        if (!CheckRight(dm_, Right::HandOverShift)) {
            ShowHint(dm_, kNotAuthorized);
            return false;
        }
        if (dm_.session.OverFlag == 1) {
            ShowHint(dm_, QStringLiteral("You didn't take over the shift,unable to  hand over the shift!"));
            return false;
        }
        const ClosedShift closed = CloseShift(dm_, clock_);
        WriteHandOverAmount(dm_, closed.figures.value(FigOverAmount));
        return true;
    });
}

// `count` is the number of attempts, not of saved bills: a failed one is counted and the loop goes
// on.
void TillSimulator::SellBills(int count)
{
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < count; ++i) SellOneBill();
    // Added up over calls and covering just the selling loop, so opening the till and the shift
    // steps do not weigh on the rate of bills per second.
    summary_.seconds += timer.nsecsElapsed() / 1e9;
}

// Turns any standard exception into a failed bill, where guarded would let some through, so one
// bad bill cannot end a long run. The network check follows a plain refusal as well as an
// exception.
bool TillSimulator::SellOneBill()
{
    bool committed = false;
    try {
        committed = ringUp();
    } catch (const DbError& e) {
        showError(dm_, e.text());
    } catch (const std::exception& e) {
        showError(dm_, QString::fromLocal8Bit(e.what()));
    }
    if (!committed) {
        ++summary_.failed;
        HandleNetworkFault(dm_);
    }
    return committed;
}

// Read on first use in each work mode and then kept, so rows added to the database later are not
// drawn. The mode is looked up on each call, which lets a till that changes mode switch pools.
TillSimulator::Pool& TillSimulator::pool()
{
    Pool& p = dm_.session.IsOnline ? online_ : offline_;
    if (p.loaded) return p;
    Connection& c = dm_.current();
    const Dialect& d = c.dialect();
    // A null StopFlag counts as 0, so such goods stay on sale. The fixed order here and in the two
    // queries below ties a drawn index to the same row from run to run.
    QSqlQuery goods = c.exec(QStringLiteral("Select GoodsNo, GoodsCode, BarCode From JBGoods Where %1<>1 Order By GoodsNo")
                                 .arg(d.nullDefault(QStringLiteral("StopFlag"), QStringLiteral("0"))));
    while (goods.next())
        p.goods.push_back({goods.value(0).toString(), goods.value(1).toString(), goods.value(2).toString()});
    QSqlQuery cards = c.exec(QStringLiteral("Select CardsCode From QTCards Order By CardNo"));
    while (cards.next()) p.cards << cards.value(0).toString();
    // Validity dates are left out here; FindVoucher checks them when a voucher is drawn.
    QSqlQuery vouchers = c.exec(
        QStringLiteral("Select VoucherCode From QTVoucher Where IsBack Is Null Or IsBack=0 Order By VoucherCode"));
    while (vouchers.next()) p.vouchers << vouchers.value(0).toString();
    p.loaded = true;
    return p;
}

// Gives 0 to size - 1. An empty range also gives 0, without a draw, so callers must rule out an
// empty list before using the result as an index.
int TillSimulator::pick(int size)
{
    return size <= 0 ? 0 : int(rng_.bounded(quint32(size)));
}

// pick(100) gives 0 to 99, so 35 percent is met by 0 to 34. A chance of 0 is never met and 100
// always is.
bool TillSimulator::chance(int percent)
{
    return pick(100) < percent;
}

// Draws goods, looks them up by a text as a cashier would, and settles colour and size. Any stage
// that fails costs one attempt and starts over with new goods; nullopt means the attempts ran out
// or the pool is empty.
std::optional<QSqlRecord> TillSimulator::pickGoodsRow()
{
    Pool& p = pool();
    if (p.goods.empty()) return std::nullopt;
    const bool online = dm_.session.IsOnline;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const GoodsKey& g = p.goods[size_t(pick(int(p.goods.size())))];
        // What the cashier scans or types: the goods bar code, the goods code
        // or one of its colour/size bar codes.
        QString text = g.goodsCode;
        // Each way of entry has one chance in three; goods lacking the bar code drawn for them
        // fall back on the goods code.
        switch (pick(3)) {
        case 0:
            if (!g.barCode.isEmpty()) text = g.barCode;
            break;
        case 2: {
            QSqlQuery q = dm_.current().exec(
                QStringLiteral("Select BarCode From JBClothBarCode Where GoodsNo=:GoodsNo Order By BarCode"),
                {{QStringLiteral("GoodsNo"), g.goodsNo}});
            QStringList codes;
            while (q.next()) codes << q.value(0).toString();
            if (!codes.isEmpty()) text = codes.at(pick(int(codes.size())));
            break;
        }
        default:
            break;
        }
        if (text.trimmed().isEmpty()) continue;

        const QList<QSqlRecord> rows = online ? QueryServerGoods(dm_, text) : QueryLocalGoods(dm_, text);
        // The text may match several goods, so the row is picked by GoodsNo; without this the bill
        // could get other goods than those drawn.
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&g](const QSqlRecord& r) { return field(r, "GoodsNo") == g.goodsNo; });
        if (it == rows.end()) continue;
        QSqlRecord found = *it;
        // Stands in for the cashier's choice of colour or size with a random one; with nothing to
        // choose from it hands back an empty choice.
        const auto choose = [this](int intType, const QString& groupNo, const QString&) {
            const QList<ColorSizeChoice> choices = QueryColorSizeChoices(dm_, intType, groupNo);
            return choices.isEmpty() ? ColorSizeChoice{} : choices.at(pick(int(choices.size())));
        };
        if (!SettleColorSize(dm_, found, online, choose)) continue;
        return found;
    }
    return std::nullopt;
}

// Leaves `lineDiscount` as it was unless the card's price type carries a discount of its own.
// False means no usable card was drawn, and the bill goes on without one.
bool TillSimulator::attachCard(double& lineDiscount)
{
    Pool& p = pool();
    for (int attempt = 0; attempt < kAttempts && !p.cards.isEmpty(); ++attempt) {
        const std::optional<QSqlRecord> card = FindCard(dm_, p.cards.at(pick(int(p.cards.size()))));
        if (!card || CheckCardUsable(dm_, *card, clock_) != CardRefusal::None) continue;
        const bool saving = field(*card, "CardType") == QLatin1String("Saving card");
        // A saving card with nothing on it could not pay towards the bill.
        if (saving && card->value(card->indexOf(QStringLiteral("Amount"))).toDouble() <= 0) continue;

        // Must come before the session's card fields are read below.
        ApplyCardToSession(dm_, *card);
        const PosSession& s = dm_.session;
        bill_.dtsMain.setValue(0, QStringLiteral("CardCode"), s.CardCode);
        // The sale screen puts the card's discount into its discount entry.
        if (s.CardPriceType == QLatin1String("Total consumption discount")
            || s.CardPriceType == QLatin1String("User-define discount"))
            lineDiscount = s.CardDiscount;
        return true;
    }
    return false;
}

std::optional<std::pair<QString, double>> TillSimulator::pickVoucher(double receivable)
{
    Pool& p = pool();
    const QDate today = ServerNow(dm_, clock_).date();
    for (int attempt = 0; attempt < kAttempts && !p.vouchers.isEmpty(); ++attempt) {
        const int i = pick(int(p.vouchers.size()));
        const std::optional<FoundVoucher> v = FindVoucher(dm_, p.vouchers.at(i), today);
        if (!v) {
            p.vouchers.removeAt(i); // used or out of date: no use trying it again
            continue;
        }
        // The tender window refuses a voucher worth more than the receivable.
        if (v->amount <= receivable) return std::make_pair(v->code, v->amount);
    }
    return std::nullopt;
}

// Needs an open till. Returns false, with nothing counted, when the bill cannot be started, has no
// lines or is not saved; database errors are left to SellOneBill.
bool TillSimulator::ringUp()
{
    PosSession& s = dm_.session;
    OpenBillBuffers(dm_, bill_);
    bill_.intSerialNo = 1;
    if (!SetdtsMainValue(dm_, bill_, clock_)) return false;

    double discount = 100;
    // Comes before the goods, because the card's discount is passed on to each line.
    if (chance(kCardChance)) attachCard(discount);

    const int goodsLines = 1 + pick(kMaxGoodsLines);
    for (int i = 0; i < goodsLines; ++i) {
        const std::optional<QSqlRecord> found = pickGoodsRow();
        if (found) AddBillLine(dm_, bill_, *found, discount, 0, 1 + pick(kMaxQuantity), clock_);
    }
    // The returned goods are drawn independently of those sold, so the total can reach zero or
    // fall below it. That is why the tenders below check for a receivable above 0.
    if (chance(kReturnChance) && CheckRight(dm_, Right::ReturnGoods)) {
        const std::optional<QSqlRecord> found = pickGoodsRow();
        if (found) AddBillLine(dm_, bill_, *found, discount, 0, -1, clock_);
    }
    if (bill_.dtsDetail.isEmpty()) {
        showError(dm_, QStringLiteral("No goods could be rung up for the bill."));
        return false;
    }
    SumBill(dm_, bill_);

    // The payment screen: the receivable, an odd amount deducted, the tenders.
    const double amount = bill_.dtsMain.value(0, QStringLiteral("Amount")).toDouble();
    double receivable = ScreenAmount(bill_.dtsMain.value(0, QStringLiteral("RealAmount")).toDouble());
    // Takes off the part below a whole unit: 57.38 gives odd 0.38 and a receivable of 57.
    // ScreenAmount clears the binary remainder of the subtraction, so a whole amount compares
    // equal to 0 and is left alone.
    if (amount > 0 && chance(kDeductionChance) && CheckRight(dm_, Right::DecimalDeduction)) {
        const double odd = ScreenAmount(amount - std::floor(amount));
        if (odd != 0) receivable = ScreenAmount(amount - odd);
    }

    PaymentTenders tenders;
    tenders.cardKind = s.CardKind;
    QString voucherCode;
    if (s.CardKind == 2) {
        // The balance is read again from the card's row, and a card no longer found counts as
        // empty. With 80 due and 50.009 on the card, 50 is paid by card.
        const std::optional<QSqlRecord> card = FindCard(dm_, s.CardCode);
        const double balance = card ? card->value(card->indexOf(QStringLiteral("Amount"))).toDouble() : 0;
        if (receivable > 0) tenders.cardPayAmount = std::max(0.0, std::min(receivable, wholeCents(balance)));
    } else {
        // What is still open after each tender, so that voucher and bank card together cannot
        // exceed the receivable.
        double rest = receivable;
        if (s.Voucher && receivable > 0 && chance(kVoucherChance)) {
            if (const auto v = pickVoucher(receivable)) {
                tenders.voucherCode = voucherCode = v->first;
                tenders.voucherAmount = v->second;
                rest -= v->second;
            }
        }
        // The bank card takes 10 to 100 percent of the rest: with 50 left and a draw of 40 that is
        // 50 percent, or 25. The minimum keeps rounding to the cent from going above the rest.
        if (rest > 0 && chance(kBankCardChance))
            tenders.bankCardAmount = std::min(rest, ScreenAmount(rest * (10 + pick(91)) / 100.0));
    }
    WritePaymentFields(bill_.dtsMain, receivable, 0, tenders, ServerNow(dm_, clock_));

    // The counts below come after the save, so a refused bill adds nothing to them and its voucher
    // stays in the pool.
    if (!SavePosBill(dm_, bill_.dtsMain, bill_.dtsDetail, true)) return false;

    const double real = bill_.dtsMain.value(0, QStringLiteral("RealAmount")).toDouble();
    ++summary_.bills;
    summary_.amount += real;
    summary_.lines += bill_.dtsDetail.size();
    if (!bill_.dtsMain.value(0, QStringLiteral("CardCode")).toString().trimmed().isEmpty()) {
        ++summary_.cardBills;
        summary_.cardAmount += real;
    }
    if (!voucherCode.isEmpty()) {
        ++summary_.vouchers;
        // Keeps later bills from spending attempts on a voucher that has just been tendered.
        pool().vouchers.removeAll(voucherCode);
    }
    return true;
}

} // namespace zarel
