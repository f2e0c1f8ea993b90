/*
 * Turns key presses and label clicks into the sale screen's commands and carries them out on the
 * bill, the entries and the grid. A pressed key is looked up in the current key table, a label's
 * key in the default one, and both lead to runCommand, whose result says whether the key is used
 * up. A key without a command goes to gridKeyDown while the grid has the focus. Commands that move
 * the focus set blnGoodsFocus first, since SaleEntryFields reads it during the move to decide
 * where the focus may stay.
 */
#include "sales/SaleKeyDispatcher.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "app/TillStatus.h"
#include "app/TillStatusLine.h"
#include "sync/LinkReturn.h"
#include "cards/TfrmSelectCards.h"
#include "checkout/PaymentSession.h"
#include "checkout/TfrmCardPay.h"
#include "checkout/TfrmQTXSPay.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/TDMFM.h"
#include "devices/ReceiptPrinting.h"
#include "devices/TfrmDoubelScreen.h"
#include "operators/Operators.h"
#include "sales/BillLinesModel.h"
#include "sales/BillRules.h"
#include "sales/Guides.h"
#include "sales/TfrmHaltSaleOrder.h"
#include "sales/SaleKeyMap.h"
#include "operators/ScreenLock.h"
#include "operators/TfrmLockScreen.h"
#include "settings/TfrmFunKeySet.h"
#include "sales/TfrmQTSale.h"
#include "sales/TfrmQTback.h"
#include "sales/TfrmSelectEmployee.h"
#include "shifts/ShiftCommands.h"
#include "sync/TfrmDownloadOptions.h"
#include "sync/Upload.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QUrl>

#include <functional>

namespace zarel {

namespace {

const QString kHelpFile = QStringLiteral("Zarel Software's Instruction(Front).chm");

} // namespace

SaleKeyDispatcher::SaleKeyDispatcher(TfrmQTSale& screen)
    : s_(screen)
{
    reloadKeys();
}

// A false result leaves the key unused, so that an open cell editor can still handle Del.
bool SaleKeyDispatcher::deleteFromGrid()
{
    // Only the grid itself: inside an open cell Del edits the text.
    if (QApplication::focusWidget() != s_.dbgDetail) return false;
    deleteLine();
    return true;
}

bool SaleKeyDispatcher::FormKeyDown(QKeyEvent* event)
{
    // Assigned only when dispatch returns, so a command broken off by an error leaves the key
    // reported as unused.
    bool used = false;
    ReportErrors([&] { used = dispatch(event); });
    return used;
}

void SaleKeyDispatcher::sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // A label names its command by the command's default key, whatever key
    // the key table gives the command now.
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    static const SaleKeyMap defaults;
    const QString command = defaults.commandOf(key, modifiers);
    ReportErrors([&] {
        // A key that has no default command is treated like a real key press: current key table
        // first, then the grid. The event lives on the stack, so handlers must not keep the
        // pointer.
        if (command.isEmpty()) dispatch(&event);
        else runCommand(command, &event);
    });
}

bool SaleKeyDispatcher::hasLines() const
{
    return s_.entry.hasLines();
}

void SaleKeyDispatcher::reloadKeys()
{
    // A local file without the key table leaves every command on its
    // default key.
    SaleKeyMap keys;
    // Only a DbError falls back to the defaults; any other exception leaves before the assignment
    // and keys_ stays as it was.
    try {
        keys.load(s_.dm.conClient());
    } catch (const DbError&) {
    }
    keys_ = keys;
}

bool SaleKeyDispatcher::dispatch(QKeyEvent* event)
{
    // The key table comes before the grid's own keys, so a command assigned to Tab, for example,
    // hides the grid's Tab handling unless its handler passes the key on.
    const QString command = keys_.commandOf(event->key(), event->modifiers());
    if (!command.isEmpty()) return runCommand(command, event);
    if (s_.gridHasFocus()) return gridKeyDown(event);
    return false;
}

bool SaleKeyDispatcher::runCommand(const QString& command, QKeyEvent* event)
{
    // Read before the handler runs, because many handlers move the focus. The handler table below
    // is static and built once, so its lambdas take the dispatcher as an argument; a captured one
    // would tie them to the first dispatcher.
    const bool inGrid = s_.gridHasFocus();
    // The command handlers by FuncKeySet name; true when the key is used up.
    static const QHash<QString, std::function<bool(SaleKeyDispatcher&, QKeyEvent*, bool)>> handlers = {
        {QStringLiteral("ShoppingGuide"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.shoppingGuide(); return true; }},
        {QStringLiteral("BillDiscount"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.billDiscount(); return true; }},
        {QStringLiteral("MemberCard"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.memberCard(); return true; }},
        {QStringLiteral("GoodsEntry"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.goodsEntry(); return true; }},
        // While the grid has the focus the entry commands leave the key to it.
        {QStringLiteral("QuantityEntry"), [](SaleKeyDispatcher& d, QKeyEvent* e, bool grid) {
             // gridKeyDown goes by the key and not by the command, so a key other than Delete, F7,
             // F8 or Tab comes back unused.
             if (grid) return d.gridKeyDown(e);
             d.quantityEntry();
             return true;
         }},
        {QStringLiteral("Help"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.help(); return true; }},
        {QStringLiteral("PriceEntry"), [](SaleKeyDispatcher& d, QKeyEvent* e, bool grid) {
             // With the grid focused, F7 on this command opens or closes the Price column there
             // instead of moving to the price entry.
             if (grid) return d.gridKeyDown(e);
             d.priceEntry();
             return true;
         }},
        {QStringLiteral("LineDiscount"), [](SaleKeyDispatcher& d, QKeyEvent* e, bool grid) {
             if (grid) return d.gridKeyDown(e);
             d.lineDiscount();
             return true;
         }},
        {QStringLiteral("Present"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.present(); return true; }},
        {QStringLiteral("HaltBill"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.holdBill(); return true; }},
        {QStringLiteral("GetHaltBill"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.recallHeldBill(); return true; }},
        {QStringLiteral("Gathering"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.payment(); return true; }},
        {QStringLiteral("DualScreen"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.dualScreen(); return true; }},
        {QStringLiteral("TakeCash"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.takeCash(); return true; }},
        {QStringLiteral("ReturnGoods"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.returnGoods(); return true; }},
        {QStringLiteral("EditQuantities"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) {
             // Keeps the current cell (keepColumn), where EditQuantity below moves to the Quantity
             // column. On an empty bill nothing happens, yet the key is still used up.
             if (d.hasLines()) d.editInGrid("Quantity", true, true);
             return true;
         }},
        {QStringLiteral("DeleteBill"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.deleteBill(); return true; }},
        {QStringLiteral("FunctionKeys"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.functionKeys(); return true; }},
        {QStringLiteral("LockMachine"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.lockMachine(); return true; }},
        {QStringLiteral("UploadData"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.upload(); return true; }},
        {QStringLiteral("DownloadData"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.download(); return true; }},
        {QStringLiteral("DesignReceipt"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) {
             DesignReceiptTemplate(d.s_.dm, d.s_.bill.dtsDetail, &d.s_);
             return true;
         }},
        {QStringLiteral("SwitchWorkMode"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.switchWorkMode(); return true; }},
        // The arrow keys' editing: the focused control moves by the key as well.
        {QStringLiteral("EditQuantity"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) {
             if (d.hasLines()) d.editInGrid("Quantity", true);
             return false;
         }},
        {QStringLiteral("EditPrice"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) {
             // Without the permission the grid still takes the focus and the cell still moves to
             // Price; only the editing stays shut.
             if (d.hasLines()) d.editInGrid("Price", d.s_.entry.mayEditInGrid(QStringLiteral("Price")));
             return false;
         }},
        {QStringLiteral("EditDiscount"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) {
             if (d.hasLines()) d.editInGrid("Discount", d.s_.entry.mayEditInGrid(QStringLiteral("Discount")));
             return false;
         }},
        {QStringLiteral("EditMemo"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) {
             // Unlike the three commands above, this one uses the key up, so the focused control
             // does not move by it as well.
             if (d.hasLines()) d.editInGrid("Memo", true);
             return true;
         }},
        {QStringLiteral("ExitSystem"), [](SaleKeyDispatcher& d, QKeyEvent*, bool) { d.exitScreen(); return true; }},
        {QStringLiteral("DeleteLine"), [](SaleKeyDispatcher& d, QKeyEvent*, bool grid) { return grid && d.deleteFromGrid(); }},
    };
    const auto handler = handlers.constFind(command);
    // A command name without a handler here counts as an unused key.
    if (handler == handlers.constEnd()) return false;
    return (*handler)(*this, event, inGrid);
}

// Handles the grid's fixed keys. It is reached from dispatch for keys without a command, and from
// the quantity, price and discount commands while the grid has the focus.
bool SaleKeyDispatcher::gridKeyDown(QKeyEvent* event)
{
    BillLinesModel& model = s_.linesModel();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Delete:
        // Ctrl+Del deletes no line and is passed on.
        if (mods.testFlag(Qt::ControlModifier)) return false;
        return deleteFromGrid();
    case Qt::Key_F7:
        // The permission is asked at each press: when it is missing, the same key makes the column
        // read-only. Other columns keep their state, unlike with editOnly.
        model.setColumnEditable(QStringLiteral("Price"), s_.entry.mayChangePrice());
        return true;
    case Qt::Key_F8:
        model.setColumnEditable(QStringLiteral("Discount"), s_.entry.mayDiscountLines());
        return true;
    case Qt::Key_Tab: {
        const QString field = BillLinesModel::fieldAt(s_.dbgDetail->currentIndex().column());
        static const char* const editing[] = {"Quantity", "Price", "Discount", "Memo"};
        for (const char* f : editing) {
            if (field.compare(QLatin1String(f), Qt::CaseInsensitive) != 0) continue;
            // Must come before setFocus: that call runs SaleEntryFields::gridLeft, which totals
            // the bill and closes the grid with the flag set, but takes the focus back into the
            // grid without it. In columns outside the list Tab returns false.
            s_.blnGoodsFocus = true;
            s_.suiEdtGoods->setFocus();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

void SaleKeyDispatcher::editInGrid(const char* field, bool allowed, bool keepColumn)
{
    // Cleared first, because the goods entry would otherwise take the focus back as soon as the
    // grid received it.
    s_.blnGoodsFocus = false;
    BillLinesModel& model = s_.linesModel();
    model.editOnly(allowed ? QLatin1String(field) : QString());
    // Needed on each call, since gridLeft switches all edit triggers off when the grid is left.
    s_.dbgDetail->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                  | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    if (!keepColumn) {
        int row = s_.dbgDetail->currentIndex().row();
        // The view's current row comes first, then the buffer's, then the first row: -1 in the
        // view and 2 in the buffer gives row 2, -1 in both gives row 0.
        if (row < 0) row = s_.bill.dtsDetail.current();
        if (row < 0) row = 0;
        s_.dbgDetail->setCurrentIndex(model.index(row, BillLinesModel::columnOf(QLatin1String(field))));
    }
    s_.dbgDetail->setFocus();
}

void SaleKeyDispatcher::shoppingGuide()
{
    TfrmSelectEmployee dialog(s_.dm, &s_);
    dialog.exec();
    if (!dialog.blnSave || dialog.strResult.isEmpty()) return;
    // A number that matches no guide leaves the screen's guide as it was.
    if (const std::optional<Guide> guide = QueryGuide(s_.dm, GuideColumn::EmployeeNo, dialog.strResult))
        s_.showGuide(*guide);
}

void SaleKeyDispatcher::billDiscount()
{
    // Shares the discount entry with lineDiscount; the two differ only in the permission they ask
    // for. A refusal here leaves the focus where it is.
    if (!s_.entry.mayGiveBillDiscount()) return;
    s_.blnGoodsFocus = false;
    s_.focusEntry(s_.suiEdtDiscount);
}

void SaleKeyDispatcher::memberCard()
{
    // Only OK takes the card; Esc or Cancel leave the bill as it was.
    const std::optional<SaleEntry::CardTaken> taken = s_.entry.chooseMemberCard([this] {
        TfrmSelectCards dialog(s_.dm, s_.clock, &s_);
        return dialog.exec() == QDialog::Accepted;
    });
    if (!taken) return;
    // The labels are read from the session after chooseMemberCard has returned a card, so they
    // show the card now in force. The discount entry changes only when the card brought a bill
    // discount.
    const PosSession& session = s_.dm.session;
    s_.lblCardCode->setText(session.CardCode);
    s_.lblPriceType->setText(session.CardPriceType);
    if (taken->billDiscount) s_.suiEdtDiscount->setText(ShortestDecimal(*taken->billDiscount));
}

void SaleKeyDispatcher::goodsEntry()
{
    // With the flag set, a valid quantity, price or discount left on the way here also goes
    // through leaveCheck's return to the goods entry.
    s_.blnGoodsFocus = true;
    s_.focusEntry(s_.suiEdtGoods);
}

void SaleKeyDispatcher::quantityEntry()
{
    // Cleared before the move, or leaving the goods entry would bring the focus straight back to
    // it.
    s_.blnGoodsFocus = false;
    s_.focusEntry(s_.suiEdtQuntity);
}

void SaleKeyDispatcher::help()
{
    QString folder = s_.dm.session.ProgramDir;
    // Without a program folder in the session, the help file is looked for beside the running
    // program.
    if (folder.isEmpty()) folder = QCoreApplication::applicationDirPath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(folder).filePath(kHelpFile)));
}

void SaleKeyDispatcher::priceEntry()
{
    if (!s_.entry.mayChangePrice()) return;
    s_.blnGoodsFocus = false;
    s_.focusEntry(s_.suiEdtPrice);
}

void SaleKeyDispatcher::lineDiscount()
{
    if (!s_.entry.mayGiveLineDiscount()) return;
    s_.blnGoodsFocus = false;
    s_.focusEntry(s_.suiEdtDiscount);
}

void SaleKeyDispatcher::present()
{
    // The bill's totals follow the line at once.
    if (s_.entry.present()) s_.showTotals();
}

void SaleKeyDispatcher::holdBill()
{
    if (!s_.entry.holdBill()) return;
    // The bill labels are redrawn only when the entry has a bill number after the hold; the entry
    // values are cleared in both cases.
    if (s_.entry.hasBillNumber()) s_.showBillLabels();
    s_.ClearLblEdtValue();
}

void SaleKeyDispatcher::recallHeldBill()
{
    const auto pick = [this]() -> std::optional<HeldBillChoice> {
        TfrmHaltSaleOrder dialog(s_.dm, &s_);
        dialog.exec();
        // The dialog answers through blnSave, not through exec's result; nullopt tells
        // recallHeldBill that nothing was picked.
        if (!dialog.blnSave) return std::nullopt;
        return HeldBillChoice{dialog.strHalOrderNo, dialog.strEmployeeNo};
    };
    if (!s_.entry.recallHeldBill(pick)) return;
    s_.showRecalledBill();
}

void SaleKeyDispatcher::payment()
{
    if (!s_.entry.mayPay()) return;
    // Moving to the goods entry first makes SaleEntryFields finish the field being left: an entry
    // is checked, and the grid is totalled and closed. Opening the payment window would not do
    // this, because focusChanged ignores moves to another window. showTotals then works on the
    // result.
    s_.blnGoodsFocus = true;
    s_.suiEdtGoods->setFocus();
    s_.showTotals();

    BillBuffer& header = s_.bill.dtsMain;
    TfrmQTXSPay pay(s_.dm, s_.clock, header, s_.bill.dtsDetail, &s_);
    // Opened before the window is shown, because the payment itself tells whether the card step
    // has to come first.
    PaymentSession& payment = pay.openPayment();
    if (payment.savingCard()) {
        // The card part and make-up cash are agreed before the payment screen.
        TfrmCardPay card(s_.dm, payment, &s_);
        card.exec();
        // Leaving here or at the unfinished payment below skips newBill, so the current bill stays
        // on the screen.
        if (!card.blnOK) return;
    }
    pay.exec();
    if (!pay.blnFinish()) return;
    s_.newBill();
    // Written after newBill, so that nothing it resets can wipe the amounts of the sale just
    // finished. The pay window is closed by now but exists until this method ends, so its fields
    // can still be read.
    s_.lblPRealAmount->setText(pay.suiEdtAmount->text().trimmed());
    s_.lblPClientAmount->setText(pay.suiEdtReciveAmount->text().trimmed());
    s_.lblPChangeAmount->setText(pay.suiEdtBackAmount->text().trimmed());
}

void SaleKeyDispatcher::takeCash()
{
    TakeCash(s_.dm, s_.clock, &s_);
}

void SaleKeyDispatcher::returnGoods()
{
    const auto pick = [this]() -> std::optional<ReturnChoice> {
        TfrmQTback dialog(s_.entry, &s_);
        dialog.exec();
        // An empty order number is the dialog's sign that no bill was chosen; exec's result is not
        // used.
        if (dialog.strROrderNo.isEmpty()) return std::nullopt;
        return ReturnChoice{dialog.strROrderNo, dialog.strRSerilNo};
    };
    if (!s_.entry.returnFromBill(pick)) return;
    s_.lblEmployee->setText(s_.dm.session.EmployeeName);
    s_.showTotals();
}

void SaleKeyDispatcher::deleteBill()
{
    if (!s_.dm.prompter.ask(QStringLiteral("Hint"), PromptIcon::Question,
                            QStringLiteral("Are you sure to delete this bill?")))
        return;
    s_.newBill();
}

void SaleKeyDispatcher::dualScreen()
{
    ShowDualScreen(s_.dm.session, s_.dm.prompter, &s_);
}

void SaleKeyDispatcher::functionKeys()
{
    {
        // The inner block destroys the dialog before the keys are read again. They are read again
        // even when nothing was saved, which just loads the same table.
        TfrmFunKeySet dialog(s_.dm, &s_);
        dialog.exec();
    }
    // A key saved in the dialog works at once, and the labels show it.
    reloadKeys();
    s_.showCommandKeys();
}

void SaleKeyDispatcher::lockMachine()
{
    ScreenLock lock(s_.dm.session, s_.dm.prompter);
    LockTill(lock, &s_);
}

void SaleKeyDispatcher::upload()
{
    if (!s_.entry.mayUpload()) return;
    // linkReturn may be null, and then there is no upload to wait for. The wait must stay ahead of
    // UploadData.
    if (s_.linkReturn()) s_.linkReturn()->waitForUpload(); // never two uploads side by side
    s_.statusLine->showMoved(UploadResultText(UploadData(s_.dm)));
}

void SaleKeyDispatcher::download()
{
    if (!s_.entry.mayDownload()) return;
    TfrmDownloadOptions options(s_.dm, &s_);
    options.exec();
    // Mode 0 means that nothing was downloaded, and the status line keeps its text.
    if (options.downloadedMode() != 0)
        s_.statusLine->showMoved(DownloadResultText(options.downloadedMode(), options.everyTableStored()));
}

void SaleKeyDispatcher::switchWorkMode()
{
    if (s_.dm.SwitchWorkMode()) s_.showWorkMode();
}

void SaleKeyDispatcher::deleteLine()
{
    // Catches errors here although FormKeyDown does so too: deleteFromGrid then still returns true
    // and Del counts as used. With no current line nothing is deleted, and after an error the
    // totals are not redrawn.
    ReportErrors([this] {
        if (s_.bill.dtsDetail.current() < 0) return;
        s_.entry.deleteLine();
        s_.showTotals();
    });
}

void SaleKeyDispatcher::exitScreen()
{
    if (!s_.dm.prompter.ask(QString(), PromptIcon::Question,
                            QStringLiteral(" Are you sure to exit the Front sales system?")))
        return;
    // Reached only after a yes; any other answer keeps the screen and the bill open.
    s_.closeScreen();
}

void SaleKeyDispatcher::showTaskbar()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->showMinimized();
}

} // namespace zarel
