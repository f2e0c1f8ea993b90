#include "sales/TfrmSelectGoods.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zarel {

namespace {

struct GridColumn {
    const char* field;
    const char* caption;
};

const GridColumn kColumns[] = {
    {"GoodsCode", "Goods Code"}, {"BarCode", "Bar Code"}, {"GoodsName", "Goods Name"},
    {"Model", "Model"},          {"BaseUnit", "Unit"},    {"SRefPrice", "Price "},
};

} // namespace

TfrmSelectGoods::TfrmSelectGoods(const QList<QSqlRecord>& rows, QWidget* parent)
    : TfrmRootDialog(parent)
    , dbgGoods(new QTableView(this))
    , btnChoose(new QPushButton(QStringLiteral("Choose(Enter)"), this))
    , btnExit(new QPushButton(QStringLiteral("Exit(Esc)"), this))
    , model_(new QStandardItemModel(0, int(std::size(kColumns)), this))
{
    setObjectName(QStringLiteral("frmSelectGoods"));
    setWindowTitle(QStringLiteral("Select Goods"));
    dbgGoods->setObjectName(QStringLiteral("dbgGoods"));
    btnChoose->setObjectName(QStringLiteral("btnChoose"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnChoose->setAutoDefault(false);
    btnExit->setAutoDefault(false);

    for (int c = 0; c < int(std::size(kColumns)); ++c)
        model_->setHorizontalHeaderItem(c, new QStandardItem(QString::fromLatin1(kColumns[c].caption)));
    for (const QSqlRecord& r : rows) {
        QList<QStandardItem*> items;
        for (const GridColumn& col : kColumns) {
            auto* item = new QStandardItem;
            item->setData(r.value(QString::fromLatin1(col.field)), Qt::DisplayRole);
            item->setEditable(false);
            items.append(item);
        }
        model_->appendRow(items);
    }

    dbgGoods->setModel(model_);
    dbgGoods->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgGoods->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgGoods->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgGoods->verticalHeader()->hide();
    dbgGoods->horizontalHeader()->setStretchLastSection(true);
    dbgGoods->setMinimumSize(640, 300);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnChoose);
    buttons->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgGoods, 1);
    layout->addLayout(buttons);

    connect(dbgGoods, &QTableView::doubleClicked, this, [this] { choose(); });
    connect(btnChoose, &QPushButton::clicked, this, [this] { choose(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

int TfrmSelectGoods::currentRow() const
{
    return dbgGoods->currentIndex().isValid() ? dbgGoods->currentIndex().row() : -1;
}

void TfrmSelectGoods::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    if (event->spontaneous()) return;
    blnSelectGoods = false;
    if (model_->rowCount() > 0 && !dbgGoods->currentIndex().isValid())
        dbgGoods->setCurrentIndex(model_->index(0, 0));
    dbgGoods->setFocus(Qt::OtherFocusReason);
}

bool TfrmSelectGoods::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && control && (control == dbgGoods || dbgGoods->isAncestorOf(control))) {
        choose();
        return true;
    }
    return TfrmRootDialog::commonKeyDown(control, event);
}

void TfrmSelectGoods::choose()
{
    if (currentRow() < 0) return;
    blnSelectGoods = true;
    accept();
}

} // namespace zarel
