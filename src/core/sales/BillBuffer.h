#pragma once

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <initializer_list>

namespace zarel {

class Connection;

// An in-memory table with the columns of a local query: the bill header
// buffer dtsMain and the line buffer dtsDetail. Rows are edited in place and
// reach a database only when a caller copies them (bill commit, held bills).
// Field names match without regard to case. A cursor (current row) is kept
// as the screens expect: appending moves it to the new row.
class BillBuffer {
public:
    // What changed, for observers such as the grid's model.
    enum class Change { Reset, Inserted, Removed, Value, Current };
    using Observer = std::function<void(Change, int row, int column)>;
    // Run after a value of a watched field was set by setValue (the line
    // amount rule). Not run for setValueQuiet.
    using FieldHandler = std::function<void(int row, const QString& field)>;

    BillBuffer() = default;
    explicit BillBuffer(const QSqlRecord& columns);
    // A buffer with the columns of `sql` (a query that returns no rows, such
    // as "... Where 1=2") run on `c`. Throws DbError.
    static BillBuffer fromQuery(const Connection& c, const QString& sql);

    const QSqlRecord& columns() const { return columns_; }
    // Index of `field` (case-insensitive); -1 when the buffer has no such
    // column. Each spelling is resolved once per buffer and kept.
    int indexOf(const QString& field) const;
    bool hasField(const QString& field) const { return indexOf(field) >= 0; }
    // Tells buffers of the same columns: copies of a buffer share its id, a
    // buffer made from columns has an id of its own. For callers that keep
    // the places of columns they look up often.
    quint64 columnsId() const { return columnsId_; }

    int size() const { return int(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }

    // The value of `field` in `row`; a null QVariant for a missing field.
    QVariant value(int row, const QString& field) const;
    QVariant value(int row, int column) const;
    // Sets a value and then runs the field handler for watched fields.
    // Throws std::out_of_range for a bad row and std::invalid_argument for an
    // unknown field.
    void setValue(int row, const QString& field, const QVariant& v);
    // The same by column (indexOf); std::invalid_argument for a column the
    // buffer lacks.
    void setValue(int row, int column, const QVariant& v);
    // Sets a value without running the field handler.
    void setValueQuiet(int row, const QString& field, const QVariant& v);
    // The same by column; std::invalid_argument for a column the buffer lacks.
    void setValueQuiet(int row, int column, const QVariant& v);
    // Runs the field handler once on `row` as setValue of the first watched
    // one of `columns` would (nothing when none is watched): for a caller
    // that set several values with the handler detached.
    void runFieldHandler(int row, std::initializer_list<int> columns);

    // Appends a row of nulls (typed like the columns) and makes it current.
    int append();
    void removeAt(int row);
    void clear();

    int current() const { return current_; }
    // -1 for none; clamped to the rows present.
    void setCurrent(int row);

    // A row as a record with the buffer's columns.
    QSqlRecord record(int row) const;
    QList<QSqlRecord> records() const;

    // The line amount rule's hook: `handler` runs after setValue of any of
    // `fields`. Passing an empty handler detaches it.
    void setFieldHandler(FieldHandler handler, QStringList fields);
    // Detaches the handler for the life of the returned guard.
    class Detach {
    public:
        explicit Detach(BillBuffer& b) : b_(b), saved_(std::move(b.handler_)) { b_.handler_ = nullptr; }
        ~Detach() { b_.handler_ = std::move(saved_); }
        Detach(const Detach&) = delete;
        Detach& operator=(const Detach&) = delete;

    private:
        BillBuffer& b_;
        FieldHandler saved_;
    };

    void setObserver(Observer o) { observer_ = std::move(o); }

private:
    void notify(Change c, int row, int column) const
    {
        if (observer_) observer_(c, row, column);
    }
    int checkedColumn(const QString& field) const;
    void runHandler(int row, int column);
    void checkRow(int row) const;

    QSqlRecord columns_;
    quint64 columnsId_ = 0;
    // Column of each spelling of a name asked for so far (-1: none).
    mutable QHash<QString, int> byName_;
    QList<QVariant> nullRow_; // a row of nulls typed like the columns
    QStringList names_;       // the columns' names
    QList<QList<QVariant>> rows_;
    int current_ = -1;
    FieldHandler handler_;
    QList<bool> watched_; // per column: a field the handler watches
    Observer observer_;
};

// The places of a fixed list of columns in the buffers it is used on,
// looked up again only for a buffer of other columns (columnsId). Keep one
// per thread: it remembers the last buffer's columns.
template <size_t N>
class BillColumns {
public:
    explicit BillColumns(const QString (&names)[N]) : names_(names) {}

    // The place of column `i` of the list in `b`; -1 where `b` lacks it.
    int at(const BillBuffer& b, size_t i)
    {
        if (id_ != b.columnsId()) {
            for (size_t k = 0; k < N; ++k) at_[k] = b.indexOf(names_[k]);
            id_ = b.columnsId();
        }
        return at_[i];
    }
    QVariant value(const BillBuffer& b, int row, size_t i) { return b.value(row, at(b, i)); }
    // Sets column `i` as setValue by name does (a column `b` lacks is
    // refused by its name).
    void setValue(BillBuffer& b, int row, size_t i, const QVariant& v)
    {
        const int column = at(b, i);
        column < 0 ? b.setValue(row, names_[i], v) : b.setValue(row, column, v);
    }
    // The same without running the field handler (setValueQuiet).
    void setValueQuiet(BillBuffer& b, int row, size_t i, const QVariant& v)
    {
        const int column = at(b, i);
        column < 0 ? b.setValueQuiet(row, names_[i], v) : b.setValueQuiet(row, column, v);
    }

private:
    const QString (&names_)[N];
    quint64 id_ = ~quint64(0);
    std::array<int, N> at_{};
};

// The bill being rung up: header buffer, line buffer and the line counter.
struct SaleBill {
    BillBuffer dtsMain;   // exactly one row while a bill is open
    BillBuffer dtsDetail; // one row per bill line
    int intSerialNo = 1;  // number the next appended line takes
};

} // namespace zarel
