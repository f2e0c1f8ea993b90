/*
 * Lets the cashier find an earlier sold line and hands it back through three public result fields.
 * Each real opening clears those fields, sets the default dates and searches at once, so the list
 * is filled before anything is typed. Selecting reads the grid's current record, asks the sale
 * entry whether a bill of that date may come back, and only then fills the fields and accepts.
 * Searching and selecting both run inside ReportErrors, and both work on the one grid held in
 * grid_.
 */
#include "sales/TfrmQTback.h"

#include "app/ReportErrors.h"
#include "data/DbValue.h"
#include "sales/Returns.h"
#include "sales/SaleEntry.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace zarel {

namespace {

// The parent owns the returned box, so no code here deletes it. Passing the field's own name as
// object name lets the widget be found by that name.
QDateEdit* dateBox(const char* name, QWidget* parent)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

QPushButton* button(const char* caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default, which would let Enter in a filter box click one
    // of them.
    b->setAutoDefault(false);
    return b;
}

} // namespace

TfrmQTback::TfrmQTback(SaleEntry& entry, QWidget* parent)
    : TfrmRootDialog(parent)
    , dtBeginDate(dateBox("dtBeginDate", this))
    , dtEndDate(dateBox("dtEndDate", this))
    , edtORder(new QLineEdit(this))
    , suiEdtGoods(new QLineEdit(this))
    , btnSearch(button("Search", "btnSearch", this))
    , dbgBill(new QTableView(this))
    , btnClose(button("Close", "btnClose", this))
    , btnSelect(button("Select", "btnSelect", this))
    , entry_(entry)
    , dm_(entry.dm)
    , clock_(entry.clock)
{
    setObjectName(QStringLiteral("frmQTback"));
    setSizable();
    setWindowTitle(QStringLiteral("Choose the return bill"));
    // The dialog's own key handler does nothing: Esc does not close it.
    setCommonKeysEnabled(false);
    edtORder->setObjectName(QStringLiteral("edtORder"));
    suiEdtGoods->setObjectName(QStringLiteral("suiEdtGoods"));
    dbgBill->setObjectName(QStringLiteral("dbgBill"));
    // Each pair is a record field and its heading. SerialNo has no column although select() needs
    // it; that works because select() reads the whole record, not the visible cells.
    grid_ = std::make_unique<RecordGrid>(dbgBill, std::initializer_list<GridColumn>{
                                                      {"OrderNo", "Bill No."},
                                                      {"OrderDate", "Bill date"},
                                                      {"EmployeeName", "Guide"},
                                                      {"GoodsCode", "Goods Code"},
                                                      {"GoodsName", "Goods Name"},
                                                      {"ColorName", "Color"},
                                                      {"SizeName", "Size"},
                                                      {"Price", "Price"},
                                                      {"Discount", "Dis"},
                                                      {"Quantity", "Qty"},
                                                      {"Amount", "Amount"},
                                                      {"BackAmount", "Change"},
                                                  });
    // Columns count from 0, so 11 is the twelfth and last one, BackAmount. A column inserted
    // before it means this index has to move too.
    dbgBill->setColumnHidden(11, true);
    dbgBill->setMinimumSize(480, 300);

    auto* filters = new QGridLayout;
    filters->addWidget(new QLabel(QStringLiteral("Beginning Date"), this), 0, 0);
    filters->addWidget(dtBeginDate, 0, 1);
    filters->addWidget(new QLabel(QStringLiteral("Ending Date"), this), 0, 2);
    filters->addWidget(dtEndDate, 0, 3);
    filters->addWidget(new QLabel(QStringLiteral("Bill No."), this), 1, 0);
    filters->addWidget(edtORder, 1, 1);
    filters->addWidget(new QLabel(QStringLiteral("Goods Code"), this), 1, 2);
    filters->addWidget(suiEdtGoods, 1, 3);
    filters->addWidget(btnSearch, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnSelect);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(dbgBill, 1);
    layout->addLayout(buttons);

    connect(btnSearch, &QPushButton::clicked, this, [this] { search(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { select(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(dbgBill, &QTableView::doubleClicked, this, [this] { select(); });
}

TfrmQTback::~TfrmQTback() = default;

void TfrmQTback::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored. Going on would wipe the filter dates and repeat the search in the middle of the
    // cashier's work.
    if (event->spontaneous()) return;
    // Results of an earlier run are dropped before anything can fail, so closing without a choice
    // leaves them empty.
    strROrderNo.clear();
    strRSerilNo.clear();
    dtDate = QDateTime();
    ReportErrors([this] {
        // The dates must be in the boxes before search() runs, because search() reads its filter
        // from the controls. If the defaults can't be worked out, the search is skipped as well.
        const ReturnSearch start = DefaultReturnSearch(dm_, clock_);
        dtBeginDate->setDate(start.begin);
        dtEndDate->setDate(start.end);
        search();
    });
    growToShow(dbgBill);
    dbgBill->setFocus(Qt::OtherFocusReason);
}

void TfrmQTback::search()
{
    ReportErrors([this] {
        // The query is finished before show() is called, so a query that throws leaves the
        // previous rows in the list.
        grid_->show(SearchSoldLines(
            dm_, {dtBeginDate->date(), dtEndDate->date(), edtORder->text(), suiEdtGoods->text()}));
    });
}

void TfrmQTback::select()
{
    ReportErrors([this] {
        const QSqlRecord* row = grid_->current();
        // With an empty list or no current row nothing happens and the dialog stays open.
        if (!row) return;
        const QDateTime billDate = DbDateTime(row->value(QStringLiteral("OrderDate")));
        // The check comes before any result field is written, so a refused bill leaves all three
        // as they were, and another line can be tried.
        if (!entry_.mayReturnSoldOn(billDate)) return;
        strROrderNo = DbText(row->value(QStringLiteral("OrderNo")));
        strRSerilNo = DbText(row->value(QStringLiteral("SerialNo")));
        dtDate = billDate;
        accept();
    });
}

bool TfrmQTback::formKeyDown(QKeyEvent* event)
{
    // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget* control = focusWidget();
    // The focus may sit on a child of the table instead of the table itself, so both cases count
    // as being in the list.
    if (enter && control && (control == dbgBill || dbgBill->isAncestorOf(control))) {
        select();
        return true;
    }
    // Nothing else: Esc leaves the dialog open.
    return event->key() == Qt::Key_Escape;
}

} // namespace zarel
