/*
 * Lists promotion goods, with columns that depend on the promotion type. Choosing a type
 * rearranges the columns at once but runs no query; the goods of that type are read at the next
 * Search, which takes type and filters together. The constructor sets up columns before there is a
 * connection to ask, and opened() runs the first query.
 */
#include "queries/TfrmQrySPGoods.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "data/TDMFM.h"
#include "queries/ListGrid.h"
#include "queries/Lookups.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarel {

namespace {

// Maps the combo box's row to its type: 1 is by quantity, 2 by time and quantity. Everything else,
// including -1 for no selection, falls back to by time.
PromotionType typeAt(int index)
{
    return index == 1 ? PromotionType::ByQty : index == 2 ? PromotionType::ByTimeAndQty : PromotionType::ByTime;
}

} // namespace

TfrmQrySPGoods::TfrmQrySPGoods(TDMFM& dm, QWidget* parent)
    : ListWindow(dm, Right::GoodsList, parent), cmbSalesType(new QComboBox(this)), dbgGoods(new ListGrid(this))
{
    setObjectName(QStringLiteral("frmQrySPGoods"));
    setWindowTitle(QStringLiteral("Sales promotion goods list"));
    dbgGoods->setObjectName(QStringLiteral("dbgGoods"));
    cmbSalesType->setObjectName(QStringLiteral("cmbSalesType"));
    // The order must match typeAt, which knows the entries by index only.
    cmbSalesType->addItems({QStringLiteral("sales promotion by time"), QStringLiteral("sales promotion by qty"),
                            QStringLiteral("sales promotion by time and qty")});
    auto* filters = new QGridLayout;
    edtGoodsCode = addFilter(filters, 0, 0, "Goods Code", "edtGoodsCode");
    edtBarCode = addFilter(filters, 0, 1, "Bar Code", "edtBarCode");
    edtGoodsName = addFilter(filters, 0, 2, "Goods Name", "edtGoodsName");
    filters->addWidget(new QLabel(QStringLiteral("Sales Promotion type"), this), 1, 0);
    filters->addWidget(cmbSalesType, 1, 1);
    QPushButton* btnSearch = addButton("Search", "btnSearch");
    QPushButton* btnExport = addButton("Export", "btnExport");
    layOut(filters, {btnSearch, btnExport}, {{dbgGoods, 1}});

    // The columns as on opening (by time) before any query has run.
    dbgGoods->model()->setColumns(PromotionGoodsQuery(*makeDialect(SqlEngine::Local), {}, PromotionType::ByTime).columns);
    // The columns' visible flags reach the view only through this call, so it follows setColumns()
    // here and in typeChanged.
    dbgGoods->showColumns();

    watch(dbgGoods);
    searchWhileTyping({edtGoodsCode, edtBarCode, edtGoodsName}, [this] { Search(); });
    // Connected after the entries were added, because filling an empty combo box selects its first
    // entry and would already call typeChanged during construction.
    connect(cmbSalesType, &QComboBox::currentIndexChanged, this, [this] { typeChanged(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { ReportErrors([this] { Search(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ReportErrors([this] { exportGrid(dbgGoods); }); });
}

void TfrmQrySPGoods::opened()
{
    lblMode_->setText(QStringLiteral("Current work mode\uFF1A") +
                      (dm_.session.IsOnline ? QStringLiteral("linked-net sale") : QStringLiteral("off-net sale")));
    // If index 0 is already selected, no signal is emitted and typeChanged does not run; Search
    // builds its query for the type either way.
    cmbSalesType->setCurrentIndex(0);
    Search();
}

void TfrmQrySPGoods::typeChanged()
{
    // Works on a copy of the present columns: ShowPromotionColumns adjusts it for the type, then
    // the model gets the whole list back.
    QList<ListColumn> columns = dbgGoods->model()->columns();
    ShowPromotionColumns(columns, typeAt(cmbSalesType->currentIndex()));
    dbgGoods->model()->setColumns(columns);
    dbgGoods->showColumns();
}

void TfrmQrySPGoods::Search()
{
    Connection& c = dm_.current();
    // The type is read from the combo box at this moment, so a type chosen since the last search
    // now decides the rows as well as the columns.
    dbgGoods->model()->setQuery(c, PromotionGoodsQuery(c.dialect(),
                                                       {edtGoodsCode->text(), edtBarCode->text(), edtGoodsName->text()},
                                                       typeAt(cmbSalesType->currentIndex())));
}

} // namespace zarel
