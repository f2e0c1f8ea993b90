#include "sales/GoodsLookup.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/GoodsSearchIndex.h"
#include "data/MasterDataCheck.h"
#include "data/SqliteBulk.h"
#include "data/TDMFM.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

#include <QHash>

#include <algorithm>
#include <array>
#include <deque>
#include <limits>
#include <optional>
#include <vector>

namespace zarel {

namespace {

// The columns of a found-goods row, in the order the head office's goods
// search returns them (FoundColumn's order).
const QStringList& foundGoodsColumns()
{
    static const QStringList columns = {
        QStringLiteral("ReturnType"),  QStringLiteral("GoodsNo"),       QStringLiteral("ColorNo"),
        QStringLiteral("ColorName"),   QStringLiteral("SizeNo"),        QStringLiteral("SizeName"),
        QStringLiteral("BarCode"),     QStringLiteral("GoodsCode"),     QStringLiteral("GoodsName"),
        QStringLiteral("ProduceArea"), QStringLiteral("ProduceName"),   QStringLiteral("Model"),
        QStringLiteral("BaseUnit"),    QStringLiteral("MinSPrice"),     QStringLiteral("SRefPrice"),
        QStringLiteral("CostPrice"),   QStringLiteral("MemberPrice"),   QStringLiteral("StoreFlag"),
        QStringLiteral("DiscountFlag"), QStringLiteral("UnitRate"),     QStringLiteral("CGroupNo"),
        QStringLiteral("SGroupNo"),    QStringLiteral("CSOptions"),     QStringLiteral("SUSRefPrice"),
        QStringLiteral("SUMemberPrice"), QStringLiteral("BUSRefPrice"), QStringLiteral("BMemberPrice"),
        QStringLiteral("SalesType"),   QStringLiteral("SalesPrice"),    QStringLiteral("SBeginDate"),
        QStringLiteral("SEndDate"),    QStringLiteral("SalesQty"),      QStringLiteral("FinishSaleQty"),
    };
    Q_ASSERT(columns.size() == kFoundColumns);
    return columns;
}

// The column of FoundColumn spelt `name` exactly; -1 for none.
int knownColumn(const QString& name)
{
    static const QHash<QString, int> places = [] {
        QHash<QString, int> p;
        const QStringList& columns = foundGoodsColumns();
        for (int i = 0; i < columns.size(); ++i) p.insert(columns.at(i), i);
        return p;
    }();
    return places.value(name, -1);
}

// Goods columns taken from JBGoods as they are (everything after BarCode
// except UnitRate, the constant 1 of the local search, given by `unitRate`:
// a parameter or the number itself).
QString goodsColumnsAfterBarCode(const QString& unitRate)
{
    const QStringList& all = foundGoodsColumns();
    QStringList parts;
    for (qsizetype i = all.indexOf(QStringLiteral("BarCode")) + 1; i < all.size(); ++i) {
        const QString& c = all.at(i);
        if (c == QLatin1String("UnitRate"))
            parts << unitRate + QStringLiteral(" AS UnitRate");
        else
            parts << QStringLiteral("g.%1 AS %1").arg(c);
    }
    return parts.join(QStringLiteral(", "));
}

// The part of a scanned text that names a colour/size bar code: without its
// first `first` and last `last` characters. Empty when nothing is left.
QString cutBarCode(const QString& text, int first, int last)
{
    first = std::max(first, 0);
    last = std::max(last, 0);
    const qsizetype keep = text.size() - first - last;
    if (keep <= 0) return QString();
    return text.mid(first, keep);
}

// Up to this many index candidates a partial match reads them all and sorts
// them; beyond, it walks the goods in code order.
constexpr qint64 kSortedCandidates = 1000;

// The text as one FTS5 phrase: every character literal.
QString ftsPhrase(const QString& text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

namespace {

// The shape of a found-goods row from a read's own columns: column names the
// found-goods row knows take its spelling (the head office keeps its names
// in lower case); date-time columns the local file keeps as text become
// date-times, as the head office gives them (marked in `toDateTime`).
QSqlRecord foundShape(QSqlRecord shape, std::vector<char>& toDateTime)
{
    static const QHash<QString, QString> knownByLowerName = [] {
        QHash<QString, QString> known;
        for (const QString& c : foundGoodsColumns()) known.insert(c.toLower(), c);
        // The lists the head office's page adds for the colour/size step.
        for (const char* c : {"ColorChoices", "SizeChoices"})
            known.insert(QString::fromLatin1(c).toLower(), QLatin1String(c));
        return known;
    }();
    toDateTime.assign(size_t(shape.count()), 0);
    for (int i = 0; i < shape.count(); ++i) {
        QSqlField f = shape.field(i);
        const auto known = knownByLowerName.constFind(f.name().toLower());
        if (known == knownByLowerName.cend()) continue;
        f.setName(*known);
        const bool dateColumn = *known == QLatin1String("SBeginDate") || *known == QLatin1String("SEndDate");
        if (dateColumn && f.metaType().id() != QMetaType::QDateTime) {
            toDateTime[size_t(i)] = 1;
            f = QSqlField(*known, QMetaType(QMetaType::QDateTime));
        }
        f.clear();
        shape.replace(i, f);
    }
    shape.clearValues();
    return shape;
}

// A date text turned into a date-time, each distinct text once per thread:
// turning one asks the time zone many times, and goods share few dates.
QVariant foundDateTime(const QVariant& v)
{
    constexpr qsizetype kKeptDates = 4096;
    const QString text = v.toString();
    if (v.isNull() || text.isEmpty()) return QVariant(QMetaType(QMetaType::QDateTime));
    thread_local QHash<QString, QVariant> dates;
    auto known = dates.constFind(text);
    if (known != dates.cend()) return *known;
    QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
    if (dates.size() >= kKeptDates) dates.clear();
    return *dates.insert(text, QVariant(when));
}

} // namespace

const QString& FoundColumnName(FoundColumn c)
{
    return foundGoodsColumns().at(int(c));
}

FoundLayout::FoundLayout(const QSqlRecord& shape) : shape_(shape)
{
    shape_.clearValues();
    names_.reserve(shape_.count());
    for (int i = 0; i < shape_.count(); ++i) names_.append(shape_.fieldName(i));
    // Where the column is spelt as found-goods rows spell it at its own place,
    // else by name in any case (as QSqlRecord finds it).
    for (int c = 0; c < kFoundColumns; ++c) {
        const QString& name = FoundColumnName(FoundColumn(c));
        places_[size_t(c)] = c < names_.size() && names_.at(c) == name ? c : int(shape_.indexOf(name));
    }
}

int FoundLayout::indexOf(const QString& name) const
{
    const int known = knownColumn(name);
    return known >= 0 ? place(FoundColumn(known)) : int(shape_.indexOf(name));
}

FoundRow::FoundRow(const QSqlRecord& record) : layout_(std::make_shared<FoundLayout>(record)), record_(record)
{
    values_.reserve(record.count());
    for (int i = 0; i < record.count(); ++i) values_.append(record.value(i));
}

FoundRow::FoundRow(std::shared_ptr<const FoundLayout> layout, QList<QVariant> values)
    : layout_(std::move(layout)), values_(std::move(values))
{
    Q_ASSERT(layout_ && values_.size() == layout_->count());
}

void FoundRow::readBack() const
{
    if (!recordEdited_) return;
    if (record_->count() != layout_->count()) layout_ = std::make_shared<FoundLayout>(*record_);
    values_.resize(record_->count());
    for (int i = 0; i < record_->count(); ++i) values_[i] = record_->value(i);
}

const QVariant& FoundRow::value(FoundColumn c) const
{
    static const QVariant none;
    const int i = layout_ ? layout_->place(c) : -1;
    if (i < 0) return none;
    readBack();
    return values_.at(i);
}

QVariant FoundRow::value(int i) const
{
    if (i < 0 || i >= count()) return QVariant();
    readBack();
    return values_.at(i);
}

QVariant FoundRow::value(const QString& name) const
{
    return layout_ ? value(layout_->indexOf(name)) : QVariant();
}

void FoundRow::setValue(FoundColumn c, const QVariant& v)
{
    const int i = layout_ ? layout_->place(c) : -1;
    if (i < 0) return;
    readBack();
    values_[i] = v;
    if (record_) record_->setValue(i, v);
}

const QSqlRecord& FoundRow::record() const
{
    if (!record_) {
        if (!layout_) {
            record_.emplace();
        } else {
            QSqlRecord r = layout_->shape();
            for (int i = 0; i < values_.size(); ++i) r.setValue(i, values_.at(i));
            record_ = std::move(r);
        }
    }
    return *record_;
}

QSqlRecord& FoundRow::editRecord()
{
    record();
    recordEdited_ = true;
    return *record_;
}

// One lookup's result: the statement positioned on its next unbuilt row (or
// the reader of the head office's next page), the shape of a row worked out
// once from the first, the rows built so far.
struct FoundGoods::Result {
    std::shared_ptr<QSqlQuery> query; // null once every row is built
    std::function<qsizetype()> count; // the result's rows, counted by the database
    // Reads a page of at least `n` rows after the last built one into the
    // result; null once a page came back short.
    std::function<void(Result&, qsizetype n)> nextPage;
    QSqlRecord shape;                 // a row without values, its columns spelt and typed
    std::vector<char> toDateTime;     // per column: text to turn into a date-time
    std::shared_ptr<const FoundLayout> layout; // of `shape`, made at the first row built
    std::deque<FoundRow> rows;
    mutable std::optional<qsizetype> total;

    explicit Result(std::shared_ptr<QSqlQuery> q) : query(std::move(q))
    {
        if (query) shape = foundShape(query->record(), toDateTime);
    }

    bool more() const { return query || nextPage; }

    // Builds the row `q` stands on.
    void build(const QSqlQuery& q)
    {
        if (!layout || layout->count() != shape.count()) layout = std::make_shared<FoundLayout>(shape);
        QList<QVariant> values;
        values.reserve(shape.count());
        for (int i = 0; i < shape.count(); ++i) {
            const QVariant v = q.value(i);
            values.append(toDateTime[size_t(i)] ? foundDateTime(v) : v);
        }
        rows.emplace_back(layout, std::move(values));
    }

    // Builds the row the statement stands on and moves to the next.
    void buildOne()
    {
        build(*query);
        if (!query->next()) {
            query.reset();
            count = nullptr;
            total = qsizetype(rows.size());
        }
    }

    void buildUpTo(qsizetype n)
    {
        while (query && qsizetype(rows.size()) < n) buildOne();
        if (nextPage && qsizetype(rows.size()) < n) {
            const auto page = nextPage; // it may end itself
            page(*this, n - qsizetype(rows.size()));
            if (!nextPage) total = qsizetype(rows.size());
        }
    }
};

FoundGoods FoundGoodsOf(std::shared_ptr<FoundGoods::Result> result)
{
    return FoundGoods(std::move(result));
}

FoundGoods::FoundGoods(QList<QSqlRecord> rows) : result_(std::make_shared<Result>(nullptr))
{
    for (QSqlRecord& r : rows) result_->rows.emplace_back(r);
    result_->total = qsizetype(result_->rows.size());
}

FoundGoods::FoundGoods(QList<FoundRow> rows) : result_(std::make_shared<Result>(nullptr))
{
    for (FoundRow& r : rows) result_->rows.push_back(std::move(r));
    result_->total = qsizetype(result_->rows.size());
}

bool FoundGoods::isEmpty() const
{
    return !result_ || result_->rows.empty();
}

qsizetype FoundGoods::size() const
{
    if (!result_) return 0;
    if (!result_->total) {
        if (result_->count && !result_->nextPage)
            result_->total = result_->count();
        else
            result_->buildUpTo(std::numeric_limits<qsizetype>::max());
    }
    return *result_->total;
}

bool FoundGoods::several() const
{
    if (!result_) return false;
    result_->buildUpTo(2);
    return result_->rows.size() > 1;
}

bool FoundGoods::has(qsizetype i) const
{
    if (!result_ || i < 0) return false;
    result_->buildUpTo(i + 1);
    return i < qsizetype(result_->rows.size());
}

qsizetype FoundGoods::fetched() const
{
    return result_ ? qsizetype(result_->rows.size()) : 0;
}

bool FoundGoods::canFetchMore() const
{
    return result_ && result_->more();
}

void FoundGoods::fetchMore(qsizetype count) const
{
    if (canFetchMore()) result_->buildUpTo(fetched() + count);
}

const FoundRow& FoundGoods::row(qsizetype i) const
{
    Q_ASSERT(result_ && i >= 0);
    result_->buildUpTo(i + 1);
    Q_ASSERT(i < qsizetype(result_->rows.size()));
    return result_->rows[size_t(i)];
}

FoundRow& FoundGoods::row(qsizetype i)
{
    return const_cast<FoundRow&>(std::as_const(*this).row(i));
}

const QSqlRecord& FoundGoods::at(qsizetype i) const
{
    return row(i).record();
}

QSqlRecord& FoundGoods::operator[](qsizetype i)
{
    return row(i).editRecord();
}

QList<QSqlRecord> FoundGoods::toList() const
{
    if (!result_) return {};
    result_->buildUpTo(std::numeric_limits<qsizetype>::max());
    QList<QSqlRecord> out;
    out.reserve(qsizetype(result_->rows.size()));
    for (const FoundRow& r : result_->rows) out.append(r.record());
    return out;
}

namespace {

// The rows of `q` (just run) as found goods, the first built at once; empty
// when it has none. `count` gives the number of the result's rows.
FoundGoods found(std::shared_ptr<QSqlQuery> q, std::function<qsizetype()> count)
{
    if (!q->next()) return {};
    auto result = std::make_shared<FoundGoods::Result>(std::move(q));
    result->count = std::move(count);
    result->buildOne();
    return FoundGoodsOf(std::move(result));
}

// The condition that the row `alias` of `table` itself holds `value` in
// `column`, read from the table by its rowid: an index lookup takes the
// indexed column's value from the index, so an index entry that no longer
// matches its row (a damaged file) would otherwise bring other goods than
// those asked for.
QString stored(const QString& table, const QString& alias, const QString& column, const QString& value)
{
    return QStringLiteral("(select t.%1 from %2 t where t.rowid=%3.rowid)=%4").arg(column, table, alias, value);
}

// One step of the local search: its rows in order, counted by the same
// statement's FROM and WHERE.
FoundGoods localStep(const Connection& c, const QString& selectList, const QString& from, const QString& where,
                     const QString& orderBy, const QVariantMap& params)
{
    QVariantMap all = params;
    all.insert(QStringLiteral("UnitRate"), 1);
    auto q = c.query(QStringLiteral("select %1 from %2 where %3 order by %4").arg(selectList, from, where, orderBy),
                     all);
    all.remove(QStringLiteral("UnitRate"));
    all.remove(QStringLiteral("ReturnType"));
    const QString countSql = QStringLiteral("select count(*) from %1 where %2").arg(from, where);
    return found(std::move(q), [&c, countSql, all]() -> qsizetype {
        auto n = c.query(countSql, all);
        return n->next() ? n->value(0).toLongLong() : 0;
    });
}

// One exact step of the local search (a look-up on an indexed key, `sql`
// built once): its few rows read whole through SQLite's own API (through Qt
// a row of this many columns costs several times the engine's own work) and
// kept as plain values beside one layout per statement, in the order of
// their GoodsNo. The statement leaves the order to the program: sorting a
// row or two costs SQLite more than the look-up. Its rows come in the
// index's order; a stable sort on GoodsNo's bytes (SQLite's BINARY order,
// NULL first) gives them as "order by GoodsNo" did, rows of one GoodsNo in
// the order the index gave them.
FoundGoods exactStep(const Connection& c, const QString& sql, const SqliteText& text)
{
    // Per statement: its hold, and the layout of its rows, worked out again
    // only when their shape changes: the columns carry the found-goods
    // spelling already; the date columns the local file keeps as text become
    // date-times.
    struct Kept {
        const QString* sql = nullptr;
        Connection::StatementHold hold;
        QSqlRecord shape;
        std::shared_ptr<const FoundLayout> layout;
        std::vector<int> toDateTime;
    };
    thread_local std::array<Kept, 4> kept;
    Kept* k = std::find_if(kept.begin(), kept.end(), [&](const Kept& e) { return e.sql == &sql; });
    if (k == kept.end()) k = std::find_if(kept.begin(), kept.end(), [](const Kept& e) { return !e.sql; });
    if (k == kept.end()) k = kept.begin();
    if (k->sql != &sql) *k = Kept{&sql, {}, {}, nullptr, {}};

    SqliteValueRows read = SqliteValues(c, sql, k->hold, text);
    if (read.rows.isEmpty()) return {};
    if (!k->layout || !(k->shape == read.shape)) {
        Kept fresh{&sql, k->hold, read.shape, nullptr, {}};
        QSqlRecord shape = read.shape;
        for (const QString& name : {QStringLiteral("SBeginDate"), QStringLiteral("SEndDate")}) {
            const int i = int(shape.indexOf(name));
            if (i < 0 || shape.field(i).metaType().id() == QMetaType::QDateTime) continue;
            shape.replace(i, QSqlField(name, QMetaType(QMetaType::QDateTime)));
            fresh.toDateTime.push_back(i);
        }
        fresh.layout = std::make_shared<FoundLayout>(shape);
        *k = std::move(fresh);
    }

    QList<FoundRow> rows;
    rows.reserve(read.rows.size());
    for (QList<QVariant>& values : read.rows) {
        for (const int i : k->toDateTime) values[i] = foundDateTime(values.at(i));
        rows.append(FoundRow(k->layout, std::move(values)));
    }
    if (rows.size() > 1) {
        std::stable_sort(rows.begin(), rows.end(), [](const FoundRow& a, const FoundRow& b) {
            const QVariant &x = a.value(FoundColumn::GoodsNo), &y = b.value(FoundColumn::GoodsNo);
            if (x.isNull() || y.isNull()) return x.isNull() && !y.isNull();
            return x.toString().toUtf8() < y.toString().toUtf8();
        });
    }
    return FoundGoods(std::move(rows));
}

} // namespace

FoundGoods QueryLocalGoods(TDMFM& dm, const QString& text)
{
    if (text.isEmpty()) return {};
    const Connection& c = dm.conClient();
    static const QStringList masterTables = {QStringLiteral("JBGoods"), QStringLiteral("JBClothBarCode"),
                                             QStringLiteral("JBColor"), QStringLiteral("JBSize")};
    RequireSoundMasterData(c, masterTables);
    const Dialect& d = c.dialect();
    // The local connection's statements, made once.
    static const QString live = d.nullDefault(QStringLiteral("g.StopFlag"), QStringLiteral("0")) + QStringLiteral("<>1");
    static const QString goodsColumns = goodsColumnsAfterBarCode(QStringLiteral(":UnitRate"));
    // Steps 2 to 5 on the goods themselves; colour and size carry the goods'
    // Clolor until the colour/size step replaces them.
    const auto selectListOf = [](const QString& returnType, const QString& columns) {
        return QStringLiteral("%1 AS ReturnType, g.GoodsNo AS GoodsNo, g.Clolor AS ColorNo, "
                              "g.Clolor AS ColorName, g.Clolor AS SizeNo, g.Clolor AS SizeName, "
                              "g.BarCode AS BarCode, %2")
            .arg(returnType, columns);
    };
    static const QString selectList = selectListOf(QStringLiteral(":ReturnType"), goodsColumns);
    // The exact steps bind the looked-up text alone: their return type and
    // unit rate are written into them.
    static const QString exactColumns = goodsColumnsAfterBarCode(QStringLiteral("1"));
    // Step 1: the colour/size bar code, with the real colour and size.
    static const QString clothBarCodeSql =
        QStringLiteral("select 'MBarCode' AS ReturnType, b.GoodsNo AS GoodsNo, b.ColorNo AS ColorNo, "
                       "c.ColorName AS ColorName, b.SizeNo AS SizeNo, s.SizeName AS SizeName, "
                       "b.BarCode AS BarCode, %1 from JBClothBarCode b inner join JBGoods g on g.GoodsNo=b.GoodsNo "
                       "left join JBColor c on c.ColorNo=b.ColorNo left join JBSize s on s.SizeNo=b.SizeNo "
                       "where b.BarCode=:Goods and %2 and %3 and %4")
            .arg(exactColumns,
                 stored(QStringLiteral("JBClothBarCode"), QStringLiteral("b"), QStringLiteral("BarCode"),
                        QStringLiteral(":Goods")),
                 stored(QStringLiteral("JBGoods"), QStringLiteral("g"), QStringLiteral("GoodsNo"),
                        QStringLiteral("b.GoodsNo")),
                 live);
    // Steps 2 to 4: the goods' bar code, code and name.
    static const std::array<QString, 3> exactSteps = [&] {
        std::array<QString, 3> steps;
        const std::pair<const char*, const char*> named[] = {{"BarCode", "BarCode"}, {"Code", "GoodsCode"},
                                                             {"Name", "GoodsName"}};
        for (size_t i = 0; i < steps.size(); ++i) {
            const QString column = QLatin1String(named[i].second);
            steps[i] = QStringLiteral("select %1 from JBGoods g where g.%2=:Goods and %3 and %4")
                           .arg(selectListOf(QStringLiteral("'%1'").arg(QLatin1String(named[i].first)), exactColumns),
                                column,
                                stored(QStringLiteral("JBGoods"), QStringLiteral("g"), column, QStringLiteral(":Goods")),
                                live);
        }
        return steps;
    }();
    // The exact steps and the candidates' count read one snapshot: one read
    // transaction of the file instead of one per statement.
    std::optional<LocalReadSnapshot> snapshot(std::in_place, c);

    const QString cut = cutBarCode(text, dm.session.FirstLen, dm.session.LastLen);
    const SqliteText whole(text);
    if (!cut.isEmpty()) {
        FoundGoods rows = exactStep(c, clothBarCodeSql, cut == text ? whole : SqliteText(cut));
        if (!rows.isEmpty()) return rows;
    }
    for (const QString& sql : exactSteps) {
        FoundGoods rows = exactStep(c, sql, whole);
        if (!rows.isEmpty()) return rows;
    }

    const QString goods = QStringLiteral("JBGoods g");
    const QVariantMap byText = {{QStringLiteral("Goods"), text}};
    const auto step = [&](const char* returnType, const QString& from, const QString& where, const QString& orderBy,
                          QVariantMap params) {
        params.insert(QStringLiteral("ReturnType"), QString::fromLatin1(returnType));
        return localStep(c, selectList, from, where + QStringLiteral(" and ") + live, orderBy, params);
    };

    // The partial match keeps its predicate; the index, when in step, only
    // narrows the rows it is tried on. Its trigrams need three characters.
    const QString partial = QStringLiteral("(%1 or %2 or %3)")
                                .arg(d.contains(QStringLiteral("g.BarCode"), QStringLiteral(":Goods")),
                                     d.contains(QStringLiteral("g.GoodsCode"), QStringLiteral(":Goods")),
                                     d.contains(QStringLiteral("g.GoodsName"), QStringLiteral(":Goods")));
    const QString byCode = QStringLiteral("g.GoodsCode, g.GoodsNo");
    if (text.toUcs4().size() >= 3 && GoodsSearchReady(c)) {
        QVariantMap params = byText;
        params.insert(QStringLiteral("Match"), ftsPhrase(text));
        // Counted only as far as the choice between the two ways needs.
        const QList<QSqlRecord> n = SqliteRows(
            c,
            QStringLiteral("select count(*) from (select rowid from GoodsSearch where GoodsSearch match :Match "
                           "limit %1)")
                .arg(kSortedCandidates + 1),
            {{QStringLiteral("Match"), params.value(QStringLiteral("Match"))}});
        const qint64 candidates = n.isEmpty() ? 0 : n.first().value(0).toLongLong();
        if (candidates == 0) return {};
        // The partial step's rows are read as the cashier scrolls, after the
        // snapshot has ended.
        snapshot.reset();
        // Few candidates are read and sorted; with many, the goods are walked
        // in code order (their code index) and the first rows come at once.
        if (candidates <= kSortedCandidates)
            return step("Dazz", QStringLiteral("GoodsSearch cross join JBGoods g on g.rowid=GoodsSearch.rowid"),
                        QStringLiteral("GoodsSearch match :Match and ") + partial, byCode, params);
        return step("Dazz", goods,
                    QStringLiteral("+g.rowid in (select rowid from GoodsSearch where GoodsSearch match :Match) and ")
                        + partial,
                    byCode, params);
    }
    snapshot.reset();
    return step("Dazz", goods, partial, byCode, byText);
}

namespace {

// The head office's lists of a row's colours (intType 1) and sizes (2).
const char* const kChoiceColumns[] = {"ColorChoices", "SizeChoices"};

// Reads the head office's pages of `text` into `result`: at least `n` rows,
// and a page of kFoundGoodsPage at the least, after the last row read. Each
// page is a statement of its own, read to its end, so the connection holds
// nothing unread between pages.
void readServerPage(TDMFM& dm, const QString& text, FoundGoods::Result& result, qsizetype n)
{
    // Every row that is left (size(), toList()) comes as one page.
    const qsizetype pageSize = std::clamp(n, kFoundGoodsPage, qsizetype(std::numeric_limits<int>::max()));
    QVariantMap params{{QStringLiteral("Goods"), text},
                       {QStringLiteral("SelectType"), 0},
                       {QStringLiteral("AfterStep"), QVariant(QMetaType(QMetaType::QString))},
                       {QStringLiteral("AfterCode"), QVariant(QMetaType(QMetaType::QString))},
                       {QStringLiteral("AfterNo"), QVariant(QMetaType(QMetaType::QString))},
                       {QStringLiteral("PageSize"), qlonglong(pageSize)}};
    if (!result.rows.empty()) {
        const QSqlRecord& last = result.rows.back();
        params[QStringLiteral("AfterStep")] = last.value(QStringLiteral("ReturnType"));
        params[QStringLiteral("AfterCode")] = last.value(QStringLiteral("GoodsCode"));
        params[QStringLiteral("AfterNo")] = last.value(QStringLiteral("GoodsNo"));
    }
    const qsizetype before = qsizetype(result.rows.size());
    dm.readOnStandby([&](const Connection& c) {
        // A standby that went away mid-page leaves nothing half read.
        while (qsizetype(result.rows.size()) > before) result.rows.pop_back();
        auto q = c.query(c.dialect().selectGoodsPageCall(), params);
        while (q->next()) {
            if (result.shape.isEmpty()) result.shape = foundShape(q->record(), result.toDateTime);
            result.build(*q);
        }
    });
    if (qsizetype(result.rows.size()) - before < pageSize) result.nextPage = nullptr;
}

} // namespace

FoundGoods QueryServerGoods(TDMFM& dm, const QString& text)
{
    if (!dm.conServer().dialect().selectGoodsPageCall().isEmpty()) {
        // Read a page at a time: the first screen of rows at once, the rest
        // only as far as they are read.
        auto result = std::make_shared<FoundGoods::Result>(nullptr);
        result->nextPage = [&dm, text](FoundGoods::Result& r, qsizetype n) { readServerPage(dm, text, r, n); };
        result->buildUpTo(kFoundGoodsPage);
        if (result->rows.empty()) return {};
        return FoundGoodsOf(std::move(result));
    }
    return dm.readOnStandby([&](const Connection& c) {
        auto q = c.query(c.dialect().selectGoodsCall(),
                         {{QStringLiteral("Goods"), text}, {QStringLiteral("SelectType"), 0}});
        // A server that hands over the whole result at once knows its size;
        // one that does not has its rows counted by reading them.
        const int size = q->size();
        return found(q, size >= 0 ? std::function<qsizetype()>([size] { return qsizetype(size); })
                                  : std::function<qsizetype()>());
    });
}

int FoundIndex(const QSqlRecord& row, const QString& name)
{
    const int i = knownColumn(name);
    if (i >= 0 && i < row.count() && row.fieldName(i) == name) return i;
    return row.indexOf(name);
}

QVariant FoundValue(const QSqlRecord& row, const QString& name)
{
    const int i = FoundIndex(row, name);
    return i < 0 ? QVariant() : row.value(i);
}

namespace {

// The list the found row being settled carries for its colour or size group
// (set while SettleColorSize asks about that row).
struct CarriedChoices {
    int intType = 0;
    QString groupNo;
    QList<ColorSizeChoice> choices;
};
thread_local const CarriedChoices* tCarried = nullptr;

// "code chr(31) name", the entries joined by chr(30), as the head office's
// page gives them.
QList<ColorSizeChoice> choicesOf(const QString& list)
{
    QList<ColorSizeChoice> out;
    for (const QString& entry : list.split(QChar(30), Qt::SkipEmptyParts)) {
        const qsizetype cut = entry.indexOf(QChar(31));
        out.append(cut < 0 ? ColorSizeChoice{entry, QString()} : ColorSizeChoice{entry.left(cut), entry.mid(cut + 1)});
    }
    return out;
}

// Makes the list the row carries for `intType`'s group the one
// QueryColorSizeChoices gives for that group while it lives.
class CarriedChoicesScope {
public:
    CarriedChoicesScope(const FoundRow& found, int intType, const QString& groupNo)
    {
        const QVariant list = found.value(QString::fromLatin1(kChoiceColumns[intType - 1]));
        if (list.isNull()) return;
        carried_ = {intType, groupNo, choicesOf(list.toString())};
        previous_ = tCarried;
        tCarried = &carried_;
        set_ = true;
    }
    ~CarriedChoicesScope()
    {
        if (set_) tCarried = previous_;
    }
    CarriedChoicesScope(const CarriedChoicesScope&) = delete;
    CarriedChoicesScope& operator=(const CarriedChoicesScope&) = delete;

private:
    CarriedChoices carried_;
    const CarriedChoices* previous_ = nullptr;
    bool set_ = false;
};

} // namespace

QList<ColorSizeChoice> QueryColorSizeChoices(TDMFM& dm, int intType, const QString& groupNo)
{
    if (tCarried && tCarried->intType == intType && tCarried->groupNo == groupNo) return tCarried->choices;
    const QString sql = intType == 1
        ? QStringLiteral("select a.ColorNo,b.ColorName as ColorSizeName from JBCGroupDetail a "
                         "left join JBColor b on a.ColorNo=b.ColorNo where CGroupNo=:GroupNo order by a.ColorNo")
        : QStringLiteral("select a.SizeNo,b.SizeName as ColorSizeName from JBSGroupDetail a "
                         "left join JBSize b on a.SizeNo=b.SizeNo where SGroupNo=:GroupNo order by a.SizeNo");
    auto q = dm.current().query(sql, {{QStringLiteral("GroupNo"), groupNo}});
    QList<ColorSizeChoice> out;
    while (q->next()) out.append({q->value(0).toString(), q->value(1).toString()});
    return out;
}

bool SettleColorSize(TDMFM& dm, QSqlRecord& found, bool online, const ColorSizeChooser& choose)
{
    FoundRow row(found);
    const bool handedOn = SettleColorSize(dm, row, online, choose);
    found = row.record();
    return handedOn;
}

bool SettleColorSize(TDMFM& dm, FoundRow& found, bool online, const ColorSizeChooser& choose)
{
    if (found.value(FoundColumn::ReturnType).toString() == QLatin1String("MBarCode")) return true;
    const int options = found.value(FoundColumn::CSOptions).toInt();
    const QString goodsName = found.value(FoundColumn::GoodsName).toString();

    if (options == 1 || options == 3) {
        const QString group = found.value(FoundColumn::CGroupNo).toString();
        const CarriedChoicesScope carried(found, 1, group);
        const ColorSizeChoice color = choose(1, group, goodsName);
        if (color.strCSNo.isEmpty()) {
            dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                                QStringLiteral("you didn't choose the color!"));
            return false;
        }
        found.setValue(FoundColumn::ColorNo, color.strCSNo);
        found.setValue(FoundColumn::ColorName, color.strColorSizeName);
    } else {
        found.setValue(FoundColumn::ColorNo, QStringLiteral("001"));
        found.setValue(FoundColumn::ColorName, QStringLiteral("Non-Color"));
    }

    if (options == 2 || options == 3) {
        const QString group = found.value(FoundColumn::SGroupNo).toString();
        const CarriedChoicesScope carried(found, 2, group);
        const ColorSizeChoice size = choose(2, group, goodsName);
        if (size.strCSNo.isEmpty()) {
            dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                                online ? QStringLiteral("you did not choose the size")
                                       : QStringLiteral("you didn't choose  the size!"));
            return false;
        }
        found.setValue(FoundColumn::SizeNo, size.strCSNo);
        found.setValue(FoundColumn::SizeName, size.strColorSizeName);
    } else {
        found.setValue(FoundColumn::SizeNo, QStringLiteral("001"));
        found.setValue(FoundColumn::SizeName, QStringLiteral("Non-Size"));
    }
    return true;
}

} // namespace zarel
