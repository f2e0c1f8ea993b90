/*
 * Shows the key table in a grid and turns key presses there into changes of it. The window owns
 * one FuncKeyTable, and the model keeps a reference to it and reads rows on demand, so a change to
 * the table needs refresh() or reset() before the grid shows it. Recording a key and restoring
 * defaults work without the database connection; the OK button is what passes the table to save().
 */
#include "settings/TfrmFunKeySet.h"

#include "app/ReportErrors.h"
#include "data/TDMFM.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace zarel {

// The grid's rows: the table held by the window, shown read-only.
class TfrmFunKeySet::Model : public QAbstractTableModel {
public:
    // Holds a reference, not a copy: data() reads whatever the window's table contains at that
    // moment.
    explicit Model(FuncKeyTable& table, QObject* parent)
        : QAbstractTableModel(parent)
        , table_(table)
    {
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        // The table is flat, so a valid parent, meaning a cell, has no rows below it. Qt's item
        // views expect 0 there.
        return parent.isValid() ? 0 : static_cast<int>(table_.rows().size());
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 4; }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // Roles other than the display text get an empty value, which leaves font, colour and
        // alignment to the view.
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        const FuncKeyRow& r = table_.rows().at(index.row());
        switch (index.column()) {
        case 0: return r.FuncMemo;
        case 1: return r.KeyString;
        case 2: return r.NewKeyString;
        // Stands for column 3, the last one, as columnCount() allows only 0 to 3.
        default: return r.Memo;
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const captions[] = {"功能描述", "默认键", "自定义键", "备注"};
        return section >= 0 && section < 4 ? QString::fromUtf8(captions[section]) : QVariant();
    }

    // Tells the grid that the table changed in place.
    void refresh() { emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1)); }
    // Needed after loading, when the number of rows may have changed; dataChanged announces new
    // contents only for rows the view already knows.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }

private:
    FuncKeyTable& table_;
};

// The model is given table_ in the initializer list. This relies on table_ being declared before
// model_ in the class, since members are built in declaration order.
TfrmFunKeySet::TfrmFunKeySet(TDMFM& dm, QWidget* parent)
    : TfrmRootDialog(parent)
    , dbgKeys(new QTableView(this))
    , btnRestore(new QPushButton(QStringLiteral("恢复默认"), this))
    , btnOK(new QPushButton(QStringLiteral("确定"), this))
    , btnCancel(new QPushButton(QStringLiteral("取消"), this))
    , dm_(dm)
    , model_(new Model(table_, this))
{
    setObjectName(QStringLiteral("frmFunKeySet"));
    setWindowTitle(QStringLiteral("自定义按键"));
    resize(640, 480);

    dbgKeys->setObjectName(QStringLiteral("dbgKeys"));
    dbgKeys->setModel(model_);
    dbgKeys->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgKeys->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgKeys->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgKeys->horizontalHeader()->setStretchLastSection(true);
    dbgKeys->setColumnWidth(0, 260);

    btnRestore->setObjectName(QStringLiteral("btnRestore"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Keys pressed in the grid are for recording; Tab leaves it for the
    // buttons, where Enter presses the focused one.
    dbgKeys->setTabKeyNavigation(false);
    for (QPushButton* b : {btnRestore, btnOK, btnCancel}) b->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgKeys, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRestore);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnRestore, &QPushButton::clicked, this, [this] {
        // Changes the table held by the window; closing with Cancel afterwards does not save it.
        table_.restoreDefaults();
        model_->refresh();
    });
    connect(btnOK, &QPushButton::clicked, this, [this] {
        table_.save(dm_.conClient(), dm_.prompter);
        model_->refresh();
    });
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // A failing load is caught here so that the constructor completes and the window still opens,
    // with whatever rows the table then has.
    ReportErrors([this] { table_.load(dm_.conClient()); });
    model_->reset();
    // Makes the first row current so that a key pressed right after opening has a row to go to. An
    // empty table keeps no current row, and formKeyDown() then records nothing.
    if (model_->rowCount() > 0) dbgKeys->setCurrentIndex(model_->index(0, 0));
    dbgKeys->setFocus();
}

TfrmFunKeySet::~TfrmFunKeySet() = default;

// Returning false passes the key on. That happens when the focus is on a button, so keys there are
// not recorded, and when no row is current, where row() gives -1.
bool TfrmFunKeySet::formKeyDown(QKeyEvent* event)
{
    if (focusWidget() != dbgKeys) return false;
    const int row = dbgKeys->currentIndex().row();
    if (row < 0) return false;
    const FuncKeyTable::Press done = table_.press(row, event->key(), event->modifiers(), dm_.prompter);
    model_->refresh();
    // A recorded or refused key is used up; the grid moves by the others.
    return done != FuncKeyTable::Press::Moves;
}

} // namespace zarel
