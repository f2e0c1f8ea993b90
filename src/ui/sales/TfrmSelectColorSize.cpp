/*
 * Offers the colours or sizes of one group as a single-column list and returns the chosen code and
 * name. The caller sets the public inputs and then calls exec(), which does all the loading; row n
 * of the list stands for entry n of choices_, and choose() relies on that to turn the current row
 * back into a code.
 */
#include "sales/TfrmSelectColorSize.h"

#include "data/TDMFM.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace zarel {

TfrmSelectColorSize::TfrmSelectColorSize(TDMFM& dm, QWidget* parent)
    : TfrmRootDialog(parent)
    , dbgColorSize(new QTableView(this))
    , dm_(dm)
    , model_(new QStandardItemModel(0, 1, this))
{
    setObjectName(QStringLiteral("frmSelectColorSize"));
    setWindowTitle(QStringLiteral("Color&Size"));
    // This window's keys are its own: Esc does not close it.
    setCommonKeysEnabled(false);

    dbgColorSize->setObjectName(QStringLiteral("dbgColorSize"));
    dbgColorSize->setModel(model_);
    dbgColorSize->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgColorSize->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgColorSize->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgColorSize->verticalHeader()->hide();
    dbgColorSize->horizontalHeader()->setStretchLastSection(true);
    dbgColorSize->setMinimumSize(260, 280);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dbgColorSize);
}

int TfrmSelectColorSize::exec()
{
    // Emptied before the query, so an exception or an empty group leaves no earlier choice behind.
    strCSNo.clear();
    strColorSizeName.clear();
    const bool color = intType == 1;
    // With intType 1 and the goods name "Shirt" the title reads "Choose Color［Shirt］"; any value
    // other than 1 is worded as a size.
    setWindowTitle((color ? QStringLiteral("Choose Color［") : QStringLiteral("Choose Size［")) + strGoodsName
                   + QStringLiteral("］"));
    model_->setHorizontalHeaderItem(0, new QStandardItem(color ? QStringLiteral("Color") : QStringLiteral("Size")));

    choices_ = QueryColorSizeChoices(dm_, intType, strGroupNo);
    // Removes only the rows, so the heading set above stays.
    model_->removeRows(0, model_->rowCount());
    for (const ColorSizeChoice& c : choices_) {
        auto* item = new QStandardItem(c.strColorSizeName);
        item->setEditable(false);
        model_->appendRow(item);
    }
    if (choices_.isEmpty()) {
        // Makes result() agree with the returned value, since the base exec() is not run on this
        // path.
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    // Preselects the first row, so Enter straight after opening takes it.
    dbgColorSize->setCurrentIndex(model_->index(0, 0));
    dbgColorSize->setFocus(Qt::OtherFocusReason);
    return TfrmRootDialog::exec();
}

// Enter is consumed even when choose() finds no current row; the dialog then simply stays open.
bool TfrmSelectColorSize::formKeyDown(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter) return false;
    choose();
    return true;
}

void TfrmSelectColorSize::choose()
{
    const QModelIndex at = dbgColorSize->currentIndex();
    // The list must stay in the order of choices_: sorting the view's model alone would return the
    // wrong code.
    if (!at.isValid() || at.row() >= choices_.size()) return;
    strCSNo = choices_.at(at.row()).strCSNo;
    strColorSizeName = choices_.at(at.row()).strColorSizeName;
    accept();
}

} // namespace zarel
