#pragma once

#include "app/TfrmRootFullSreen.h"
#include "sales/BillBuffer.h"
#include "sales/SaleEntry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;
class QTableView;

namespace zarel {

class LinkReturn;

class BillLinesModel;
class Clock;
class SaleEntryFields;
class SaleErrorHook;
class SaleKeyDispatcher;
class TDMFM;
class TillStatusLine;
struct Guide;

// The sale screen "Sales", where the cashier rings up a bill. Full screen,
// driven from the keyboard: the four entry fields (goods, quantity, price,
// discount), the grid of the bill lines and the command keys, most of which
// also have a clickable label. The screen owns the bill being rung up; a new
// bill starts when it opens and after each deleted bill. Closing it (Esc
// answered Yes) discards an unfinished bill. While it is open it holds the
// application's error hook, which turns a lost head office link into
// off-net work. Open it with exec(); it checks right 3 itself and closes at
// once without it.
class TfrmQTSale : public TfrmRootFullSreen {
    Q_OBJECT
public:
    // `dm` and `clock` must outlive the screen.
    TfrmQTSale(TDMFM& dm, const Clock& clock, QWidget* parent = nullptr);
    ~TfrmQTSale() override;

    TDMFM& dm;
    const Clock& clock;

    // The sale's rules and commands, and the bill being rung up.
    SaleEntry entry;
    // The bill being rung up (header dtsMain, lines dtsDetail, line counter).
    SaleBill& bill;
    // Whether leaving an entry field or the grid takes the focus back to the
    // goods entry.
    bool blnGoodsFocus = true;

    // Header
    QPushButton* btnShowTaskbar;
    QLabel* lblShopCode;
    QLabel* lblShoName;
    QLabel* lblConnectSever; // the work mode
    QLabel* lblOrderNo;
    QLabel* lblStoreNAme;
    QLabel* lblCarshier;
    QLabel* lblEmployee;
    // Lines
    QTableView* dbgDetail;
    // Entry fields
    QLineEdit* suiEdtGoods;
    QLineEdit* suiEdtQuntity;
    QLineEdit* suiEdtPrice;
    QLineEdit* suiEdtDiscount;
    // Bill and previous bill figures
    QLabel* lblCardCode;
    QLabel* lblPriceType;
    QLabel* lblTotalQty;
    QLabel* lblAmount;
    QLabel* lblPRealAmount;
    QLabel* lblPClientAmount;
    QLabel* lblPChangeAmount;
    // Work mode, shop, cashier, shift and what waits for upload.
    TillStatusLine* statusLine;
    // The way back online after a fault (the main menu's); null: none.
    // Set before the screen is shown.
    void setLinkReturn(LinkReturn* linkReturn);
    LinkReturn* linkReturn() const { return linkReturn_; }
    // At an empty bill: back to linked-net sale when the head office
    // answers again after a fault.
    void returnOnlineIfAnswering();

    BillLinesModel& linesModel() const { return *model_; }

    // The screen settings when shown: mode label, focus on the goods entry,
    // entries "1" and "100", line counter 1, no bill discount, no card labels.
    void InitForm();
    // The entries and labels of a fresh bill: quantity "1", price and goods
    // empty, discount "100", line counter 1, card labels empty, totals "0".
    void ClearLblEdtValue();
    // Draws a new header (SetdtsMainValue) and shows its labels; false (and
    // labels unchanged) when no bill number could be had.
    bool startBill();
    // The header's labels: bill number, shop, warehouse, cashier, no guide.
    void showBillLabels();
    // Starts the next bill: lines emptied, new header, entries cleared.
    void newBill();
    // The totals pass and the total labels.
    void showTotals();
    // The total labels of the last totals pass.
    void showTotalLabels();
    // The command labels with the key each command has now.
    void showCommandKeys();
    // "Linked-Net Sale" or `offlineText` in lblConnectSever for the mode.
    void showWorkMode(const QString& offlineText = QStringLiteral("Off-net sale"));
    // A bill brought back from the held bills: its number, its guide (or
    // none) and its totals.
    void showRecalledBill();
    // Puts `guide` on the bill: header EmployeeNo, the label and the session.
    void showGuide(const Guide& guide);

    // Gives `entry` the focus and selects its text.
    void focusEntry(QLineEdit* entry);
    // True when the grid or an editor inside it has the focus.
    bool gridHasFocus() const;
    // Closes the screen without asking.
    void closeScreen();

    // Esc: " Are you sure to exit the Front sales system?"; Yes closes.
    void reject() override;
    void done(int result) override;

protected:
    bool formKeyDown(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildLayout();
    void shareGridWidth();
    void FormShow();

    // A command label, its text for the default keys and its commands.
    struct ShownKeys {
        QLabel* label;
        QString defaultText;
        QStringList commands;
    };
    QList<ShownKeys> commandLabels_;
    bool shown_ = false;
    LinkReturn* linkReturn_ = nullptr;
    std::unique_ptr<BillLinesModel> model_; // after `bill`: it watches the lines
    std::unique_ptr<SaleErrorHook> hook_;
    std::unique_ptr<SaleKeyDispatcher> keys_;
    std::unique_ptr<SaleEntryFields> entries_;
};

} // namespace zarel
