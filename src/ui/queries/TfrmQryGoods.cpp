/*
 * Lists goods by three text filters. Opening, a pause in typing and the button all lead to Search,
 * which replaces the model's query; the export writes what the grid's model then holds.
 */
#include "queries/TfrmQryGoods.h"

#include "app/ReportErrors.h"
#include "data/TDMFM.h"
#include "queries/ListGrid.h"
#include "queries/Lookups.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarel {

TfrmQryGoods::TfrmQryGoods(TDMFM& dm, QWidget* parent)
    : ListWindow(dm, Right::GoodsList, parent), dbgGoods(new ListGrid(this))
{
    setObjectName(QStringLiteral("frmQryGoods"));
    setWindowTitle(QStringLiteral("Look Goods "));
    dbgGoods->setObjectName(QStringLiteral("dbgGoods"));
    auto* filters = new QGridLayout;
    edtGoodsCode = addFilter(filters, 0, 0, "Goods Code", "edtGoodsCode");
    edtBarCode = addFilter(filters, 0, 1, "Bar Code", "edtBarCode");
    edtGoodsName = addFilter(filters, 0, 2, "Goods Name", "edtGoodsName");
    QPushButton* btnSearch = addButton("Search", "btnSearch");
    QPushButton* btnExport = addButton("Export", "btnExport");
    layOut(filters, {btnSearch, btnExport}, {{dbgGoods, 1}});

    watch(dbgGoods);
    // Typing in any of the three boxes restarts the same pause, so moving quickly from one to the
    // next still gives one search.
    searchWhileTyping({edtGoodsCode, edtBarCode, edtGoodsName}, [this] { Search(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { ReportErrors([this] { Search(); }); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ReportErrors([this] { exportGrid(dbgGoods); }); });
}

void TfrmQryGoods::opened()
{
    lblMode_->setText(QStringLiteral("Current Mode\uFF1A") + modeText());
    // The boxes are still empty on a normal opening, so this first search runs with three empty
    // filters.
    Search();
}

void TfrmQryGoods::Search()
{
    // Fetched for each search and not stored, so a change of work mode is followed; the SQL
    // dialect is taken from the same connection.
    Connection& c = dm_.current();
    dbgGoods->model()->setQuery(
        c, GoodsListQuery(c.dialect(), {edtGoodsCode->text(), edtBarCode->text(), edtGoodsName->text()}));
}

} // namespace zarel
