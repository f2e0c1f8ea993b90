#pragma once

#include <QList>
#include <QSqlRecord>
#include <QString>

#include <functional>
#include <memory>

namespace zarel {

class TDMFM;

// Rows of found goods the choice list reads at a time: the first screen,
// and each further read as the cashier scrolls.
constexpr qsizetype kFoundGoodsPage = 50;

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

} // namespace zarel
