/*
 * Shows the stock of the session's store. Opening, typing and the button all end in Search, which
 * builds a new query from both boxes and hands it to the grid's model.
 */
#include "queries/TfrmQryCKCurrStore.h"

#include "app/PosSession.h"
#include "app/ReportErrors.h"
#include "data/TDMFM.h"
#include "queries/ListGrid.h"
#include "queries/Lookups.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace zarel {

TfrmQryCKCurrStore::TfrmQryCKCurrStore(TDMFM& dm, QWidget* parent)
    : ListWindow(dm, Right::SalesList, parent), dbgStock(new ListGrid(this))
{
    setObjectName(QStringLiteral("frmQryCKCurrStore"));
    setWindowTitle(QStringLiteral("Current stock"));
    dbgStock->setObjectName(QStringLiteral("dbgStock"));
    // Sorting by title clicks is off in a ListGrid unless it is switched on.
    dbgStock->setSortable(true);
    auto* filters = new QGridLayout;
    edtGoodsCode = addFilter(filters, 0, 0, "Goods Code", "edtGoodsCode");
    edtGoodsName = addFilter(filters, 0, 1, "Goods Name", "edtGoodsName");
    QPushButton* btnSearch = addButton("Search", "btnSearch");
    layOut(filters, {btnSearch}, {{dbgStock, 1}});

    watch(dbgStock);
    searchWhileTyping({edtGoodsCode, edtGoodsName}, [this] { Search(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { ReportErrors([this] { Search(); }); });
}

void TfrmQryCKCurrStore::opened()
{
    // The label carries the store's name here, in place of the work mode.
    lblMode_->setText(dm_.session.StoreName);
    Search();
}

void TfrmQryCKCurrStore::Search()
{
    // Reads from conServer() and not current(), so the work mode does not choose the database. The
    // dialect comes from the same connection that runs the query.
    Connection& c = dm_.conServer();
    dbgStock->model()->setQuery(
        c, StockListQuery(c.dialect(), dm_.session.StoreNo, edtGoodsCode->text(), edtGoodsName->text()));
}

} // namespace zarel
