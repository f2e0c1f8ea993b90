#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace zarel {

class TDMFM;

// Rows of found goods the choice list reads at a time: the first screen,
// and each further read as the cashier scrolls.
constexpr qsizetype kFoundGoodsPage = 50;

// The columns of a found-goods row, in the order the head office's goods
// search returns them.
enum class FoundColumn {
    ReturnType, GoodsNo, ColorNo, ColorName, SizeNo, SizeName, BarCode, GoodsCode, GoodsName,
    ProduceArea, ProduceName, Model, BaseUnit, MinSPrice, SRefPrice, CostPrice, MemberPrice,
    StoreFlag, DiscountFlag, UnitRate, CGroupNo, SGroupNo, CSOptions, SUSRefPrice, SUMemberPrice,
    BUSRefPrice, BMemberPrice, SalesType, SalesPrice, SBeginDate, SEndDate, SalesQty, FinishSaleQty,
};
constexpr int kFoundColumns = int(FoundColumn::FinishSaleQty) + 1;
// The name of a found-goods column, as the rows spell it.
const QString& FoundColumnName(FoundColumn c);

// The shape of found-goods rows, shared by the rows of one read: their
// columns (named and typed, without values) and the place of each column of
// FoundColumn among them (-1 where the rows lack it).
class FoundLayout {
public:
    explicit FoundLayout(const QSqlRecord& shape);
    const QSqlRecord& shape() const { return shape_; }
    int count() const { return int(names_.size()); }
    int place(FoundColumn c) const { return places_[size_t(c)]; }
    const QString& name(int i) const { return names_.at(i); }
    // The place of column `name` (any case); -1 when the rows lack it.
    int indexOf(const QString& name) const;

private:
    QSqlRecord shape_;
    QStringList names_;
    std::array<int, kFoundColumns> places_;
};

// One found-goods row: its layout and its values, read by column without
// copying the fields as a QSqlRecord does. The same row as a QSqlRecord
// (record(), editRecord()) is made when first asked for and kept; a record
// handed out for editing is the row's truth from then on (the values are
// read back from it).
class FoundRow {
public:
    FoundRow() = default;
    // The row of a record (a found-goods row in the older form).
    FoundRow(const QSqlRecord& record);
    FoundRow(std::shared_ptr<const FoundLayout> layout, QList<QVariant> values);

    int count() const { return layout_ ? layout_->count() : 0; }
    bool isEmpty() const { return count() == 0; }
    bool has(FoundColumn c) const { return layout_ && layout_->place(c) >= 0; }
    // The value of a column; a null QVariant where the row lacks it.
    const QVariant& value(FoundColumn c) const;
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    // Sets a column the row has (nothing where it lacks it).
    void setValue(FoundColumn c, const QVariant& v);

    // The row as a record, with the columns of its layout.
    const QSqlRecord& record() const;
    QSqlRecord& editRecord();
    operator QSqlRecord() const { return record(); }

private:
    void readBack() const;
    mutable std::shared_ptr<const FoundLayout> layout_;
    mutable QList<QVariant> values_;
    mutable std::optional<QSqlRecord> record_; // made on demand
    bool recordEdited_ = false;
};

// The goods rows of one lookup, built as they are read: the rows asked for
// (at(), operator[], fetchMore()) are built from the database's result,
// each once, in order; the rest stay unread until then. Counting them
// (size()) asks the database and builds none. A copy shares the rows and
// the result with the original. The result is read on the connection it came
// from while rows remain unread: hold it only as long as the lookup, and on
// the head office read the rows wanted before running another statement
// there (its rows come as a stream that the next statement cuts off). Throws
// DbError where it reads.
class FoundGoods {
public:
    // Nothing found.
    FoundGoods() = default;
    // Rows already built.
    explicit FoundGoods(QList<QSqlRecord> rows);
    explicit FoundGoods(QList<FoundRow> rows);

    bool isEmpty() const;
    // More than one row (the second is built to know it).
    bool several() const;
    // Row `i` exists (rows up to it are built to know it).
    bool has(qsizetype i) const;
    // Every row of the result.
    qsizetype size() const;
    // The rows built so far (the first of them at once).
    qsizetype fetched() const;
    bool canFetchMore() const;
    // Builds up to `count` more rows.
    void fetchMore(qsizetype count) const;
    // Row `i` (< size()), built with those before it when not yet built.
    const QSqlRecord& at(qsizetype i) const;
    QSqlRecord& operator[](qsizetype i);
    // Row `i` (< size()) as a found-goods row, built as at() builds it.
    const FoundRow& row(qsizetype i) const;
    FoundRow& row(qsizetype i);
    // Every row, all built.
    QList<QSqlRecord> toList() const;

    struct Result;

private:
    explicit FoundGoods(std::shared_ptr<Result> result) : result_(std::move(result)) {}
    friend FoundGoods FoundGoodsOf(std::shared_ptr<Result> result);
    std::shared_ptr<Result> result_;
};

// The goods rows a typed or scanned text names, from the local file. Tries in
// turn the colour/size bar code (the text cut by FirstLen/LastLen of the
// session), the goods bar code, the goods code, the goods name and a partial
// match of any of the three (any case of the letters A to Z; the goods search
// index gives its candidates when it is in step and the text has three
// characters or more); the first step with rows gives the result, each row
// marked with its step in ReturnType. Withdrawn goods are never returned. The
// rows carry the same columns as the head office's goods search (UnitRate
// always 1). An exact step returns only rows that hold the text itself (an
// index out of step with its table never brings other goods). An empty text
// finds nothing. Throws DbError, and MasterDataDamagedError when the goods,
// bar code, colour or size table was found damaged (RequireSoundMasterData).
FoundGoods QueryLocalGoods(TDMFM& dm, const QString& text);

// The goods rows the head office's goods search gives for `text` on
// dm.conRead() (a standby when one is set; conServer when it went away)
// (search type 0), with the column names spelt as the local rows spell them.
// Where the head office has its paged search, the rows are read a page
// (kFoundGoodsPage rows, or as many as asked for) at a time, the first at
// once, each page a statement of its own read to its end; the connection
// holds nothing unread in between, and counting the rows reads them all.
// Each row then also carries, for the colour/size step, the colours
// (ColorChoices) and sizes (SizeChoices) of its groups as the choice windows
// list them. Throws DbError.
FoundGoods QueryServerGoods(TDMFM& dm, const QString& text);

// The place of column `name` in a found-goods row: tried first where the
// found-goods rows keep it, then by name (any case); -1 when the row lacks it.
int FoundIndex(const QSqlRecord& row, const QString& name);
// The value of column `name` of a found-goods row (FoundIndex); a null
// QVariant when the row lacks it.
QVariant FoundValue(const QSqlRecord& row, const QString& name);

// One colour (or size) of a group as the choice dialog lists it.
struct ColorSizeChoice {
    QString strCSNo;          // ColorNo or SizeNo; empty when nothing was chosen
    QString strColorSizeName; // its name
};

// The colours (intType 1) of colour group `groupNo`, or the sizes (intType 2)
// of size group `groupNo`, in code order, read on the connection of the
// current work mode; while SettleColorSize asks about a found row that
// carries that group's list (the head office's search brought it), that list,
// without a read. Throws DbError.
QList<ColorSizeChoice> QueryColorSizeChoices(TDMFM& dm, int intType, const QString& groupNo);

// Asks the cashier for a colour (intType 1) or size (intType 2) of the group,
// naming the goods; returns an empty strCSNo when nothing was chosen.
using ColorSizeChooser =
    std::function<ColorSizeChoice(int intType, const QString& groupNo, const QString& goodsName)>;

// The colour/size step of a lookup on the chosen row `found`: a colour/size
// bar code row is left as it is; otherwise colour and size are asked for
// through `choose` as the row's CSOptions demands, or set to the "001"
// placeholders. Shows the message for a colour or size not chosen (the size
// message depends on `online`) and returns false then; true when the row may
// be handed on.
bool SettleColorSize(TDMFM& dm, QSqlRecord& found, bool online, const ColorSizeChooser& choose);
bool SettleColorSize(TDMFM& dm, FoundRow& found, bool online, const ColorSizeChooser& choose);

} // namespace zarel
