/*
 * Holds rows in memory under a set of columns, with a current row, an observer told of changes and
 * a handler for chosen columns. Calls by field name resolve to a column index and then share the
 * calls by index. Cell writes end in setValueQuiet, which stores and notifies; setValue then runs
 * the handler. Reads outside the table give a null value, while writes there throw.
 */
#include "sales/BillBuffer.h"

#include "data/Connection.h"

#include <QSqlField>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <string>

namespace zarel {

BillBuffer::BillBuffer(const QSqlRecord& columns) : columns_(columns)
{
    // Counting starts at 1, which leaves 0 to default-constructed buffers; the atomic keeps ids
    // distinct across threads.
    static std::atomic<quint64> lastId{0};
    columnsId_ = ++lastId;
    columns_.clearValues();
    nullRow_.reserve(columns_.count());
    names_.reserve(columns_.count());
    for (int i = 0; i < columns_.count(); ++i) {
        const QSqlField f = columns_.field(i);
        nullRow_.append(QVariant(f.metaType()));
        names_.append(f.name());
    }
}

BillBuffer BillBuffer::fromQuery(const Connection& c, const QString& sql)
{
    QSqlQuery q = c.execDirect(sql);
    // Only the result's column description is used; rows the query may return are not read.
    return BillBuffer(q.record());
}

int BillBuffer::indexOf(const QString& field) const
{
    // Spellings are cached as given, so "orderno" and "OrderNo" take two entries with the same
    // index. Misses are cached as -1 too.
    const auto known = byName_.constFind(field);
    if (known != byName_.cend()) return *known;
    const int i = columns_.indexOf(field); // QSqlRecord looks names up without case
    byName_.insert(field, i);
    return i;
}

int BillBuffer::checkedColumn(const QString& field) const
{
    const int i = indexOf(field);
    if (i < 0) throw std::invalid_argument(("no field " + field).toStdString());
    return i;
}

void BillBuffer::checkRow(int row) const
{
    if (row < 0 || row >= size()) throw std::out_of_range("bill buffer row out of range");
}

QVariant BillBuffer::value(int row, const QString& field) const
{
    const int i = indexOf(field);
    if (i < 0 || row < 0 || row >= size()) return QVariant();
    return rows_[row][i];
}

QVariant BillBuffer::value(int row, int column) const
{
    if (row < 0 || row >= size() || column < 0 || column >= columns_.count()) return QVariant();
    return rows_[row][column];
}

void BillBuffer::setValueQuiet(int row, const QString& field, const QVariant& v)
{
    // Checked before the field name, so a bad row is reported first even when the field is unknown
    // as well.
    checkRow(row);
    setValueQuiet(row, checkedColumn(field), v);
}

void BillBuffer::setValueQuiet(int row, int column, const QVariant& v)
{
    checkRow(row);
    if (column < 0 || column >= names_.size())
        throw std::invalid_argument("no bill buffer column " + std::to_string(column));
    // The value is stored as passed, without conversion to the column's type.
    rows_[row][column] = v;
    notify(Change::Value, row, column);
}

void BillBuffer::setValue(int row, const QString& field, const QVariant& v)
{
    checkRow(row);
    setValue(row, checkedColumn(field), v);
}

void BillBuffer::setValue(int row, int column, const QVariant& v)
{
    setValueQuiet(row, column, v);
    runHandler(row, column);
}

void BillBuffer::runFieldHandler(int row, std::initializer_list<int> columns)
{
    checkRow(row);
    for (const int i : columns) {
        // value(i) gives false for an index outside the list, so a -1 from a failed lookup is
        // skipped.
        if (handler_ && watched_.value(i)) {
            runHandler(row, i);
            return;
        }
    }
}

void BillBuffer::runHandler(int row, int column)
{
    if (handler_ && watched_.value(column)) {
        // The handler's own changes must not run it again.
        FieldHandler h = handler_;
        // The guard empties handler_, hence the call through the copy h; its destructor puts the
        // handler back even if h throws.
        Detach guard(*this);
        h(row, names_.at(column));
    }
}

int BillBuffer::append()
{
    rows_.append(nullRow_);
    current_ = size() - 1;
    notify(Change::Inserted, current_, -1);
    return current_;
}

void BillBuffer::removeAt(int row)
{
    checkRow(row);
    rows_.removeAt(row);
    // The cursor stays on its row when a row above it goes; on the removed
    // row it moves to the next one (the previous one at the end).
    if (row < current_) --current_;
    // With three rows and the cursor on 2, removing row 2 leaves it on 1; removing the only row
    // leaves -1.
    if (current_ >= size()) current_ = size() - 1;
    notify(Change::Removed, row, -1);
}

void BillBuffer::clear()
{
    rows_.clear();
    current_ = -1;
    notify(Change::Reset, -1, -1);
}

void BillBuffer::setCurrent(int row)
{
    // With three rows, 7 becomes 2 and -5 becomes -1. Observers are told even when the cursor does
    // not move.
    current_ = isEmpty() ? -1 : std::clamp(row, -1, size() - 1);
    notify(Change::Current, current_, -1);
}

QSqlRecord BillBuffer::record(int row) const
{
    checkRow(row);
    QSqlRecord r = columns_;
    for (int i = 0; i < r.count(); ++i) r.setValue(i, rows_[row][i]);
    return r;
}

QList<QSqlRecord> BillBuffer::records() const
{
    QList<QSqlRecord> out;
    out.reserve(size());
    for (int i = 0; i < size(); ++i) out.append(record(i));
    return out;
}

void BillBuffer::setFieldHandler(FieldHandler handler, QStringList fields)
{
    handler_ = std::move(handler);
    // Earlier watched fields are dropped here, and names the buffer lacks are skipped without an
    // error.
    watched_ = QList<bool>(columns_.count(), false);
    for (const QString& f : fields)
        if (const int i = indexOf(f); i >= 0) watched_[i] = true;
}

} // namespace zarel
