#include "sales/SaleKeyDispatcher.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "app/TillStatus.h"
#include "app/TillStatusLine.h"
#include "cards/TfrmSelectCards.h"
#include "checkout/PaymentSession.h"
#include "checkout/TfrmCardPay.h"
#include "checkout/TfrmQTXSPay.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "devices/ReceiptPrinting.h"
#include "operators/Operators.h"
#include "sales/BillLinesModel.h"
#include "sales/BillRules.h"
#include "sales/Guides.h"
#include "sales/TfrmHaltSaleOrder.h"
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

namespace zarel {

namespace {

const QString kHelpFile = QStringLiteral("Zarel Software's Instruction(Front).chm");

} // namespace

SaleKeyDispatcher::SaleKeyDispatcher(TfrmQTSale& screen)
    : s_(screen)
{
}

bool SaleKeyDispatcher::FormKeyDown(QKeyEvent* event)
{
    bool used = false;
    ReportErrors([&] { used = dispatch(event); });
    return used;
}

void SaleKeyDispatcher::sendKey(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    FormKeyDown(&event);
}

bool SaleKeyDispatcher::hasLines() const
{
    return s_.entry.hasLines();
}

bool SaleKeyDispatcher::dispatch(QKeyEvent* event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlAlt = mods == (Qt::ControlModifier | Qt::AltModifier);
    const bool inGrid = s_.gridHasFocus();

    switch (key) {
    case Qt::Key_F2: shoppingGuide(); return true;
    case Qt::Key_F3: billDiscount(); return true;
    case Qt::Key_F4: memberCard(); return true;
    case Qt::Key_F5: goodsEntry(); return true;
    case Qt::Key_F6:
        if (inGrid) return gridKeyDown(event);
        quantityEntry();
        return true;
    case Qt::Key_F1: help(); return true;
    case Qt::Key_F7:
        if (inGrid) return gridKeyDown(event);
        priceEntry();
        return true;
    case Qt::Key_F8:
        if (inGrid) return gridKeyDown(event);
        lineDiscount();
        return true;
    case Qt::Key_F9: present(); return true;
    case Qt::Key_F10: holdBill(); return true;
    case Qt::Key_F11: recallHeldBill(); return true;
    case Qt::Key_F12: payment(); return true;
    default: break;
    }
    if (ctrl) {
        switch (key) {
        case Qt::Key_D: return true; // dual screen: wired when it exists
        case Qt::Key_Q: takeCash(); return true;
        case Qt::Key_T: returnGoods(); return true;
        case Qt::Key_B:
            if (hasLines()) editInGrid("Quantity", true, true);
            return true;
        case Qt::Key_Delete: deleteBill(); return true;
        case Qt::Key_J: return true; // function keys: wired when the key table exists
        case Qt::Key_K: return true; // screen lock: wired when it exists
        case Qt::Key_S: upload(); return true;
        case Qt::Key_X: download(); return true;
        default: break;
        }
    }
    if (ctrlAlt) {
        if (key == Qt::Key_Y) {
            DesignReceiptTemplate(s_.dm, s_.bill.dtsDetail, &s_);
            return true;
        }
        if (key == Qt::Key_Z) {
            switchWorkMode();
            return true;
        }
    }
    switch (key) {
    case Qt::Key_Up:
        if (hasLines()) editInGrid("Quantity", true);
        return false; // the focused control moves by the key as well
    case Qt::Key_Right:
        if (hasLines()) editInGrid("Price", CheckRight(s_.dm, Right::ChangePrice));
        return false;
    case Qt::Key_Down:
        if (hasLines()) editInGrid("Discount", CheckRight(s_.dm, Right::Discount));
        return false;
    default: break;
    }
    if (ctrl && key == Qt::Key_N) {
        if (hasLines()) editInGrid("Memo", true);
        return true;
    }
    if (key == Qt::Key_Escape) {
        exitScreen();
        return true;
    }
    if (inGrid) return gridKeyDown(event);
    return false;
}

bool SaleKeyDispatcher::gridKeyDown(QKeyEvent* event)
{
    BillLinesModel& model = s_.linesModel();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Delete:
        // Only the grid itself: inside an open cell Del edits the text.
        if (mods.testFlag(Qt::ControlModifier) || QApplication::focusWidget() != s_.dbgDetail) return false;
        deleteLine();
        return true;
    case Qt::Key_F7:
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
    s_.blnGoodsFocus = false;
    BillLinesModel& model = s_.linesModel();
    model.editOnly(allowed ? QLatin1String(field) : QString());
    s_.dbgDetail->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked
                                  | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    if (!keepColumn) {
        int row = s_.dbgDetail->currentIndex().row();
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
    if (const std::optional<Guide> guide = QueryGuide(s_.dm, GuideColumn::EmployeeNo, dialog.strResult))
        s_.showGuide(*guide);
}

void SaleKeyDispatcher::billDiscount()
{
    if (!s_.entry.mayGiveBillDiscount()) return;
    s_.blnGoodsFocus = false;
    s_.focusEntry(s_.suiEdtDiscount);
}

void SaleKeyDispatcher::memberCard()
{
    if (!s_.entry.mayTakeCard()) return;
    TfrmSelectCards dialog(s_.dm, s_.clock, &s_);
    dialog.exec();
    const PosSession& session = s_.dm.session;
    if (!dialog.blnSave || session.CardCode.isEmpty()) return;
    const std::optional<double> discount = s_.entry.putCardOnBill();
    s_.lblCardCode->setText(session.CardCode);
    s_.lblPriceType->setText(session.CardPriceType);
    if (discount) s_.suiEdtDiscount->setText(ShortestDecimal(*discount));
}

void SaleKeyDispatcher::goodsEntry()
{
    s_.blnGoodsFocus = true;
    s_.focusEntry(s_.suiEdtGoods);
}

void SaleKeyDispatcher::quantityEntry()
{
    s_.blnGoodsFocus = false;
    s_.focusEntry(s_.suiEdtQuntity);
}

void SaleKeyDispatcher::help()
{
    QString folder = s_.dm.session.ProgramDir;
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
    if (s_.entry.hasBillNumber()) s_.showBillLabels();
    s_.ClearLblEdtValue();
}

void SaleKeyDispatcher::recallHeldBill()
{
    const auto pick = [this]() -> std::optional<HeldBillChoice> {
        TfrmHaltSaleOrder dialog(s_.dm, &s_);
        dialog.exec();
        if (!dialog.blnSave) return std::nullopt;
        return HeldBillChoice{dialog.strHalOrderNo, dialog.strEmployeeNo};
    };
    if (!s_.entry.recallHeldBill(pick)) return;
    s_.showRecalledBill();
}

void SaleKeyDispatcher::payment()
{
    if (!s_.entry.mayPay()) return;
    s_.blnGoodsFocus = true;
    s_.suiEdtGoods->setFocus();
    s_.showTotals();

    PosSession& session = s_.dm.session;
    BillBuffer& header = s_.bill.dtsMain;
    double cardPay = 0;
    double cash = 0;
    if (PaidFromSavingCard(session)) {
        TfrmCardPay card(s_.dm, &s_);
        card.fltRealAmount = header.value(0, QStringLiteral("Amount")).toDouble();
        card.exec();
        if (!card.blnOK) return;
        cardPay = card.fltCardAmount;
        cash = card.fltCashAmount;
    }

    TfrmQTXSPay pay(s_.dm, s_.clock, header, s_.bill.dtsDetail, &s_);
    pay.setSavingCardPart(cardPay, cash);
    pay.exec();
    if (!pay.blnFinish()) return;
    s_.newBill();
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
        TfrmQTback dialog(s_.dm, s_.clock, &s_);
        dialog.exec();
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

void SaleKeyDispatcher::upload()
{
    if (!s_.dm.session.IsOnline) {
        ShowHint(s_.dm, QStringLiteral("You should up-sent the data under the [linked-net sale] mode! Switch to "
                                       "the [linked-net sale] mode."));
        return;
    }
    s_.statusLine->showMoved(UploadResultText(UploadData(s_.dm)));
}

void SaleKeyDispatcher::download()
{
    if (!s_.dm.session.IsOnline) {
        ShowHint(s_.dm, QStringLiteral("You should download the basic data under the [linked-net sale] mode."));
        return;
    }
    TfrmDownloadOptions options(s_.dm, &s_);
    options.exec();
    if (options.downloadedMode() != 0)
        s_.statusLine->showMoved(DownloadResultText(options.downloadedMode(), options.everyTableStored()));
}

void SaleKeyDispatcher::switchWorkMode()
{
    if (s_.dm.SwitchWorkMode()) s_.showWorkMode();
}

void SaleKeyDispatcher::deleteLine()
{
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
    s_.closeScreen();
}

void SaleKeyDispatcher::showTaskbar()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->showMinimized();
}

} // namespace zarel
