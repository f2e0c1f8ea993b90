/*
 * Builds a read-only table with a painted footer row and keeps the two in step. A model reset
 * hides columns, sizes them and arms fitPending_; the next settled signal then sizes them again
 * with the values in and emits columnsFitted. The footer stores no text: it asks the model while
 * painting, so changed sums and moved, resized or scrolled columns just schedule a repaint. Title
 * clicks go through markColumn, which edits a copy of the model's sort list and hands it back with
 * setSort.
 */
#include "queries/ListGrid.h"

#include "app/GridColumns.h"
#include "devices/GeneralNumber.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

namespace zarel {

// The footer row, painted under the grid's columns.
class ListFooter : public QWidget {
public:
    ListFooter(QTableView* view, ListModel* model, QWidget* parent) : QWidget(parent), view_(view), model_(model)
    {
        setFixedHeight(fontMetrics().height() + 8);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

    // The total column is tested first, so it shows the word even when it is also summed. An
    // unsummed column, or a query whose totals are not known yet, gives an empty string, which
    // paintEvent skips; once totals are known, a null sum reads as 0 instead of a blank.
    QString text(int column) const
    {
        if (column < 0 || column >= model_->columns().size()) return {};
        const ListColumn& c = model_->columns().at(column);
        if (!model_->query().totalField.isEmpty() &&
            c.field.compare(model_->query().totalField, Qt::CaseInsensitive) == 0)
            return QStringLiteral("Total");
        if (!c.summed || !model_->totalsKnown()) return {};
        const QVariant sum = model_->sum(c.field);
        return GeneralNumber(sum.isNull() ? 0.0 : sum.toDouble());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QHeaderView* header = view_->horizontalHeader();
        // The viewport's left edge in this row's coordinates (both lie in the grid).
        const int left = view_->viewport()->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        for (int c = 0; c < model_->columnCount(); ++c) {
            if (header->isSectionHidden(c)) continue;
            const QString t = text(c);
            if (t.isEmpty()) continue;
            // Three pixels stay free on each side: a section at 100 that is 80 wide gives its text
            // 74 pixels from left + 103.
            const QRect cell(left + header->sectionViewportPosition(c) + 3, 0, header->sectionSize(c) - 6, height());
            const bool total = t == QLatin1String("Total") && !model_->columns().at(c).summed;
            p.drawText(cell, Qt::AlignVCenter | (total ? Qt::AlignHCenter : Qt::AlignRight), t);
        }
    }

private:
    QTableView* view_;
    ListModel* model_;
};

ListGrid::ListGrid(QWidget* parent)
    : QWidget(parent), model_(new ListModel(this)), view_(new QTableView(this))
{
    // The parent must be this grid: paintEvent maps the viewport's corner to parentWidget(), and
    // mapTo works only towards an ancestor of the viewport.
    footer_ = new ListFooter(view_, model_, this);
    view_->setModel(model_);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setSectionsClickable(true);
    view_->setMinimumSize(480, 260); // the window opens as wide as the columns need

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addWidget(footer_);

    auto repaintFooter = [this] { footer_->update(); };
    connect(model_, &ListModel::totalsChanged, footer_, repaintFooter);
    // Qt's selection model resets without emitting a signal, so listeners are told here that no
    // row is current.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        showColumns();
        FitColumns(view_);
        fitPending_ = model_->hasQuery();
        footer_->update();
        emit currentRowChanged(-1);
    });
    // The first settled after a reset with a query fits the columns; later ones return at once, so
    // widths the cashier has dragged survive.
    connect(model_, &ListModel::settled, this, [this] {
        if (!fitPending_) return;
        fitPending_ = false;
        FitColumns(view_);
        emit columnsFitted();
    });
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, footer_, repaintFooter);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, footer_, repaintFooter);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaintFooter);
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (sortable_) markColumn(column, QApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    // Must follow setModel(), which creates the selection model; before it selectionModel() is
    // null.
    connect(view_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { emit currentRowChanged(current.isValid() ? current.row() : -1); });
}

void ListGrid::showColumns()
{
    const QList<ListColumn>& columns = model_->columns();
    for (int c = 0; c < columns.size(); ++c) view_->setColumnHidden(c, !columns.at(c).visible);
    const ListQuery& q = model_->query();
    footer_->setVisible(!q.totalField.isEmpty() || !q.summedFields().isEmpty());
    footer_->update();
}

QString ListGrid::footerText(int column) const
{
    return footer_->text(column);
}

// With marks A and B both ascending, a plain click on A leaves A alone, ascending, because two
// marks were set; the next click finds A as the sole mark and turns it to descending. With `add`,
// a marked column keeps its place in the order and just changes direction, while a new one goes to
// the end, ascending. A column outside the list changes nothing.
void ListGrid::markColumn(int column, bool add)
{
    if (column < 0 || column >= model_->columns().size()) return;
    const QString field = model_->columns().at(column).field;
    QList<SortKey> sort = model_->sort();
    qsizetype at = -1;
    for (qsizetype i = 0; i < sort.size(); ++i)
        if (sort.at(i).field == field) at = i;
    if (add) {
        if (at >= 0)
            sort[at].ascending = !sort.at(at).ascending;
        else
            sort.append({field, true});
    } else {
        const bool ascending = (at >= 0 && sort.size() == 1) ? !sort.at(at).ascending : true;
        sort = {{field, ascending}};
    }
    model_->setSort(sort);
}

int ListGrid::currentRow() const
{
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.row() : -1;
}

} // namespace zarel
