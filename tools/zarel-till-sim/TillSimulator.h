#pragma once

#include "checkout/PaymentSession.h"
#include "sales/SaleEntry.h"
#include "sync/Upload.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace zarel {

class Clock;
class StderrPrompter;
class LinkReturn;
class TDMFM;

// How a simulated till starts.
struct TillStartOptions {
    enum class Mode { FromSettings, Online, Offline };
    // FromSettings: online when the settings file names a server and an
    // administrator (ConnectSet.ServerName, ConnectSet.DBAName), else offline.
    Mode mode = Mode::FromSettings;
    // The cashier who logs in; empty: the demonstration cashier when the
    // account book holds demonstration data, else the start fails.
    QString cashierCode;
    QString password;
    // The shop a till without one takes (online only); empty: the first free shop.
    QString shopNo;
    // When set, the prefix (QTBill.PreNo) of this till's bill and shift
    // numbers, so that tills sharing a shop draw different numbers.
    QString billPrefix;
};

// What a simulated till does besides ringing up and paying bills.
struct TillActions {
    // Now and then a bill is held before it is paid and brought back at once
    // (losing its member card, as on the sale screen).
    bool holdBills = false;
    // Now and then a bill takes a return line from a recent bill.
    bool returnFromBills = false;
};

// What a run rang up: committed bills, their lines, amounts and tenders.
struct TillSimSummary {
    int bills = 0;          // committed
    int failed = 0;         // started but not committed
    double amount = 0;      // sum of RealAmount of the committed bills
    int lines = 0;          // lines of the committed bills
    int cardBills = 0;      // committed bills with a member card
    double cardAmount = 0;  // sum of RealAmount of those
    int vouchers = 0;       // vouchers tendered on committed bills
    double seconds = 0;     // time spent selling
    int held = 0;           // bills held (F10)
    int recalled = 0;       // held bills brought back (F11)
    int returns = 0;        // return lines from earlier bills (Ctrl+T) on committed bills
    int returnsRefused = 0; // return lines the commit refused (the goods had come back already), deleted
    int topUps = 0;         // top-ups the head office recorded
    double topUpAmount = 0; // their sum
    int offsets = 0;        // point offsets made
    double offsetPoints = 0; // their sum
    // One line of compact JSON with the fields above.
    QByteArray toJson() const;
};

// A till without windows: it runs the program's own start-up, shift, sale
// entry and payment objects (StartupSequence, ShiftDesk, SaleEntry,
// PaymentSession), answering their questions the way a cashier would from
// its options and a seeded random choice: settings, local file, server when
// online, shop, options, cashier login, take-over, random bills paid exactly.
// Messages go to `prompter`, the data module's.
class TillSimulator {
public:
    TillSimulator(TDMFM& dm, StderrPrompter& prompter, const Clock& clock, quint32 seed);
    // The bill's line rule points at this object: it stays where it is.
    ~TillSimulator();
    TillSimulator(const TillSimulator&) = delete;
    TillSimulator& operator=(const TillSimulator&) = delete;

    // Opens the till whose program folder is `programDir` (SysFile/ inside).
    // False after a message when any step of the start fails.
    bool OpenTill(const QString& programDir, const TillStartOptions& options);

    // Checks the cashier's rights to sell and, when no shift is on duty, takes
    // one over with the opening cash offered (0 when none is). False after the refusal's message.
    bool PrepareShift();

    // Rings up, pays exactly and commits one bill, adding it to the summary.
    // True when committed; a database error counts the bill as failed and,
    // online, runs the network fault handling (which may switch offline).
    bool SellOneBill();

    // Sells `count` bills one after the other; their time goes into seconds.
    void SellBills(int count);

    // Reads the goods, cards and vouchers the bills choose from now rather
    // than at the first bill (for runs timed from outside).
    void LoadChoices() { pool(); }

    // What the till does besides selling; none by default.
    void setActions(const TillActions& actions) { actions_ = actions; }

    // The member card window's top-up and point offsetting on card `code`,
    // `count` times each by `amount` (0 times: not at all). False when the
    // card is not found or a command was refused or failed (its message shown).
    bool TopUpCard(const QString& code, int count, double amount);
    bool OffsetCardPoints(const QString& code, int count, double points);

    // Hands over the shift on duty as the main menu does (ShiftDesk): the
    // drawer, the shift closed and its drawer amount kept as the next opening
    // offer, then online the upload. False after the refusal's message.
    bool HandOver();

    // The sale screen's Ctrl+S: in linked-net sale (else the refusal's
    // message and nullopt) the local bills and closed shift records go up,
    // after a background upload still running.
    std::optional<UploadCounts> Upload();

    const TillSimSummary& summary() const { return summary_; }

private:
    struct GoodsKey {
        QString goodsNo, goodsCode, barCode;
    };
    // Master data keys of one work mode's database, loaded on first use.
    struct Pool {
        std::vector<GoodsKey> goods;
        QStringList cards;
        QStringList vouchers;
        bool loaded = false;
    };

    class Chooser;
    friend class Chooser;

    Pool& pool();
    int pick(int size);
    bool chance(int percent);
    // Rings up one random goods item through the goods entry; false when
    // none could be found.
    bool addRandomGoods(double quantity, double discount);
    // A usable member card put on the bill; false when none was found.
    bool attachCard(double& lineDiscount);
    // A voucher the voucher window finds; nullopt when none was found.
    std::optional<std::pair<QString, double>> pickVoucher(PaymentSession& payment);
    bool ringUp();
    // The payment screen, after the saving card window for a saving card:
    // tenders, OK, and the cash taken instead of a voucher or card balance
    // another till spent meanwhile.
    PaymentSession::OkResult pay(PaymentSession& payment);
    // Deletes the bill's return lines from earlier bills; gives how many.
    int dropReturnLines();
    // Holds the bill being rung up and brings it back (F10, F11).
    void holdAndRecall();
    // A return line from a random recent sold line (Ctrl+T).
    void returnFromBill();
    // The card window's lookup of `code` as the simulated cashier types it.
    bool findCard(const QString& code);

    TDMFM& dm_;
    StderrPrompter& prompter_;
    const Clock& clock_;
    QRandomGenerator rng_;
    Pool online_, offline_;
    TillSimSummary summary_;
    TillActions actions_;
    SaleEntry entry_;
    // Back online by itself after a fault, checked before each bill.
    std::unique_ptr<LinkReturn> linkReturn_;
};

} // namespace zarel
