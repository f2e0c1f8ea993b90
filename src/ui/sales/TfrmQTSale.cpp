/*
 * Puts the sale screen together and carries data between its widgets, the sale rules in `entry`
 * and the key dispatcher. The constructor builds the parts in an order in which each finds what it
 * needs; the first show then installs the error hook, checks that selling is allowed and opens a
 * bill. Grid edits pass through `entry`, which works on the shared `bill` and leaves the totals in
 * the session, where the labels read them. Key presses and clicks on command labels end in the
 * dispatcher. Closing runs through done(), which takes the error hook out again.
 */
#include "sales/TfrmQTSale.h"

#include "app/ReportErrors.h"
#include "sync/LinkReturn.h"

#include <QApplication>

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "app/TillStatusLine.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "sales/BillLinesModel.h"
#include "sales/BillRules.h"
#include "sales/EntryLimits.h"
#include "sales/Guides.h"
#include "sales/SaleCommandLabel.h"
#include "sales/SaleEntryFields.h"
#include "sales/SaleErrorHook.h"
#include "sales/SaleKeyDispatcher.h"
#include "shifts/ShiftDesk.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace zarel {

namespace {

const QString kOnline = QStringLiteral("Linked-Net Sale");
const QString kUpBillEmpty = QStringLiteral("00.0");

QLabel* caption(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

QLabel* valueLabel(const char* name, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setMinimumWidth(80);
    return l;
}

// A figure label of the bottom panel: as wide as the largest figure the entry
// limits allow, and never wider, so the entries beside it keep their width.
QLabel* figureLabel(const char* name, const QString& widest, QWidget* parent)
{
    auto* l = valueLabel(name, parent);
    // The fixed width replaces the minimum of 80 set by valueLabel(), so a short figure may get a
    // narrower label. The 8 extra pixels keep the widest text off the edge.
    l->setFixedWidth(l->fontMetrics().horizontalAdvance(widest) + 8);
    return l;
}

QLineEdit* entryField(const char* name, const QString& hint, int maxLength, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setToolTip(hint);
    e->setMaxLength(maxLength);
    e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('9')) * 22);
    // Scanned codes must arrive as plain characters, whatever input method
    // the desktop would otherwise preset.
    e->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    return e;
}

// A command label, the key it sends to the dispatcher and the commands
// (FuncKeySet names, blank-separated) whose keys it shows.
struct CommandLabel {
    const char* text;
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // May hold two names, as in "EditPrice PriceEntry" for the price label; buildLayout() splits
    // them at the blank.
    const char* commands;
};

} // namespace

// `bill` is a reference into `entry`, so `entry` must be constructed first. Members are
// initialised in the order the class declares them, not in the order of this list, so keep `entry`
// declared before `bill`.
TfrmQTSale::TfrmQTSale(TDMFM& dmfm, const Clock& c, QWidget* parent)
    : TfrmRootFullSreen(parent)
    , dm(dmfm)
    , clock(c)
    , entry(dmfm, c)
    , bill(entry.bill)
{
    setObjectName(QStringLiteral("frmQTSale"));
    setWindowTitle(QStringLiteral("Sales"));
    // The screen's own dispatcher replaces the common dialog keys.
    setCommonKeysEnabled(false);

    // Must exist before buildLayout(), which sets it on the grid and asks it for its columns.
    model_ = std::make_unique<BillLinesModel>(bill.dtsDetail);
    // The grid's edits are the sale entry's, as the entry boxes' are: the
    // totals follow at once.
    model_->setLineEditor([this](int row, const QString& field, std::optional<double> number, const QString& text) {
        static const QHash<QString, SaleEntry::LineField> fields = {
            {QStringLiteral("Quantity"), SaleEntry::LineField::Quantity},
            {QStringLiteral("Price"), SaleEntry::LineField::Price},
            {QStringLiteral("Discount"), SaleEntry::LineField::Discount},
        };
        // A remark changes no figure, so the total labels are left as they are.
        if (field == QLatin1String("Memo")) return entry.editLineMemo(row, text);
        const auto f = fields.constFind(field);
        // False tells the model that the edit was not taken. That happens for a column missing
        // from the table, such as the bar code, and when the sale entry refuses the value; the
        // total labels then keep their old figures.
        if (f == fields.constEnd() || !entry.editLine(row, *f, number)) return false;
        showTotalLabels(); // the edit has totalled the bill
        return true;
    });
    // Only built here; FormShow() installs it. The callback shows the work mode with its own
    // offline wording instead of the default of showWorkMode().
    hook_ = std::make_unique<SaleErrorHook>(dm, [this] { showWorkMode(QStringLiteral("off-net sale")); });
    // Creates the widgets and fills commandLabels_. The dispatcher and the entry handling come
    // next because they are given the finished screen, and showCommandKeys() comes after them
    // because it needs both the labels and keys_.
    buildLayout();
    keys_ = std::make_unique<SaleKeyDispatcher>(*this);
    entries_ = std::make_unique<SaleEntryFields>(*this);
    showCommandKeys();

    // The grid's current line is the line buffer's current line.
    connect(dbgDetail->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // This handler and the next one mirror each other, and each does nothing when the
                // other side is already on the row. If the buffer is on row 4 and the model
                // reports 4, the grid moves to 4, this handler finds the buffer there and the
                // exchange ends.
                if (current.isValid() && current.row() != bill.dtsDetail.current())
                    bill.dtsDetail.setCurrent(current.row());
            });
    connect(model_.get(), &BillLinesModel::currentRowChanged, this, [this](int row) {
        // A negative row means no current line, so there is no cell to go to.
        if (row < 0) return;
        const QModelIndex now = dbgDetail->currentIndex();
        if (now.isValid() && now.row() == row) return;
        // Keeps the cashier's column when the row changes; a grid without a current cell starts at
        // the goods name.
        int column = now.isValid() ? now.column() : BillLinesModel::columnOf(QStringLiteral("GoodsNAme"));
        dbgDetail->setCurrentIndex(model_->index(row, column));
    });
}

// Child widgets are deleted by the base class destructor, after members such as model_ and `entry`
// are gone. The grid is therefore detached here, while both still exist, and disconnected first so
// that the change of model cannot call back into the screen.
TfrmQTSale::~TfrmQTSale()
{
    // The grid must not outlive its model, nor the model the lines.
    disconnect(dbgDetail->selectionModel(), nullptr, this, nullptr);
    dbgDetail->setModel(nullptr);
}

// Runs once, from the constructor, when model_ exists but keys_ does not. Click handlers may
// mention keys_ because they run later; code executed directly in here must not use it.
void TfrmQTSale::buildLayout()
{
    auto* root = new QVBoxLayout(this);

    // Top strip
    auto* top = new QHBoxLayout;
    btnShowTaskbar = new QPushButton(QStringLiteral("Show taskbar"), this);
    btnShowTaskbar->setObjectName(QStringLiteral("btnShowTaskbar"));
    btnShowTaskbar->setToolTip(QStringLiteral("Press Win+M key to show taskbar"));
    // A click must not take the focus away from the entry field or grid cell being worked in.
    btnShowTaskbar->setFocusPolicy(Qt::NoFocus);
    // Push buttons in a dialog are otherwise auto-default and could be pressed by Enter, the key
    // that ends an entry here.
    btnShowTaskbar->setAutoDefault(false);
    top->addWidget(btnShowTaskbar);
    top->addStretch(1);
    root->addLayout(top);

    // Header
    auto* title = new QLabel(QStringLiteral("Zarel  Clothes Pos System"), this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    auto* shop = new QHBoxLayout;
    shop->addWidget(title);
    shop->addStretch(1);
    shop->addWidget(caption(QStringLiteral("Shop Code:"), this));
    shop->addWidget(lblShopCode = valueLabel("lblShopCode", this));
    shop->addWidget(caption(QStringLiteral("Shop Name:"), this));
    shop->addWidget(lblShoName = valueLabel("lblShoName", this));
    shop->addWidget(lblConnectSever = valueLabel("lblConnectSever", this));
    root->addLayout(shop);

    auto* billRow = new QHBoxLayout;
    billRow->addWidget(caption(QStringLiteral("Bill No.："), this));
    billRow->addWidget(lblOrderNo = valueLabel("lblOrderNo", this));
    billRow->addWidget(caption(QStringLiteral("Warehouse："), this));
    billRow->addWidget(lblStoreNAme = valueLabel("lblStoreNAme", this));
    billRow->addWidget(caption(QStringLiteral("Cashier："), this));
    billRow->addWidget(lblCarshier = valueLabel("lblCarshier", this));
    billRow->addWidget(caption(QStringLiteral("Shopping Guide："), this));
    billRow->addWidget(lblEmployee = valueLabel("lblEmployee", this));
    billRow->addStretch(1);
    root->addLayout(billRow);

    // Lines and the command labels at the right
    auto* middle = new QHBoxLayout;
    dbgDetail = new QTableView(this);
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    // Setting the model also creates the selection model that the constructor connects to
    // afterwards.
    dbgDetail->setModel(model_.get());
    dbgDetail->setAlternatingRowColors(true);
    dbgDetail->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgDetail->setSelectionBehavior(QAbstractItemView::SelectItems);
    // Clicking or typing does not open a cell by itself; the dispatcher's commands open the grid
    // for editing a particular column.
    dbgDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgDetail->verticalHeader()->setVisible(false);
    for (int c = 0; c < model_->columnCount(); ++c)
        dbgDetail->setColumnHidden(c, BillLinesModel::isHiddenColumn(c));
    shareGridWidth();
    middle->addWidget(dbgDetail, 1);

    // One row per block of labels, top to bottom. The key is the command's default key and
    // identifies the command to sendKey(), so it must stay the default even when the key table
    // assigns another one. Rows with a null text merely fill a block up to six.
    static const CommandLabel kGroups[4][6] = {
        {{"Del Bill     [Ctrl+Del]", "lblDelBill", Qt::Key_Delete, Qt::ControlModifier, "DeleteBill"},
         {"To Tab       [Ctrl+B]", "lblToTab", Qt::Key_B, Qt::ControlModifier, "EditQuantities"},
         {"Del line       [Del]", "lblDelLine", Qt::Key_Delete, Qt::NoModifier, "DeleteLine"},
         {"Take cash [Ctrl+Q]", "lblTakeCash", Qt::Key_Q, Qt::ControlModifier, "TakeCash"},
         {"Return[Ctrl+T]", "lblReturn", Qt::Key_T, Qt::ControlModifier, "ReturnGoods"},
         {"Dual Scrn[Ctrl+D]", "lblDualScreen", Qt::Key_D, Qt::ControlModifier, "DualScreen"}},
        {{"Member Card     [F4]", "lblMemberCard", Qt::Key_F4, Qt::NoModifier, "MemberCard"},
         {"Shopping Guide  [F2]", "lblShoppingGuide", Qt::Key_F2, Qt::NoModifier, "ShoppingGuide"},
         {"Full bill discount [F3]", "lblBillDiscount", Qt::Key_F3, Qt::NoModifier, "BillDiscount"},
         {nullptr, nullptr, Qt::Key_unknown, Qt::NoModifier, nullptr},
         {nullptr, nullptr, Qt::Key_unknown, Qt::NoModifier, nullptr},
         {nullptr, nullptr, Qt::Key_unknown, Qt::NoModifier, nullptr}},
        {{"Price       [Right Arrow/F7]", "lblPrice", Qt::Key_F7, Qt::NoModifier, "EditPrice PriceEntry"},
         {"Goods      [F5]", "lblGoods", Qt::Key_F5, Qt::NoModifier, "GoodsEntry"},
         {"Quantity [Up Arrow /F6]", "lblQuantity", Qt::Key_F6, Qt::NoModifier, "EditQuantity QuantityEntry"},
         {"Discount [Down Arrow/F8] ", "lblDiscount", Qt::Key_F8, Qt::NoModifier, "EditDiscount LineDiscount"},
         {"Memo    [Ctr+N] ", "lblMemo", Qt::Key_N, Qt::ControlModifier, "EditMemo"},
         {nullptr, nullptr, Qt::Key_unknown, Qt::NoModifier, nullptr}},
        {{"Get Halt bill    [F11]", "lblGetHaltBill", Qt::Key_F11, Qt::NoModifier, "GetHaltBill"},
         {"Present          [F9]", "lblPresent", Qt::Key_F9, Qt::NoModifier, "Present"},
         {"Halt bill          [F10]", "lblHaltBill", Qt::Key_F10, Qt::NoModifier, "HaltBill"},
         {"Gathering        [F12]", "lblGathering", Qt::Key_F12, Qt::NoModifier, "Gathering"},
         {nullptr, nullptr, Qt::Key_unknown, Qt::NoModifier, nullptr},
         {nullptr, nullptr, Qt::Key_unknown, Qt::NoModifier, nullptr}},
    };
    auto* commands = new QVBoxLayout;
    QList<QPair<SaleCommandLabel*, CommandLabel>> labels;
    for (const auto& group : kGroups) {
        for (const CommandLabel& c : group) {
            if (!c.text) continue;
            auto* l = new SaleCommandLabel(QString::fromUtf8(c.text), QLatin1String(c.name), this);
            if (c.key == Qt::Key_T || c.key == Qt::Key_D) l->setToolTip(QStringLiteral("退换货"));
            commands->addWidget(l);
            // Connected further down, together with the labels of the status row, so that all of
            // them share one click handler.
            labels.append({l, c});
        }
        commands->addSpacing(12);
    }
    commands->addStretch(1);
    middle->addLayout(commands);
    root->addLayout(middle, 1);

    // Entry fields, bill figures and the previous bill's figures
    auto* bottom = new QGridLayout;
    struct EntryRow {
        const char* caption;
        const char* key;
        // Address of the screen's member; the loop below stores the new field through it.
        QLineEdit** edit;
        const char* name;
        const char* hint;
        int maxLength;
        const char* command; // the command whose key the entry's key caption shows
    } rows[] = {
        {"Goods      :", "[F5]", &suiEdtGoods, "suiEdtGoods",
         "输入商品代码或名称或条形码，按回车(可以在这里扫描输入)", limits::kGoodsTextLength, "GoodsEntry"},
        {"Quantity      :", "[F6]", &suiEdtQuntity, "suiEdtQuntity", "先输数量、单价，再输入商品",
         limits::kNumberLength, "QuantityEntry"},
        {"Price      :", "[F7]", &suiEdtPrice, "suiEdtPrice", "在这里输入现售价", limits::kNumberLength,
         "PriceEntry"},
        {"Discount      :", "[F8]", &suiEdtDiscount, "suiEdtDiscount", "在这里输入现售价的折扣率",
         limits::kNumberLength, "LineDiscount"},
    };
    int r = 0;
    for (const EntryRow& e : rows) {
        bottom->addWidget(caption(QString::fromUtf8(e.caption), this), r, 0);
        QLabel* key = caption(QString::fromUtf8(e.key), this);
        // Gives the caption a name derived from its field, for example suiEdtGoodsKey.
        key->setObjectName(QLatin1String(e.name) + QStringLiteral("Key"));
        // The caption joins the command labels, so showCommandKeys() updates it too. It is not
        // added to `labels` and so does not react to clicks.
        commandLabels_.append({key, key->text(), {QLatin1String(e.command)}});
        bottom->addWidget(key, r, 1);
        *e.edit = entryField(e.name, QString::fromUtf8(e.hint), e.maxLength, this);
        bottom->addWidget(*e.edit, r, 2);
        ++r;
    }
    // Stands beside the discount entry, which is the last of the four rows and so has row index 3.
    bottom->addWidget(caption(QStringLiteral("(%)"), this), 3, 3);

    struct FigureRow {
        const char* caption;
        QLabel** label;
        const char* name;
        const char* widest;
    } figures[] = {
        {"Member Card:", &lblCardCode, "lblCardCode", "Total consumption discount"},
        {"Concession method:", &lblPriceType, "lblPriceType", "Total consumption discount"},
        {"Qty Total:", &lblTotalQty, "lblTotalQty", "-99999999"},
        {"Amount Total:", &lblAmount, "lblAmount", "-99999999999.99"},
        {"Amount of up bill:", &lblPRealAmount, "lblPRealAmount", "-99999999999.99"},
        {"Receive of up bill:", &lblPClientAmount, "lblPClientAmount", "-99999999999.99"},
        {"Change of up bill:", &lblPChangeAmount, "lblPChangeAmount", "-99999999999.99"},
    };
    int i = 0;
    for (const FigureRow& f : figures) {
        // Fills two columns per figure, four figures downwards, then moves right. Figures 0 to 3
        // get columns 4 and 5; figure 5, the receipt of the previous bill, gets row 5 % 4 = 1 and
        // columns 4 + 1 * 2 = 6 and 7.
        const int column = 4 + (i / 4) * 2;
        bottom->addWidget(caption(QString::fromUtf8(f.caption), this), i % 4, column);
        *f.label = figureLabel(f.name, QString::fromLatin1(f.widest), this);
        bottom->addWidget(*f.label, i % 4, column + 1);
        ++i;
    }
    // The three figures of the previous bill are set here and left alone by InitForm() and
    // ClearLblEdtValue(), so starting a new bill does not wipe them.
    lblPRealAmount->setText(kUpBillEmpty);
    lblPClientAmount->setText(kUpBillEmpty);
    lblPChangeAmount->setText(kUpBillEmpty);
    // Spare width goes to the entry fields, as the figure labels have fixed widths.
    bottom->setColumnStretch(2, 1);
    root->addLayout(bottom);

    // Status row
    static const CommandLabel kStatus[] = {
        {"Lock Machine [Ctrl+K ]", "lblLock", Qt::Key_K, Qt::ControlModifier, "LockMachine"},
        {"Up-sending Data [Ctrl+S]", "lblUpload", Qt::Key_S, Qt::ControlModifier, "UploadData"},
        {"Download Data [Ctrl+X ]", "lblDownload", Qt::Key_X, Qt::ControlModifier, "DownloadData"},
        {"Switch Work Mode [Ctril+Alt+Z ]", "lblSwitchMode", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, "SwitchWorkMode"},
        {"Exit System [Esc ]", "lblExit", Qt::Key_Escape, Qt::NoModifier, "ExitSystem"},
        {"Help [F1 ]", "lblHelp", Qt::Key_F1, Qt::NoModifier, "Help"},
        {"定义按键 [Ctrl+J]", "lblFunKeys", Qt::Key_J, Qt::ControlModifier, "FunctionKeys"},
    };
    auto* status = new QHBoxLayout;
    for (const CommandLabel& c : kStatus) {
        auto* l = new SaleCommandLabel(QString::fromUtf8(c.text), QLatin1String(c.name), this);
        status->addWidget(l);
        labels.append({l, c});
    }
    // Hidden but still created and listed, so its text follows the key table like the others.
    findChild<QLabel*>(QStringLiteral("lblFunKeys"))->setVisible(false);
    status->addStretch(1);
    root->addLayout(status);
    // showWorkMode() and setLinkReturn() use the status line without checking it, so it has to
    // exist before either is called.
    statusLine = new TillStatusLine(dm, this);
    root->addWidget(statusLine);

    setTabOrder(suiEdtGoods, suiEdtQuntity);
    setTabOrder(suiEdtQuntity, suiEdtPrice);
    setTabOrder(suiEdtPrice, suiEdtDiscount);

    for (const auto& [label, command] : labels) {
        // The handler outlives `labels`, which is gone when this function returns, so it captures
        // a copy. The text pointers in it refer to string literals and stay valid.
        const CommandLabel c = command;
        commandLabels_.append({label, QString::fromUtf8(c.text),
                               QString::fromLatin1(c.commands).split(QLatin1Char(' '), Qt::SkipEmptyParts)});
        connect(label, &SaleCommandLabel::clicked, this, [this, c] {
            // Del and Ctrl+Del share one key code, so the modifiers decide: the line label deletes
            // the current line directly, while the bill label goes through sendKey(). Exit goes
            // through reject() and therefore asks first, like any other attempt to close the
            // dialog.
            if (c.key == Qt::Key_Delete && c.modifiers == Qt::NoModifier)
                keys_->deleteLine();
            else if (c.key == Qt::Key_Escape)
                reject();
            else
                keys_->sendKey(c.key, c.modifiers);
        });
    }
    connect(btnShowTaskbar, &QPushButton::clicked, this, [this] { keys_->showTaskbar(); });
}

void TfrmQTSale::shareGridWidth()
{
    // Figures and short texts at their content's width, the goods name takes
    // the rest, and the remark a fixed share: no column hides behind a
    // horizontal scroll bar.
    QHeaderView* header = dbgDetail->horizontalHeader();
    header->setMinimumSectionSize(24);
    // Sets every column first; the goods name and the remark then override their own mode, so this
    // loop has to stay in front.
    for (int c = 0; c < model_->columnCount(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(BillLinesModel::columnOf(QStringLiteral("GoodsNAme")), QHeaderView::Stretch);
    const int memo = BillLinesModel::columnOf(QStringLiteral("Memo"));
    // Interactive mode is what lets the width set below hold; a section sized to its contents or
    // stretched is sized by the header itself. The width fits the text "[Non-Discount]" plus 16
    // pixels.
    header->setSectionResizeMode(memo, QHeaderView::Interactive);
    header->resizeSection(memo, dbgDetail->fontMetrics().horizontalAdvance(QStringLiteral("[Non-Discount]")) + 16);
    dbgDetail->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    dbgDetail->setTextElideMode(Qt::ElideRight);
}

void TfrmQTSale::showEvent(QShowEvent* event)
{
    TfrmRootFullSreen::showEvent(event);
    // Restoring the window or showing it again must not open another bill over the one being rung
    // up, so FormShow() runs once per screen object.
    if (event->spontaneous() || shown_) return;
    shown_ = true;
    FormShow();
}

void TfrmQTSale::FormShow()
{
    // Installed before the first database work, so that errors raised while opening already reach
    // the hook. The early close below is covered as well, because closeScreen() ends in done(),
    // which restores it.
    hook_->install();
    ReportErrors([this] {
        if (!ShiftDesk(dm, clock).maySell()) {
            // Not from inside the show: exec() has not started its loop yet.
            QMetaObject::invokeMethod(this, [this] { closeScreen(); }, Qt::QueuedConnection);
            return;
        }
        const bool started = entry.open();
        model_->watch(); // the buffers were opened anew
        // Without a started bill there are no header values to show, yet the entries are still
        // prepared by InitForm().
        if (started) showBillLabels();
        InitForm();
        // Commands whose key from the key table could not be taken are told
        // once, when the screen has come up.
        if (const QString hint = keys_->keyHint(); !hint.isEmpty())
            QMetaObject::invokeMethod(this, [this, hint] { dm.prompter.hint(hint); }, Qt::QueuedConnection);
    });
}

// Leaves the goods, price and total texts alone, unlike ClearLblEdtValue(). The entry state itself
// is reset by the sale entry, and the focus is set last, when the fields have their starting
// values.
void TfrmQTSale::InitForm()
{
    showWorkMode();
    entry.resetEntry();
    blnGoodsFocus = true;
    suiEdtQuntity->setText(QStringLiteral("1"));
    suiEdtDiscount->setText(QStringLiteral("100"));
    lblCardCode->clear();
    lblPriceType->clear();
    focusEntry(suiEdtGoods);
}

// Changes the shown texts and the line counter, nothing more: the totals become "0" without a
// totals pass, so the bill's lines should already be emptied, as newBill() does.
void TfrmQTSale::ClearLblEdtValue()
{
    suiEdtQuntity->setText(QStringLiteral("1"));
    suiEdtPrice->clear();
    suiEdtDiscount->setText(QStringLiteral("100"));
    suiEdtGoods->clear();
    bill.intSerialNo = 1;
    lblCardCode->clear();
    lblPriceType->clear();
    lblTotalQty->setText(QStringLiteral("0"));
    lblAmount->setText(QStringLiteral("0"));
}

// On failure the labels keep the previous header's values, so the caller has to look at the
// result.
bool TfrmQTSale::startBill()
{
    if (!entry.startBill()) return false;
    showBillLabels();
    return true;
}

// The bill number comes from row 0 of the header buffer and the rest from the session, so the
// header must be filled first. The guide is cleared because a fresh bill has none;
// showRecalledBill() fills it in for a bill brought back.
void TfrmQTSale::showBillLabels()
{
    const PosSession& s = dm.session;
    lblOrderNo->setText(bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString());
    lblShopCode->setText(s.ShopCode);
    lblShoName->setText(s.ShopName);
    lblStoreNAme->setText(s.StoreName);
    lblCarshier->setText(s.CashierName);
    lblEmployee->clear();
}

// The order matters. The lines must be emptied before the way back online is tried, since that
// needs an empty bill, and the work mode is shown last so that it reflects the outcome. The
// entries are cleared even when no new header could be had.
void TfrmQTSale::newBill()
{
    if (entry.newBill()) showBillLabels();
    ClearLblEdtValue();
    returnOnlineIfAnswering();
    showWorkMode();
}

// A null pointer is passed on to the status line and makes no connections. Connections from an
// earlier call are not undone here, so call it once per screen.
void TfrmQTSale::setLinkReturn(LinkReturn* linkReturn)
{
    linkReturn_ = linkReturn;
    statusLine->setLinkReturn(linkReturn);
    if (!linkReturn) return;
    // Opens its own ReportErrors scope because it runs straight from a signal, outside any scope
    // of a caller.
    auto refresh = [this] { ReportErrors([this] { showWorkMode(); }); };
    connect(linkReturn, &LinkReturn::serverAnswers, this, [this] {
        ReportErrors([this] {
            // Never in the middle of a bill: the return waits for the next
            // empty one.
            if (bill.dtsDetail.isEmpty() && !QApplication::activeModalWidget()) returnOnlineIfAnswering();
            showWorkMode();
        });
    });
    connect(linkReturn, &LinkReturn::uploadFinished, this, [this](const QString& text) {
        ReportErrors([&] { statusLine->showMoved(text); });
    });
    connect(linkReturn, &LinkReturn::switchedOnline, this, refresh);
}

void TfrmQTSale::returnOnlineIfAnswering()
{
    // With lines on the bill nothing happens, so a bill is not split between two work modes;
    // newBill() tries again once the lines are gone.
    if (linkReturn_ && bill.dtsDetail.isEmpty()) linkReturn_->returnOnline();
}

// For changes that have not been totalled yet. After an edit that has already run the totals pass,
// showTotalLabels() alone is enough, as in the grid's line editor.
void TfrmQTSale::showTotals()
{
    entry.totals();
    showTotalLabels();
}

void TfrmQTSale::showTotalLabels()
{
    lblTotalQty->setText(ShortestDecimal(dm.session.TotalQuantity));
    lblAmount->setText(ShortestDecimal(dm.session.TotalAmount));
}

void TfrmQTSale::showCommandKeys()
{
    // Starts from the stored default text, not from what the label shows now, so repeated calls do
    // not build on each other. Call it again after the key table has been reloaded, or the labels
    // keep showing the old keys.
    for (const ShownKeys& l : commandLabels_) l.label->setText(keys_->keyMap().labelText(l.defaultText, l.commands));
}

void TfrmQTSale::showWorkMode(const QString& offlineText)
{
    // The offline wording is ignored while the session is online. The status line is refreshed
    // along with the label so that both show the same mode.
    lblConnectSever->setText(dm.session.IsOnline ? kOnline : offlineText);
    statusLine->refresh();
}

void TfrmQTSale::showGuide(const Guide& guide)
{
    entry.setGuide(guide);
    lblEmployee->setText(guide.EmployeeName);
}

// Reads the number from the header buffer and the guide from the session, so both must already
// hold the recalled bill. The totals are worked out again from its lines.
void TfrmQTSale::showRecalledBill()
{
    lblOrderNo->setText(bill.dtsMain.value(0, QStringLiteral("OrderNo")).toString());
    lblEmployee->setText(dm.session.EmployeeName);
    showTotals();
}

void TfrmQTSale::focusEntry(QLineEdit* entry)
{
    // The parameter hides the member `entry` here, so this passes on the line edit, not the sale
    // entry.
    entries_->focusByCommand(entry);
}

bool TfrmQTSale::gridHasFocus() const
{
    const QWidget* f = QApplication::focusWidget();
    // An open cell editor is a descendant of the grid and holds the focus itself, so comparing
    // with the grid alone would miss it. The focus widget is null while no widget of the
    // application has the focus.
    return f && (f == dbgDetail || dbgDetail->isAncestorOf(f));
}

void TfrmQTSale::closeScreen()
{
    // Calls done() directly because reject() is overridden to ask first.
    done(QDialog::Rejected);
}

// QDialog calls this for Esc and for closing the window, so both lead to the question. Returning
// without calling the base keeps the screen open unless the dispatcher closes it.
void TfrmQTSale::reject()
{
    ReportErrors([this] { keys_->exitScreen(); });
}

void TfrmQTSale::done(int result)
{
    // Restored before the dialog finishes, so that errors raised after the screen has closed no
    // longer reach its hook.
    hook_->restore();
    TfrmRootFullSreen::done(result);
}

bool TfrmQTSale::formKeyDown(QKeyEvent* event)
{
    return keys_->FormKeyDown(event);
}

} // namespace zarel
