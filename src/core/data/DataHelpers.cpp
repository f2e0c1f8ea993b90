#include "data/DataHelpers.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/TDMFM.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace zarel {

namespace {

const QString kEncodedPrefix = QStringLiteral("hx_");

bool isPlainIdentifier(const QString& name)
{
    if (name.isEmpty()) return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
        if (!ok) return false;
    }
    return true;
}

// A column name as a parameter name the SQL drivers accept (ASCII letters,
// digits, underscore). Ordinary names stay as they are; any other name, and
// any name that looks like an encoded one, is written as its UTF-8 bytes in
// hexadecimal behind the prefix.
QString paramNameFor(const QString& column)
{
    const bool plain = isPlainIdentifier(column) && column.at(0).isLetter()
                       && !column.startsWith(kEncodedPrefix, Qt::CaseInsensitive);
    if (plain) return column;
    return kEncodedPrefix + QString::fromLatin1(column.toUtf8().toHex());
}

QString columnForParam(QString param)
{
    if (param.startsWith(QLatin1Char(':'))) param.remove(0, 1);
    if (!param.startsWith(kEncodedPrefix, Qt::CaseInsensitive)) return param;
    return QString::fromUtf8(QByteArray::fromHex(param.mid(kEncodedPrefix.size()).toLatin1()));
}

bool isParamChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// The named parameters of `sql` in order of appearance, without the colon.
// Text inside quotes and brackets is skipped, as the SQL drivers do.
QStringList parameterNames(const QString& sql)
{
    QStringList names;
    QChar closing;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar ch = sql.at(i);
        if (!closing.isNull()) {
            if (ch == closing) closing = QChar();
            continue;
        }
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            closing = ch;
        } else if (ch == QLatin1Char('[')) {
            closing = QLatin1Char(']');
        } else if (ch == QLatin1Char(':') && (i == 0 || sql.at(i - 1) != QLatin1Char(':')) && i + 1 < sql.size()
                   && isParamChar(sql.at(i + 1))) {
            qsizetype end = i + 1;
            while (end < sql.size() && isParamChar(sql.at(end))) ++end;
            names << sql.mid(i + 1, end - i - 1);
            i = end - 1;
        }
    }
    return names;
}

QString valueText(const QVariant& v)
{
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    default:
        return v.toString();
    }
}

// Rows a head office takes in one multi-row insert at the most, and the
// values bound in one such statement at the most (SQL Server's limit is 2,100).
constexpr int kRowsPerBatch = 64;
constexpr int kValuesPerBatch = 2000;

// Prepares the insert statement once for the columns of the source rows and
// executes it once per row, binding each parameter from the source column it
// names. Rows are read by position (a QSqlRecord or the current row of a
// QSqlQuery), so a streamed source is never copied into records. On a head
// office a list of rows goes in multi-row inserts: one round trip for many
// rows.
class RowCopier {
public:
    RowCopier(const Connection& target, const QString& statement) : target_(target), statement_(statement) {}

    bool prepared() const { return prepared_; }

    // `columns`: the names and types of the source rows.
    void prepare(const QSqlRecord& columns)
    {
        prepared_ = true;
        for (const QString& p : parameterNames(statement_)) {
            const QString column = columnForParam(p);
            int found = -1;
            for (int j = 0; j < columns.count() && found < 0; ++j)
                if (columns.fieldName(j).compare(column, Qt::CaseInsensitive) == 0) found = j;
            if (found < 0) throw DbError(QStringLiteral("The source rows have no column %1").arg(column));
            placeholders_.append(QLatin1Char(':') + p);
            sourceIndex_.append(found);
            types_.append(columns.field(found).metaType());
        }
        // Each name once (as BuildCopyInsert writes them): bind by position,
        // which spares the name lookup per value.
        QStringList distinct = placeholders_;
        distinct.removeDuplicates();
        byPosition_ = distinct.size() == placeholders_.size();
        // "insert into T(...) values(:a,:b,...)" with nothing but the
        // placeholders in its values: a head office takes several rows at once.
        const QString values = QStringLiteral(" values(") + placeholders_.join(QLatin1Char(',')) + QLatin1Char(')');
        if (byPosition_ && !placeholders_.isEmpty() && target_.engine() != SqlEngine::Local
            && statement_.startsWith(QLatin1String("insert into "), Qt::CaseInsensitive)
            && statement_.endsWith(values, Qt::CaseInsensitive)) {
            head_ = statement_.left(statement_.size() - values.size());
            batchRows_ = std::max(1, std::min<int>(kRowsPerBatch, kValuesPerBatch / int(placeholders_.size())));
        }
    }

    // `row` is a QSqlRecord or a QSqlQuery positioned on a row.
    template <class Row>
    void insert(const Row& row)
    {
        if (!query_) query_ = target_.prepared(statement_);
        QSqlQuery& q = *query_;
        for (qsizetype i = 0; i < sourceIndex_.size(); ++i) {
            if (byPosition_)
                q.bindValue(int(i), value(row, i));
            else
                q.bindValue(placeholders_.at(i), value(row, i));
        }
        if (!q.exec()) throw DbError(DatabaseErrorText(q.lastError()));
    }

    // Every row of `rows`: in multi-row statements where the target takes
    // them, else one by one.
    void insertAll(const QList<QSqlRecord>& rows)
    {
        qsizetype next = 0;
        while (next < rows.size()) {
            const qsizetype count = std::min<qsizetype>(batchRows_, rows.size() - next);
            if (count < 2) {
                insert(rows.at(next++));
                continue;
            }
            std::shared_ptr<QSqlQuery> q = target_.prepared(head_ + valuesText(QString(), int(count)));
            int position = 0;
            bindRows(*q, position, rows, next, count);
            if (!q->exec()) throw DbError(DatabaseErrorText(q->lastError()));
            next += count;
        }
    }

    // True when `rows` rows go in one multi-row statement.
    bool takesInOne(qsizetype rows) const { return !head_.isEmpty() && rows <= batchRows_; }
    const QString& head() const { return head_; }

    // " values(...),(...)" for `rows` rows, each with placeholders of its
    // own, named behind `prefix`.
    QString valuesText(const QString& prefix, int rows) const
    {
        QString sql = QStringLiteral(" values");
        for (int r = 0; r < rows; ++r) {
            sql += r == 0 ? QStringLiteral("(") : QStringLiteral(",(");
            for (qsizetype i = 0; i < placeholders_.size(); ++i) {
                if (i > 0) sql += QLatin1Char(',');
                sql += QStringLiteral(":%1r%2c%3").arg(prefix).arg(r).arg(i);
            }
            sql += QLatin1Char(')');
        }
        return sql;
    }

    // Binds `count` rows from `first` on by position, from `position` on.
    void bindRows(QSqlQuery& q, int& position, const QList<QSqlRecord>& rows, qsizetype first, qsizetype count) const
    {
        for (qsizetype r = first; r < first + count; ++r)
            for (qsizetype i = 0; i < sourceIndex_.size(); ++i) q.bindValue(position++, value(rows.at(r), i));
    }

private:
    template <class Row>
    QVariant value(const Row& row, qsizetype i) const
    {
        QVariant v = row.value(sourceIndex_.at(i));
        if (v.isNull()) v = QVariant(types_.at(i));
        return target_.dialect().toDb(v);
    }

    const Connection& target_;
    QString statement_;
    std::shared_ptr<QSqlQuery> query_;
    QStringList placeholders_;
    QList<int> sourceIndex_;
    QList<QMetaType> types_;
    bool byPosition_ = false;
    bool prepared_ = false;
    QString head_;      // the statement before " values(", when rows may go together
    int batchRows_ = 1; // rows per multi-row statement
};

} // namespace

void requireIdentifier(const QString& name)
{
    if (!isPlainIdentifier(name)) throw DbError(QStringLiteral("Not a table or column name: %1").arg(name));
}

QString LookupValue(TDMFM& dm, const QString& table, const QString& keyColumn, const QString& keyValue,
                    bool onServer, const QString& valueColumn)
{
    requireIdentifier(table);
    requireIdentifier(keyColumn);
    requireIdentifier(valueColumn);
    const Connection& c = dm.connection(onServer);
    const Dialect& d = c.dialect();
    const std::shared_ptr<QSqlQuery> q =
        c.query(QStringLiteral("Select %1 From %2 Where %3=:KeyValue")
                    .arg(d.quoteIdentifier(valueColumn), d.quoteIdentifier(table), d.quoteIdentifier(keyColumn)),
                {{QStringLiteral("KeyValue"), keyValue}});
    if (!q->next()) return QString();
    return valueText(q->value(0));
}

bool RowExists(TDMFM& dm, const QString& table, const QString& column, const QString& value, bool onServer)
{
    requireIdentifier(table);
    requireIdentifier(column);
    const Connection& c = dm.connection(onServer);
    const Dialect& d = c.dialect();
    const QString col = d.quoteIdentifier(column);
    return c.query(QStringLiteral("Select %1 From %2 Where %1=:Value").arg(col, d.quoteIdentifier(table)),
                   {{QStringLiteral("Value"), value}})
        ->next();
}

void DeleteRows(TDMFM& dm, const QString& table, const QString& column, const QString& value, bool onServer)
{
    requireIdentifier(table);
    requireIdentifier(column);
    const Connection& c = dm.connection(onServer);
    const Dialect& d = c.dialect();
    c.run(QStringLiteral("Delete From %1 Where %2=:Value").arg(d.quoteIdentifier(table), d.quoteIdentifier(column)),
          {{QStringLiteral("Value"), value}});
}

qint64 MaxValue(TDMFM& dm, const QString& table, const QString& column)
{
    requireIdentifier(table);
    requireIdentifier(column);
    const Connection& c = dm.current();
    const Dialect& d = c.dialect();
    QSqlQuery q = c.exec(QStringLiteral("Select Max(%1) As MField From %2")
                             .arg(d.quoteIdentifier(column), d.quoteIdentifier(table)));
    if (!q.next()) return 0;
    const QVariant v = q.value(0);
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    if (ok) return n;
    return qint64(v.toDouble());
}

QString NextSerialNo(TDMFM& dm, const QString& table, const QString& column, int width)
{
    if (width > 6) {
        ShowError(dm, QStringLiteral("表序号超过6位"));
        return QString();
    }
    requireIdentifier(table);
    requireIdentifier(column);
    const Connection& c = dm.current();
    const Dialect& d = c.dialect();
    QSqlQuery q = c.exec(QStringLiteral("Select Max(%1) As MField From %2")
                             .arg(d.toInt(d.quoteIdentifier(column)), d.quoteIdentifier(table)));
    const QVariant v = q.next() ? q.value(0) : QVariant();
    const QString text = valueText(v).trimmed();
    if (text.isEmpty()) return QStringLiteral("0001");
    bool ok = false;
    const qint64 max = text.toLongLong(&ok);
    if (!ok) throw DbError(QStringLiteral("Not a serial number: %1").arg(text));
    return QString::number(max + 1);
}

QString BuildCopyInsert(TDMFM& dm, const QString& targetTable, const QSqlRecord& sourceColumns, bool onServer)
{
    requireIdentifier(targetTable);
    const Connection& c = dm.connection(onServer);
    const Dialect& d = c.dialect();
    const QSqlRecord target = c.tableColumns(d.quoteIdentifier(targetTable));
    QStringList columns, params;
    for (int i = 0; i < target.count(); ++i) {
        const QString name = target.fieldName(i);
        bool shared = false;
        for (int j = 0; j < sourceColumns.count() && !shared; ++j)
            shared = sourceColumns.fieldName(j).compare(name, Qt::CaseInsensitive) == 0;
        if (!shared) continue;
        columns << d.quoteIdentifier(name);
        params << QLatin1Char(':') + paramNameFor(name);
    }
    if (columns.isEmpty()) return QString();
    return QStringLiteral("insert into %1(%2) values(%3)")
        .arg(d.quoteIdentifier(targetTable), columns.join(QLatin1Char(',')), params.join(QLatin1Char(',')));
}

void InsertRows(TDMFM& dm, bool onServer, const QString& statement, QSqlQuery& source)
{
    RowCopier copier(dm.connection(onServer), statement);
    while (source.next()) {
        if (!copier.prepared()) copier.prepare(source.record());
        copier.insert(source);
    }
}

void InsertRows(TDMFM& dm, bool onServer, const QString& statement, const QList<QSqlRecord>& source)
{
    if (source.isEmpty()) return;
    RowCopier copier(dm.connection(onServer), statement);
    copier.prepare(source.first());
    copier.insertAll(source);
}

bool InsertRowsAtOnce(TDMFM& dm, bool onServer, const QList<RowsInto>& parts)
{
    return InsertRowsAtOnce(dm, onServer, parts, QString(), QString(), {});
}

bool InsertRowsAtOnce(TDMFM& dm, bool onServer, const QList<RowsInto>& parts, const QString& moreParts,
                      const QString& finalSelect, const QVariantMap& moreValues)
{
    const Connection& c = dm.connection(onServer);
    std::vector<std::unique_ptr<RowCopier>> copiers;
    bool together = c.engine() == SqlEngine::PostgreSQL;
    for (const RowsInto& part : parts) {
        copiers.push_back(std::make_unique<RowCopier>(c, part.statement));
        if (part.rows.isEmpty()) continue;
        copiers.back()->prepare(part.rows.first());
        together = together && copiers.back()->takesInOne(part.rows.size());
    }
    if (!together) return false;
    // "with p0 as (insert ...), p1 as (insert ...) insert ...": the inserts
    // as parts of one statement, the last one the statement itself.
    QStringList inserts;
    for (qsizetype p = 0; p < parts.size(); ++p) {
        if (parts.at(p).rows.isEmpty()) continue;
        const RowCopier& copier = *copiers.at(size_t(p));
        inserts << copier.head() + copier.valuesText(QStringLiteral("p%1").arg(p), int(parts.at(p).rows.size()));
    }
    if (inserts.isEmpty() && finalSelect.isEmpty()) return true;
    QString sql;
    // With a final select every insert is a part; else the last insert is
    // the statement itself.
    const qsizetype parted = finalSelect.isEmpty() ? inserts.size() - 1 : inserts.size();
    for (qsizetype i = 0; i < parted; ++i)
        sql += (i == 0 ? QStringLiteral("with ") : QStringLiteral(", ")) + QStringLiteral("p%1 as (%2)").arg(i).arg(inserts.at(i));
    if (!finalSelect.isEmpty()) {
        sql += moreParts + QLatin1Char(' ') + finalSelect;
    } else {
        sql += (sql.isEmpty() ? QString() : QStringLiteral(" ")) + inserts.last();
    }
    const std::shared_ptr<QSqlQuery> q = c.prepared(sql);
    int position = 0;
    for (qsizetype p = 0; p < parts.size(); ++p)
        if (!parts.at(p).rows.isEmpty())
            copiers.at(size_t(p))->bindRows(*q, position, parts.at(p).rows, 0, parts.at(p).rows.size());
    for (auto it = moreValues.cbegin(); it != moreValues.cend(); ++it)
        q->bindValue(QLatin1Char(':') + it.key(), c.dialect().toDb(it.value()));
    if (!q->exec()) throw DbError(DatabaseErrorText(q->lastError()));
    // The statement commits on its own after its result went out: what the
    // commit said comes behind it, in the same answer (Qt would pass over it
    // when the result is read to its end).
    c.readTrailingResults();
    return true;
}

void ShowHint(Prompter& prompter, const QString& text) { prompter.hint(text); }
void ShowHint(TDMFM& dm, const QString& text) { dm.prompter.hint(text); }
void ShowError(Prompter& prompter, const QString& text) { prompter.error(text); }
void ShowError(TDMFM& dm, const QString& text) { dm.prompter.error(text); }

bool RequireLinkedNet(TDMFM& dm, const QString& refusal)
{
    if (dm.session.IsOnline) return true;
    ShowHint(dm, refusal);
    return false;
}

QList<QSqlRecord> AllRecords(QSqlQuery& q)
{
    QList<QSqlRecord> rows;
    while (q.next()) rows.append(q.record());
    return rows;
}

} // namespace zarel
