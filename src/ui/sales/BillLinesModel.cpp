/*
 * Presents a BillBuffer as a table with fixed columns. Cells are read straight from the buffer;
 * rows_ holds the row count the views have been told, and the buffer's observer moves it while
 * announcing each change. Edits run the other way: setData parses the input and passes it to
 * editor_, writing nothing itself, and the view refreshes when the buffer reports the new value. A
 * cell is editable when the grid is not read-only and its column is in editable_.
 */
#include "sales/BillLinesModel.h"

#include "app/ReportErrors.h"
#include "sales/BillBuffer.h"
#include "sales/BillRules.h"

#include <QLocale>
#include <QMetaType>

#include <cmath>

namespace zarel {

namespace {

struct GridColumn {
    const char* field;
    const char* caption; // nullptr: the field name
    bool hidden;
};

// An entry's position is its column number in the model. Hidden entries keep their numbers and
// still count in columnCount(), so hiding them is left to the view.
const GridColumn kColumns[] = {
    {"SerialNo", "Item", false},
    {"GoodsCode", "Good Code", true},
    {"BarCode", "Bar Code", false},
    {"ColorName", nullptr, false},
    {"SizeName", nullptr, false},
    {"GoodsNAme", "Goods Name", false},
    {"BaseUnit", "Unit", false},
    {"OrigPrice", "参考价", true},
    {"Price", nullptr, false},
    {"Quantity", "Qty", false},
    {"Discount", "Disc.", false},
    {"Amount", nullptr, false},
    {"Model", nullptr, true},
    {"Memo", nullptr, false},
};
constexpr int kColumnCount = int(std::size(kColumns));

bool isNumericType(const QMetaType& t)
{
    switch (t.id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// Goes by field, not by value, so an empty Quantity cell is still right-aligned and its input
// still parsed as a number.
bool isNumericField(const QString& field)
{
    static const char* const numeric[] = {"SerialNo", "OrigPrice", "Price", "Quantity", "Discount", "Amount"};
    for (const char* f : numeric)
        if (field.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString cellText(const QVariant& v)
{
    // Tested before the type, because a null number would convert to 0 and show as such instead of
    // blank.
    if (v.isNull() || !v.isValid()) return QString();
    if (isNumericType(v.metaType())) return ShortestDecimal(v.toDouble());
    return v.toString();
}

} // namespace

BillLinesModel::BillLinesModel(BillBuffer& lines, QObject* parent)
    : QAbstractTableModel(parent)
    , lines_(lines)
{
    watch();
}

void BillLinesModel::watch()
{
    beginResetModel();
    rows_ = lines_.size();
    endResetModel();
    // The observer captures this model, so the destructor has to remove it from the buffer, which
    // may live longer.
    lines_.setObserver([this](BillBuffer::Change change, int row, int column) {
        switch (change) {
        case BillBuffer::Change::Reset:
            beginResetModel();
            rows_ = lines_.size();
            endResetModel();
            emit currentRowChanged(lines_.current());
            break;
        case BillBuffer::Change::Inserted:
            // The buffer already has its new size when it calls. Qt expects rowCount() to give the
            // old count until beginInsertRows() has run, hence the separate rows_, raised between
            // begin and end. The current row is announced last, when views know the new rows.
            beginInsertRows({}, row, row);
            rows_ = lines_.size();
            endInsertRows();
            emit currentRowChanged(lines_.current());
            break;
        case BillBuffer::Change::Removed:
            beginRemoveRows({}, row, row);
            rows_ = lines_.size();
            endRemoveRows();
            emit currentRowChanged(lines_.current());
            break;
        case BillBuffer::Change::Value: {
            // A value set in a row not announced yet needs no signal: with rows_ at 3, a change in
            // row 3 is skipped, and the view reads that row after its insertion.
            if (row < 0 || row >= rows_) break;
            // The buffer numbers its columns differently from the grid, so the field name links
            // the two; a field without a grid column gives -1 and is not announced.
            const int c = columnOf(lines_.columns().fieldName(column));
            if (c >= 0) emit dataChanged(index(row, c), index(row, c));
            break;
        }
        case BillBuffer::Change::Current:
            emit currentRowChanged(row);
            break;
        }
    });
}

BillLinesModel::~BillLinesModel()
{
    lines_.setObserver(nullptr);
}

int BillLinesModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int BillLinesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QString BillLinesModel::fieldAt(int column)
{
    if (column < 0 || column >= kColumnCount) return QString();
    return QLatin1String(kColumns[column].field);
}

int BillLinesModel::columnOf(const QString& field)
{
    for (int i = 0; i < kColumnCount; ++i)
        if (field.compare(QLatin1String(kColumns[i].field), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

bool BillLinesModel::isHiddenColumn(int column)
{
    return column >= 0 && column < kColumnCount && kColumns[column].hidden;
}

QVariant BillLinesModel::data(const QModelIndex& index, int role) const
{
    // Both counts are checked because they differ during a removal: with three rows told and two
    // left in the buffer, a request for row 2 gets an empty value.
    if (!index.isValid() || index.row() >= rows_ || index.row() >= lines_.size()) return {};
    const QString field = fieldAt(index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return cellText(lines_.value(index.row(), field));
    case Qt::TextAlignmentRole:
        if (isNumericField(field)) return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant BillLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& c = kColumns[section];
    return QString::fromUtf8(c.caption ? c.caption : c.field);
}

Qt::ItemFlags BillLinesModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && !readOnly_ && editable_.contains(index.column())) f |= Qt::ItemIsEditable;
    return f;
}

// Refuses the edit without an editor, for a read-only cell or for a row the buffer no longer has.
// Otherwise the result is whatever editor_ returns.
bool BillLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= lines_.size() || !editor_) return false;
    if (!(flags(index) & Qt::ItemIsEditable)) return false;
    const QString field = fieldAt(index.column());
    const QString text = value.toString();
    // Stays empty for text fields and for input that is no finite number: " 2.50 " in Price gives
    // 2.5, while "abc" or "inf" gives none. The editor receives the untrimmed text as well, so it
    // can tell these cases apart.
    std::optional<double> number;
    if (isNumericField(field)) {
        bool ok = false;
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        if (ok && std::isfinite(v)) number = v;
    }
    // Still false if the editor throws before returning, so a failed edit is not taken as done.
    bool done = false;
    ReportErrors([&] { done = editor_(index.row(), field, number, text); });
    return done;
}

// Leaves editable_ alone, so the same columns open again when the flag is cleared.
void BillLinesModel::setGridReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

// Also lifts the read-only state. An unknown field leaves no column editable.
void BillLinesModel::editOnly(const QString& field)
{
    readOnly_ = false;
    editable_.clear();
    const int c = columnOf(field);
    if (c >= 0) editable_.insert(c);
}

// Leaves the read-only state as it is, so a column added here opens only once that is off.
void BillLinesModel::setColumnEditable(const QString& field, bool editable)
{
    const int c = columnOf(field);
    if (c < 0) return;
    if (editable) editable_.insert(c);
    else editable_.remove(c);
}

bool BillLinesModel::isEditable(const QString& field) const
{
    // An unknown field gives -1, which is never inserted, so the answer is false.
    return !readOnly_ && editable_.contains(columnOf(field));
}

} // namespace zarel
