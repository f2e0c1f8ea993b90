/*
 * Shows a lookup's rows in a grid that grows page by page and lets one row be chosen. The view
 * asks FoundGoodsModel for more rows as it scrolls; the model reads them from its FoundGoods and
 * then announces them, with shown_ counting what the view has been told. Enter, a double click and
 * the button all end in choose(), which sets blnSelectGoods before closing. The caller then reads
 * currentRow() as an index into the rows it passed in.
 */
#include "sales/TfrmSelectGoods.h"

#include "data/DbError.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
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

// The rows a grid shows of a lookup's result, read from it a page at a time
// as the grid asks for more.
class FoundGoodsModel : public QAbstractTableModel {
public:
    static constexpr int kPage = int(kFoundGoodsPage);

    FoundGoodsModel(const FoundGoods& rows, QObject* parent) : QAbstractTableModel(parent), rows_(rows)
    {
        // Tops the rows up to one page. Rows may have been read before the model got them: with a
        // page of 20 and 5 read, it asks for 15. A DbError is not caught here and leaves the
        // constructor.
        rows_.fetchMore(kPage - rows_.fetched());
        shown_ = int(rows_.fetched());
    }
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : shown_;
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(std::size(kColumns));
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
        return rows_.at(index.row()).value(QString::fromLatin1(kColumns[index.column()].field));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
            && section < int(std::size(kColumns)))
            return QString::fromLatin1(kColumns[section].caption);
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    bool canFetchMore(const QModelIndex& parent) const override
    {
        // Rows already read but not yet shown count as more, even when the source has none left.
        // After a failure the answer is no, which stops the view from repeating the failing read
        // while scrolling.
        return !parent.isValid() && !failed_ && (rows_.canFetchMore() || rows_.fetched() > shown_);
    }
    void fetchMore(const QModelIndex& parent) override
    {
        if (parent.isValid() || failed_) return;
        try {
            // Aims at one page beyond the rows shown, less those already read: with a page of 20,
            // 40 shown and 45 read, it asks for 15.
            rows_.fetchMore(shown_ + kPage - rows_.fetched());
        } catch (const DbError& e) {
            // The rows read so far stay listed; the rest cannot be read.
            qWarning("Select Goods: %s", e.what());
            failed_ = true;
        }
        const int now = int(rows_.fetched());
        if (now == shown_) return;
        // Also reached after a failed read, so rows that arrived before the error are listed. The
        // last index is inclusive: growing from 20 to 35 rows announces 20 to 34. shown_ may
        // change only between the begin and end calls, or the view's row count goes wrong.
        beginInsertRows({}, shown_, now - 1);
        shown_ = now;
        endInsertRows();
    }

private:
    FoundGoods rows_;
    int shown_ = 0; // rows the grid knows of
    bool failed_ = false;
};

} // namespace

TfrmSelectGoods::TfrmSelectGoods(const FoundGoods& rows, QWidget* parent)
    : TfrmRootDialog(parent)
    , dbgGoods(new QTableView(this))
    , btnChoose(new QPushButton(QStringLiteral("Choose(Enter)"), this))
    , btnExit(new QPushButton(QStringLiteral("Exit(Esc)"), this))
    , model_(new FoundGoodsModel(rows, this))
{
    setObjectName(QStringLiteral("frmSelectGoods"));
    setWindowTitle(QStringLiteral("Select Goods"));
    dbgGoods->setObjectName(QStringLiteral("dbgGoods"));
    btnChoose->setObjectName(QStringLiteral("btnChoose"));
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Push buttons in a dialog are auto-default, so Enter could press one of them; Enter is
    // handled in commonKeyDown() instead.
    btnChoose->setAutoDefault(false);
    btnExit->setAutoDefault(false);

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
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not reset the choice or move the focus.
    if (event->spontaneous()) return;
    blnSelectGoods = false;
    // Makes the first row current so that Enter works at once. With no rows currentRow() stays -1.
    if (model_->rowCount() > 0 && !dbgGoods->currentIndex().isValid())
        dbgGoods->setCurrentIndex(model_->index(0, 0));
    dbgGoods->setFocus(Qt::OtherFocusReason);
}

bool TfrmSelectGoods::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The focus may be on the grid or on a child widget inside it, and both count as the grid.
    // Enter elsewhere goes to the base class.
    if (enter && control && (control == dbgGoods || dbgGoods->isAncestorOf(control))) {
        choose();
        return true;
    }
    return TfrmRootDialog::commonKeyDown(control, event);
}

void TfrmSelectGoods::choose()
{
    // Without a current row the window stays open and blnSelectGoods stays false.
    if (currentRow() < 0) return;
    blnSelectGoods = true;
    accept();
}

} // namespace zarel
