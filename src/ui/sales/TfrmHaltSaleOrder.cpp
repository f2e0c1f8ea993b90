/*
 * Offers the held bills for choice and shows the lines of the current one underneath. Each show
 * made by the program clears the public result fields and reads the list again, and a change of
 * the current row in the upper grid reads that bill's lines into the lower one. Enter and a double
 * click both end in choose(), which copies number and guide out of the current record before it
 * accepts, so the caller can read them once exec() returns.
 */
#include "sales/TfrmHaltSaleOrder.h"

#include "app/ReportErrors.h"
#include "data/DbValue.h"
#include "sales/HeldBills.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTableView>
#include <QVBoxLayout>

namespace zarel {

TfrmHaltSaleOrder::TfrmHaltSaleOrder(TDMFM& dm, QWidget* parent)
    : TfrmRootDialog(parent)
    , dbgMain(new QTableView(this))
    , dbgDetail(new QTableView(this))
    , dm_(dm)
{
    setObjectName(QStringLiteral("frmHaltSaleOrder"));
    setSizable();
    setWindowTitle(QStringLiteral("Get halt bill"));
    dbgMain->setObjectName(QStringLiteral("dbgMain"));
    dbgDetail->setObjectName(QStringLiteral("dbgDetail"));
    bills_ = std::make_unique<RecordGrid>(dbgMain, std::initializer_list<GridColumn>{
                                                       {"OrderNo", "Bill No"},
                                                       {"OrderDate", "Bill Date"},
                                                       {"CashierName", "Cashier"},
                                                       {"EmployeeName", "Shopping Guide"},
                                                       {"Amount", "Amount"},
                                                   });
    lines_ = std::make_unique<RecordGrid>(dbgDetail, std::initializer_list<GridColumn>{
                                                         {"SerialNo", "Item"},
                                                         {"GoodsCode", "Goods Code"},
                                                         {"ColorName", "ColorName"},
                                                         {"SizeName", "SizeName"},
                                                         {"BarCode", "Bar Code"},
                                                         {"GoodsName", "Goods Name"},
                                                         {"Price", "Price"},
                                                         {"Discount", "Disc"},
                                                         {"Quantity", "Qty"},
                                                         {"Amount", "Amount"},
                                                         {"Memo", "Memo"},
                                                     });
    // Keeps the keyboard on the bill list, where Enter is understood as choosing a bill.
    dbgDetail->setFocusPolicy(Qt::NoFocus);
    dbgMain->setMinimumSize(480, 180);
    dbgDetail->setMinimumSize(480, 200);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgMain, 1);
    layout->addWidget(dbgDetail, 1);

    connect(dbgMain, &QTableView::doubleClicked, this, [this] { choose(); });
    // A view has no selection model until a model is set on it, so this connection has to follow
    // the construction of bills_ on dbgMain.
    connect(dbgMain->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { showLines(); });
}

TfrmHaltSaleOrder::~TfrmHaltSaleOrder() = default;

void TfrmHaltSaleOrder::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // The window system also sends show events, for instance when a minimised window is restored.
    // Those must not drop the list position or the result fields.
    if (event->spontaneous()) return;
    // A dialog shown a second time must not report the choice of its previous run.
    blnSave = false;
    strHalOrderNo.clear();
    strEmployeeNo.clear();
    ReportErrors([this] {
        bills_->show(ListHeldBills(dm_));
        // Called directly so that the lower grid is also brought up to date, and emptied, when the
        // list has no bills.
        showLines();
    });
    growToShow(dbgMain);
    growToShow(dbgDetail);
    dbgMain->setFocus(Qt::OtherFocusReason);
}

void TfrmHaltSaleOrder::showLines()
{
    ReportErrors([this] {
        const QSqlRecord* bill = bills_->current();
        lines_->show(bill ? HeldBillLines(dm_, DbText(bill->value(QStringLiteral("OrderNo")))) : QList<QSqlRecord>());
    });
}

bool TfrmHaltSaleOrder::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The key may arrive for the grid itself or for a widget inside it, so both count. Enter
    // anywhere else keeps its common dialog meaning.
    if (enter && control && (control == dbgMain || dbgMain->isAncestorOf(control))) {
        choose();
        return true;
    }
    return TfrmRootDialog::commonKeyDown(control, event);
}

void TfrmHaltSaleOrder::choose()
{
    const QSqlRecord* bill = bills_->current();
    if (!bill) return;
    const QString orderNo = DbText(bill->value(QStringLiteral("OrderNo")));
    // Without a bill number there is nothing to recall, so the dialog stays open and blnSave stays
    // false.
    if (orderNo.isEmpty()) return;
    strHalOrderNo = orderNo;
    strEmployeeNo = DbText(bill->value(QStringLiteral("EmployeeNo")));
    blnSave = true;
    accept();
}

} // namespace zarel
