/*
 * Runs the till's main menu and remembers why it ended. Function keys and Ctrl+K click the same
 * buttons as the mouse, so both ways reach a command through one wrapper that reports thrown
 * errors, and the status line is refreshed afterwards. Most commands open a modal window over the
 * menu. An ending goes through finish(), which stores the reason and closes the dialog, while
 * exec() waits for that in its own loop. IniMain() comes before exec(), which is called only if it
 * returned true.
 */
#include "app/TfrmMain.h"

#include <QApplication>

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "app/Startup.h"
#include "app/StartupDialogue.h"
#include "app/TfrmGG.h"
#include "app/TillStatus.h"
#include "app/TillStatusLine.h"
#include "cards/TfrmQTAddCards.h"
#include "data/DataHelpers.h"
#include "data/MasterDataCheck.h"
#include "data/TDMFM.h"
#include "devices/PoleDisplay.h"
#include "operators/Operators.h"
#include "queries/Lookups.h"
#include "queries/TfrmQryCKCurrStore.h"
#include "queries/TfrmQryCards.h"
#include "queries/TfrmQryGoods.h"
#include "queries/TfrmQrySPGoods.h"
#include "queries/TfrmQrySaleDetail.h"
#include "operators/TfrmChangePasswor.h"
#include "sales/TfrmQTSale.h"
#include "sync/LinkReturn.h"
#include "settings/TfrmQTSystemSet.h"
#include "shifts/ShiftCommands.h"
#include "shifts/ShiftDesk.h"
#include "sync/Upload.h"

#include <QEventLoop>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zarel {

TfrmMain::TfrmMain(TDMFM& dm, const Clock& clock, QWidget* parent)
    : TfrmRootFullSreen(parent)
    , dm_(dm)
    , clock_(clock)
    , cashierLogin_(ShowCashierLogin)
    , lstInformation_(new QListWidget(this))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Zarel  Business Pos System"));

    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Zarel  Clothes Pos System"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    layout->addWidget(title);

    auto* body = new QHBoxLayout;
    auto* buttons = new QGridLayout;
    // The order is that of the keys F2 to F12: formKeyDown() turns a key into an index here, and
    // the connections below use the same indexes. Moving an entry means moving its connection too.
    static const struct {
        const char* caption;
        const char* name;
    } kButtons[11] = {
        {"Take over the shift(F2)", "spbtTakeOver"},      {"Look Sales list(F3)", "spbtSalesList"},
        {"Change password(F4)", "spbtChangePassword"},    {"Switch Work Mode(F5)", "spbtSwitchMode"},
        {"Sales (F6)", "spbtSales"},                      {"Hand over the shift(F7)", "spbtHandOver"},
        {"Parameters setting(F8)", "spbtSettings"},       {"Exit System(F9)", "spbtExit"},
        {"Look Goods(F10)", "spbtGoods"},                 {"Look member data(F11)", "spbtCards"},
        {"Sales promotion goods(F12)", "spbtPromotionGoods"},
    };
    for (int i = 0; i < 11; ++i) {
        functionButtons_[i] = addButton(QString::fromLatin1(kButtons[i].caption), kButtons[i].name);
        // Two buttons to a row: index 7 goes to row 3, column 1. The last, index 10, goes to row
        // 5, column 0, which leaves column 1 of that row for the stock button.
        buttons->addWidget(functionButtons_[i], i / 2, i % 2);
    }
    spbtCurrentStock_ = addButton(QStringLiteral("Current stock(Ctrl+K)"), "spbtCurrentStock");
    buttons->addWidget(spbtCurrentStock_, 5, 1);
    body->addLayout(buttons, 2);

    auto* info = new QVBoxLayout;
    info->addWidget(new QLabel(QStringLiteral("Information"), this));
    lstInformation_->setObjectName(QStringLiteral("lstInformation"));
    info->addWidget(lstInformation_, 1);
    body->addLayout(info, 1);
    layout->addLayout(body, 1);
    // The callback type carries no clock, so the default takes the menu's own through `this`.
    cardIssuing_ = [this](TDMFM& dm, QWidget* parent) {
        TfrmQTAddCards issuing(dm, clock_, parent);
        issuing.exec();
    };
    // Created before the link object and its handlers, which all use this pointer.
    statusLine_ = new TillStatusLine(dm_, this);
    layout->addWidget(statusLine_);
    // Back online by itself after a fault: at the main menu as soon as the
    // head office answers, and the upload in the background.
    linkReturn_ = new LinkReturn(dm_, this);
    statusLine_->setLinkReturn(linkReturn_);
    // The mode changes here only while the menu is visible with no modal window over it, so it
    // does not change in the middle of a sale or another dialog. The status line is refreshed in
    // either case. sales() makes its own attempt once its window has closed.
    connect(linkReturn_, &LinkReturn::serverAnswers, this, [this] {
        ReportErrors([this] {
            if (isVisible() && !QApplication::activeModalWidget()) linkReturn_->returnOnline();
            statusLine_->refresh();
        });
    });
    connect(linkReturn_, &LinkReturn::switchedOnline, this, [this] { ReportErrors([this] { statusLine_->refresh(); }); });
    connect(linkReturn_, &LinkReturn::uploadFinished, this,
            [this](const QString& text) { ReportErrors([&] { statusLine_->showMoved(text); }); });

    // Wraps a member command so that an error it throws is shown and does not leave the click
    // handler.
    auto on = [this](QPushButton* button, void (TfrmMain::*command)()) {
        connect(button, &QPushButton::clicked, this, [this, command] { ReportErrors([&] { (this->*command)(); }); });
    };
    on(functionButtons_[0], &TfrmMain::takeOverShift);
    on(functionButtons_[1], &TfrmMain::lookSalesList);
    on(functionButtons_[2], &TfrmMain::changePassword);
    on(functionButtons_[3], &TfrmMain::switchWorkMode);
    on(functionButtons_[4], &TfrmMain::sales);
    on(functionButtons_[5], &TfrmMain::handOverShift);
    on(functionButtons_[6], &TfrmMain::parametersSetting);
    connect(functionButtons_[7], &QPushButton::clicked, this, [this] { reject(); });
    on(functionButtons_[8], &TfrmMain::lookGoods);
    on(functionButtons_[9], &TfrmMain::lookCards);
    on(functionButtons_[10], &TfrmMain::lookPromotionGoods);
    on(spbtCurrentStock_, &TfrmMain::currentStock);
    // Connected last, so that the line shows the state each command left.
    for (QPushButton* b : findChildren<QPushButton*>())
        connect(b, &QPushButton::clicked, this, [this] { ReportErrors([this] { statusLine_->refresh(); }); });
    connect(lstInformation_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ReportErrors([&] { openAffiche(item); }); });
}

QPushButton* TfrmMain::addButton(const QString& caption, const char* name)
{
    auto* button = new QPushButton(caption, this);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    button->setMinimumHeight(48);
    return button;
}

bool TfrmMain::IniMain()
{
    // Only passes the result on. Nothing here keeps exec() from running after false, so the caller
    // has to check it.
    return RunStartup(dm_, clock_, this);
}

int TfrmMain::exec()
{
    // Not QDialog::exec(): that ends when the window hides, and the menu hides
    // itself for the login after a hand-over. This loop ends with finish().
    end_ = MenuEnd::None;
    QEventLoop loop;
    // Connected before show(), because the menu can already end while it is being shown.
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    show();
    // show() runs showEvent() before it returns. If the menu ended in there, its finished signal
    // has already gone by, and a loop entered now would have nothing left to quit it.
    if (end_ == MenuEnd::None) loop.exec(QEventLoop::DialogExec);
    return static_cast<int>(end_);
}

void TfrmMain::finish(MenuEnd end)
{
    // Stored before done(), whose finished signal releases the loop in exec(); that then returns
    // this value.
    end_ = end;
    done(static_cast<int>(end));
}

void TfrmMain::showEvent(QShowEvent* event)
{
    TfrmRootFullSreen::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // needs no new work. The program's own show() passes, including the one after a hand-over
    // login, so the pole display, announcements and status line are set up again for the new
    // cashier.
    if (event->spontaneous()) return;
    ReportErrors([this] {
        OpenPoleDisplay(dm_.session.SettingsPath);
        InitFZAffiMsg();
        statusLine_->refresh();
    });
    // Once per start, after the menu is up: the full check of the master
    // data runs on a thread and a connection of its own; the cashier is told
    // when it finds damage.
    if (!masterCheck_ && dm_.conClient().isOpen()) {
        // The pointer also marks the check as started, so later shows skip it. If the local
        // connection was closed at the first show, the next one tries again.
        masterCheck_ = new MasterDataCheck(dm_.conClient().db().databaseName(), this);
        // Connected before start() so that no result is missed. With the menu as context, the
        // message box opens in the menu's thread even if the signal comes from another.
        connect(masterCheck_, &MasterDataCheck::finished, this, [this](const MasterDataDamage& damage) {
            if (!damage.isEmpty()) dm_.prompter.error(MasterDataDamageText(damage));
        });
        masterCheck_->start();
    }
}

void TfrmMain::InitFZAffiMsg()
{
    lstInformation_->clear();
    for (const AfficheItem& a : RecentAffiches(dm_)) {
        // Passing the list to the constructor adds the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(a.Subject, lstInformation_);
        item->setData(Qt::UserRole, a.AfficheNo);
    }
}

void TfrmMain::openAffiche(QListWidgetItem* item)
{
    const QString afficheNo = item ? item->data(Qt::UserRole).toString() : QString();
    // Covers a missing item as well as one without a number.
    if (afficheNo.isEmpty()) return;
    TfrmGG gg(dm_, afficheNo, this);
    gg.exec();
}

bool TfrmMain::formKeyDown(QKeyEvent* event)
{
    const int key = event->key();
    // The keypad flag is dropped so that it cannot spoil the exact comparisons below. The function
    // keys do not look at modifiers at all: Shift+F5 acts as F5.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key >= Qt::Key_F2 && key <= Qt::Key_F12) {
        // F5 gives index 3, the work mode button. click() does nothing on a disabled button, but
        // the key still counts as used.
        functionButtons_[key - Qt::Key_F2]->click();
        return true;
    }
    if (key == Qt::Key_K && mods == Qt::ControlModifier) {
        spbtCurrentStock_->click();
        return true;
    }
    if (key == Qt::Key_C && mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)) {
        // No button stands behind this combination, so it needs the error wrapper that the clicks
        // get from their connections.
        ReportErrors([this] { clearData(); });
        return true;
    }
    return false;
}

void TfrmMain::reject()
{
    // An OverFlag of 0 selects the sterner question about the shift not handed over.
    const QString question =
        dm_.session.OverFlag == 0
            ? QStringLiteral("You did not do[Hand over the shift],exiting the system may cause financial result "
                             "problems \r\n  Are you sure to exit system?")
            : QStringLiteral("Are you sure to  exit system?");
    // The base reject() is not called, so answering No leaves the menu open and its loop running.
    if (!dm_.prompter.ask(QString(), PromptIcon::Question, question)) return;
    finish(MenuEnd::Exit);
}

void TfrmMain::takeOverShift()
{
    TakeOverShift(dm_, clock_, this);
}

void TfrmMain::lookSalesList()
{
    // A local object is enough: exec() blocks until the window closes, and it is destroyed on
    // return, ahead of its parent.
    TfrmQrySaleDetail list(dm_, clock_, this);
    list.exec();
}

void TfrmMain::lookGoods()
{
    TfrmQryGoods list(dm_, this);
    list.exec();
}

void TfrmMain::lookCards()
{
    TfrmQryCards list(dm_, cardIssuing_, this);
    list.exec();
}

void TfrmMain::lookPromotionGoods()
{
    TfrmQrySPGoods list(dm_, this);
    list.exec();
}

void TfrmMain::changePassword()
{
    // The check comes before the window is built; a refusal simply ends the command.
    if (!MayChangeCashierPassword(dm_)) return;
    openChangePassword();
}

void TfrmMain::openChangePassword()
{
    TfrmChangePasswor window(dm_, this);
    window.exec();
}

void TfrmMain::parametersSetting()
{
    TfrmQTSystemSet window(dm_, this);
    window.exec();
}

void TfrmMain::switchWorkMode()
{
    // The question names the mode opposite to the current one. SwitchWorkMode() is given no
    // target, so the wording must follow the same flag.
    const QString question = dm_.session.IsOnline
                                 ? QStringLiteral("Do you want switch to the [off-net sale] mode?")
                                 : QStringLiteral("Do you want switch to the [linked-net sale] mode?");
    if (dm_.prompter.ask(QString(), PromptIcon::Question, question)) dm_.SwitchWorkMode();
}

void TfrmMain::sales()
{
    if (!ShiftDesk(dm_, clock_).mayOpenSales()) return;
    TfrmQTSale sale(dm_, clock_, this);
    // Set before exec(), so the sale window has the link object for as long as it runs.
    sale.setLinkReturn(linkReturn_);
    sale.exec();
    // While the sale window was open, the serverAnswers handler left the mode alone; the return
    // online is tried here instead.
    linkReturn_->returnOnline();
}

void TfrmMain::handOverShift()
{
    // Online, the local bills and the shift records just handed over go to
    // the head office; a failed upload does not stop the hand-over.
    const ShiftDesk::HandOverResult handedOver = HandOverShift(dm_, clock_, this, linkReturn_);
    // Without a completed hand-over the menu stays up and the same cashier carries on.
    if (!handedOver.handedOver) return;
    if (handedOver.uploaded) statusLine_->showMoved(UploadResultText(*handedOver.uploaded));
    // The menu is out of sight during the login. exec() keeps running because its loop waits for
    // finished, not for the window to hide.
    hide();
    if (!cashierLogin_(dm_, this)) {
        // done() emits finished for a hidden dialog too, so the loop ends without the menu
        // appearing again.
        finish(MenuEnd::LoginCancelled);
        return;
    }
    show();
}

void TfrmMain::currentStock()
{
    // The rule is checked on each press, for the button and Ctrl+K alike.
    if (!MayOpenStockList(dm_)) return;
    TfrmQryCKCurrStore list(dm_, this);
    list.exec();
}

void TfrmMain::clearData()
{
    if (!dm_.prompter.ask(QString(), PromptIcon::Question, QStringLiteral("Are yoy sure to clear the data?")))
        return;
    ClearLocalData(dm_);
    // The menu does not go on after the clearing: exec() returns 2.
    finish(MenuEnd::DataCleared);
}

} // namespace zarel
