#include "checkout/PaymentSession.h"

#include "app/PosError.h"
#include "data/NetworkFault.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/Startup.h"
#include "cards/Cards.h"
#include "checkout/BillCommit.h"
#include "checkout/TenderRules.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "devices/CashDrawer.h"
#include "devices/PoleDisplay.h"
#include "devices/SerialDisplay.h"
#include "operators/Operators.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"
#include "sales/EntryLimits.h"

namespace zarel {

namespace {

double headerAmount(const BillBuffer& header, const char* field)
{
    return header.value(0, QLatin1String(field)).toDouble();
}

} // namespace

PaymentSession::PaymentSession(TDMFM& dm, const Clock& clock, BillBuffer& header, BillBuffer& lines)
    : dm_(dm)
    , clock_(clock)
    , header_(header)
    , lines_(lines)
{
}

void PaymentSession::open(double cardPayAmount, double cashAmount)
{
    finished_ = false;
    printReceipt_ = true;
    tenders_ = PaymentTenders{};
    tenders_.cardKind = dm_.session.CardKind;
    tenders_.cardPayAmount = cardPayAmount;
    cashAmount_ = cashAmount;
    amountDue_ = PayAmount(headerAmount(header_, "RealAmount"));
    if (savingCard())
        setPayment(PayAmount(cardPayAmount + cashAmount));
    else
        setPayment(std::nullopt);
}

bool PaidFromSavingCard(const PosSession& session)
{
    return !session.CardCode.isEmpty() && session.CardKind == CardKind::Saving;
}

bool PaymentSession::savingCard() const
{
    return PaidFromSavingCard(dm_.session);
}

double PaymentSession::billAmount() const
{
    return headerAmount(header_, "Amount");
}

double PaymentSession::change() const
{
    return payment_ ? PayAmount(*payment_ - amountDue_) : 0.0;
}

void PaymentSession::setPayment(std::optional<double> amount)
{
    payment_ = amount;
    if (!amount) return;
    dm_.session.ReceivedAmount = *amount;
    dm_.session.ChangeAmount = *amount - amountDue_;
}

double PaymentSession::cashDue() const
{
    return PayAmount(amountDue_ - tenders_.cardPayAmount);
}

std::optional<double> PaymentSession::cashHanded() const
{
    if (!payment_) return std::nullopt;
    return PayAmount(*payment_ - tenders_.cardPayAmount);
}

void PaymentSession::setCashHanded(std::optional<double> cash)
{
    setPayment(cash ? std::optional<double>(PayAmount(tenders_.cardPayAmount + *cash)) : std::nullopt);
}

double SavingCardBalance(TDMFM& dm)
{
    // The balance as it is now, not as it was when the card was put on the
    // bill: another till may have spent from the card since.
    const std::optional<QSqlRecord> card = FindCard(dm, dm.session.CardCode);
    return card ? card->value(QStringLiteral("Amount")).toDouble() : 0.0;
}

double PaymentSession::savingCardBalance()
{
    return SavingCardBalance(dm_);
}

namespace {

// A refused tender: the box to correct, when asked for.
bool refuseIn(PaymentSession::TenderBox box, PaymentSession::TenderBox* refused)
{
    if (refused) *refused = box;
    return false;
}

} // namespace

bool PaymentSession::takeSavingCard(double card, double cash, TenderBox* refused)
{
    if (refused) *refused = TenderBox::None;
    if (!SavingCardPartAcceptable(dm_.prompter, card, savingCardBalance())) return refuseIn(TenderBox::Card, refused);
    if (!SavingCardTotalAcceptable(dm_.prompter, billAmount(), card, cash)) return refuseIn(TenderBox::Cash, refused);
    setSavingCard(card, cash);
    return true;
}

void PaymentSession::setSavingCard(double card, double cash)
{
    tenders_.cardPayAmount = card;
    cashAmount_ = cash;
    setPayment(PayAmount(card + cash));
}

bool PaymentSession::mayTakeBankCardOrVoucher()
{
    if (!savingCard()) return true;
    ShowHint(dm_, QStringLiteral("A bill paid from a saving card takes no bank card or voucher: pay the rest of it "
                                 "in cash [F2]."));
    return false;
}

bool PaymentSession::takeBankCardAndVoucher(double bankCard, const QString& voucherCode, double voucher, double cash,
                                            TenderBox* refused)
{
    if (refused) *refused = TenderBox::None;
    if (!mayTakeBankCardOrVoucher()) return false;
    if (!VoucherPartAcceptable(dm_.prompter, voucher, amountDue_)) return refuseIn(TenderBox::Voucher, refused);
    if (!BankCardPartAcceptable(dm_.prompter, bankCard, amountDue_)) return refuseIn(TenderBox::BankCard, refused);
    if (!BankCardTotalAcceptable(dm_.prompter, amountDue_, bankCard + voucher + cash))
        return refuseIn(TenderBox::Cash, refused);
    setBankCardAndVoucher(QString(), bankCard, voucherCode, voucher, cash);
    return true;
}

std::optional<FoundVoucher> PaymentSession::findVoucher(const QString& typed)
{
    const QString code = typed.trimmed();
    if (code.isEmpty()) {
        dm_.prompter.message(QStringLiteral("hint"), PromptIcon::Information, QStringLiteral("The code can not be empty!"));
        return std::nullopt;
    }
    // Validity is by calendar day: the head office's day online, the till's
    // own offline.
    const std::optional<FoundVoucher> voucher = FindVoucher(dm_, code, BillNow(dm_, clock_).date());
    if (!voucher) ShowHint(dm_, QStringLiteral("The voucher can not  be found !"));
    return voucher;
}

void PaymentSession::setBankCardAndVoucher(const QString& bankCardNo, double bankCard, const QString& voucherCode,
                                           double voucher, double cash)
{
    tenders_.bankCardNo = bankCardNo;
    tenders_.voucherCode = voucherCode;
    tenders_.voucherAmount = voucher;
    tenders_.bankCardAmount = bankCard;
    cashAmount_ = cash;
    setPayment(PayAmount(bankCard + cash + voucher));
}

bool PaymentSession::mayDeduct()
{
    if (CheckRight(dm_, Right::DecimalDeduction)) return true;
    ShowHint(dm_, QStringLiteral("Sorry, You are not authorized to decimal deduction!"));
    return false;
}

void PaymentSession::deduct(double deduction)
{
    if (deduction == 0) return;
    amountDue_ = PayAmount(billAmount() - deduction);
    setPayment(payment_);
}

PaymentSession::OkResult PaymentSession::ok()
{
    if (finished_) return OkResult::Committed;
    if (!payment_) {
        // The first OK proposes the exact amount; the next one saves.
        setPayment(amountDue_);
        return OkResult::ProposedExact;
    }
    if (const QString beyond = AmountLimitRefusal(*payment_); !beyond.isEmpty()) {
        ShowHint(dm_, beyond);
        return OkResult::Refused;
    }
    const double receivable = amountDue_;
    const double back = change();
    if (back < 0) {
        ShowHint(dm_, QStringLiteral("The amount of client payment input can not be less than the account receivable!"));
        return OkResult::Refused;
    }

    tenders_.cardKind = dm_.session.CardKind;
    // Paid again after the link broke under the commit, the bill keeps the
    // time of that attempt: a head office that stored it holds that time,
    // and the upload knows the bill by it.
    const QDateTime when = linkAttemptAt_.isValid() ? linkAttemptAt_ : BillNow(dm_, clock_);
    WritePaymentFields(header_, receivable, back, tenders_, when);
    cashAmount_ = headerAmount(header_, "CashAmount");

    const bool online = dm_.session.IsOnline;
    if (!SavePosBill(dm_, header_, lines_, clock_)) {
        ShowError(dm_, QStringLiteral("Saving the bill has failed!"));
        // A head office that stopped answering under the commit takes the
        // network fault road now: the bill keeps its number, and the next OK
        // stores it offline, or online once the head office was asked
        // whether the broken attempt stored it.
        failedOnLink_ = online && !dm_.ProbeConnection(dm_.conServer());
        if (failedOnLink_) {
            linkAttemptAt_ = when;
            HandleNetworkFault(dm_);
        }
        return OkResult::Failed;
    }
    failedOnLink_ = false;
    dm_.session.ReceivedAmount = back + receivable;
    dm_.session.ChangeAmount = back;
    finished_ = true;
    return OkResult::Committed;
}

void PaymentSession::driveDevices(const Devices& devices)
{
    // Each device call reads its own "present" key (HaveScreen, HaveCashBox,
    // HavePrinter) and does nothing without it. Every device gets its turn
    // whatever the ones before it did (each gives up within the port
    // time-out), and what failed is told in one box for the bill.
    SerialDisplay& pole = devices.poleLine ? *devices.poleLine : SerialDisplay::process();
    const QString& settings = dm_.session.SettingsPath;
    QStringList failures;
    bool poleFailed = false;
    const auto show = [&](int kind, double amount) {
        if (poleFailed) return;
        // A line given up on at an earlier bill is tried again.
        if (pole.openPath().isEmpty()) OpenPoleDisplay(settings, pole);
        if (ShowOnPoleDisplay(settings, kind, amount, &dm_.prompter, pole)) return;
        poleFailed = true;
        failures << QStringLiteral("Client's display: ") + pole.lastError();
    };
    const auto attempt = [&](const QString& device, const std::function<void()>& step) {
        try {
            step();
        } catch (const PosError& e) {
            failures << device + e.text();
        }
    };

    show(PoleAmountReceived, payment_.value_or(0.0));
    attempt(QStringLiteral("Cash drawer: "), [&] { OpenCashDrawer(dm_.session, dm_.prompter); });
    if (printReceipt_ && devices.printReceipt)
        attempt(QStringLiteral("Receipt printer: "), [&] { devices.printReceipt(dm_, header_, lines_); });
    show(PoleChange, dm_.session.ChangeAmount);
    if (!failures.isEmpty()) dm_.prompter.error(DeviceFailureText(failures));
}

QString DeviceFailureText(const QStringList& failures)
{
    return QStringLiteral("The bill is stored, but a device did not work:\r\n") + failures.join(QStringLiteral("\r\n"))
           + QStringLiteral("\r\nThe next bill tries the device again.");
}

} // namespace zarel
