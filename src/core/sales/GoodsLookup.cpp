#include "sales/GoodsLookup.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "data/TDMFM.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>

namespace zarel {

namespace {

// The columns of a found-goods row, in the order the head office's goods
// search returns them.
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
    return columns;
}

// Goods columns taken from JBGoods as they are (everything after BarCode
// except UnitRate, which is the constant 1 of the local search).
QString goodsColumnsAfterBarCode()
{
    const QStringList& all = foundGoodsColumns();
    QStringList parts;
    for (qsizetype i = all.indexOf(QStringLiteral("BarCode")) + 1; i < all.size(); ++i) {
        const QString& c = all.at(i);
        if (c == QLatin1String("UnitRate"))
            parts << QStringLiteral(":UnitRate AS UnitRate");
        else
            parts << QStringLiteral("g.%1 AS %1").arg(c);
    }
    return parts.join(QStringLiteral(", "));
}

// Every row of `q` as a record. Column names the found-goods row knows take
// its spelling (the head office keeps its names in lower case); date-time
// columns the local file keeps as text become date-times, as the head office
// gives them.
QList<QSqlRecord> foundRows(QSqlQuery& q)
{
    QList<QSqlRecord> rows;
    while (q.next()) {
        QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i) {
            QSqlField f = r.field(i);
            const QString& name = f.name();
            auto known = std::find_if(foundGoodsColumns().cbegin(), foundGoodsColumns().cend(),
                                      [&](const QString& c) { return c.compare(name, Qt::CaseInsensitive) == 0; });
            if (known == foundGoodsColumns().cend()) continue;
            f.setName(*known);
            const bool dateColumn = *known == QLatin1String("SBeginDate") || *known == QLatin1String("SEndDate");
            if (dateColumn && f.metaType().id() != QMetaType::QDateTime) {
                const QString text = f.value().toString();
                QDateTime when = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                if (!when.isValid()) when = QDateTime::fromString(text, Qt::ISODate);
                QSqlField d(*known, QMetaType(QMetaType::QDateTime));
                d.setValue(f.isNull() || text.isEmpty() ? QVariant(QMetaType(QMetaType::QDateTime)) : QVariant(when));
                f = d;
            }
            r.replace(i, f);
        }
        rows.append(r);
    }
    return rows;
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

} // namespace

QList<QSqlRecord> QueryLocalGoods(TDMFM& dm, const QString& text)
{
    if (text.isEmpty()) return {};
    const Connection& c = dm.conClient();
    const Dialect& d = c.dialect();
    const QString live = d.nullDefault(QStringLiteral("g.StopFlag"), QStringLiteral("0")) + QStringLiteral("<>1");
    const QString goodsColumns = goodsColumnsAfterBarCode();

    // Step 1: the colour/size bar code, with the real colour and size.
    const QString cut = cutBarCode(text, dm.session.FirstLen, dm.session.LastLen);
    if (!cut.isEmpty()) {
        const QString sql = QStringLiteral(
            "select :ReturnType AS ReturnType, b.GoodsNo AS GoodsNo, b.ColorNo AS ColorNo, c.ColorName AS ColorName, "
            "b.SizeNo AS SizeNo, s.SizeName AS SizeName, b.BarCode AS BarCode, %1 "
            "from JBClothBarCode b inner join JBGoods g on g.GoodsNo=b.GoodsNo "
            "left join JBColor c on c.ColorNo=b.ColorNo left join JBSize s on s.SizeNo=b.SizeNo "
            "where b.BarCode=:Goods and %2 order by b.BarCode, b.GoodsNo")
                                .arg(goodsColumns, live);
        QSqlQuery q = c.exec(sql, {{QStringLiteral("ReturnType"), QStringLiteral("MBarCode")},
                                   {QStringLiteral("UnitRate"), 1},
                                   {QStringLiteral("Goods"), cut}});
        QList<QSqlRecord> rows = foundRows(q);
        if (!rows.isEmpty()) return rows;
    }

    // Steps 2 to 5 on the goods themselves; colour and size carry the goods'
    // Clolor until the colour/size step replaces them.
    struct Step {
        const char* returnType;
        QString where;
        QString orderBy;
    };
    const QString byNo = QStringLiteral("g.GoodsNo");
    const Step steps[] = {
        {"BarCode", QStringLiteral("g.BarCode=:Goods"), byNo},
        {"Code", QStringLiteral("g.GoodsCode=:Goods"), byNo},
        {"Name", QStringLiteral("g.GoodsName=:Goods"), byNo},
        {"Dazz",
         QStringLiteral("(%1 or %2 or %3)")
             .arg(d.contains(QStringLiteral("g.BarCode"), QStringLiteral(":Goods")),
                  d.contains(QStringLiteral("g.GoodsCode"), QStringLiteral(":Goods")),
                  d.contains(QStringLiteral("g.GoodsName"), QStringLiteral(":Goods"))),
         QStringLiteral("g.GoodsCode, g.GoodsNo")},
    };
    for (const Step& step : steps) {
        const QString sql = QStringLiteral(
            "select :ReturnType AS ReturnType, g.GoodsNo AS GoodsNo, g.Clolor AS ColorNo, g.Clolor AS ColorName, "
            "g.Clolor AS SizeNo, g.Clolor AS SizeName, g.BarCode AS BarCode, %1 "
            "from JBGoods g where %2 and %3 order by %4")
                                .arg(goodsColumns, step.where, live, step.orderBy);
        QSqlQuery q = c.exec(sql, {{QStringLiteral("ReturnType"), QString::fromLatin1(step.returnType)},
                                   {QStringLiteral("UnitRate"), 1},
                                   {QStringLiteral("Goods"), text}});
        QList<QSqlRecord> rows = foundRows(q);
        if (!rows.isEmpty()) return rows;
    }
    return {};
}

QList<QSqlRecord> QueryServerGoods(TDMFM& dm, const QString& text)
{
    return dm.readOnStandby([&](const Connection& c) {
        QSqlQuery q = c.exec(c.dialect().selectGoodsCall(),
                             {{QStringLiteral("Goods"), text}, {QStringLiteral("SelectType"), 0}});
        return foundRows(q);
    });
}

QList<ColorSizeChoice> QueryColorSizeChoices(TDMFM& dm, int intType, const QString& groupNo)
{
    const QString sql = intType == 1
        ? QStringLiteral("select a.ColorNo,b.ColorName as ColorSizeName from JBCGroupDetail a "
                         "left join JBColor b on a.ColorNo=b.ColorNo where CGroupNo=:GroupNo order by a.ColorNo")
        : QStringLiteral("select a.SizeNo,b.SizeName as ColorSizeName from JBSGroupDetail a "
                         "left join JBSize b on a.SizeNo=b.SizeNo where SGroupNo=:GroupNo order by a.SizeNo");
    QSqlQuery q = dm.current().exec(sql, {{QStringLiteral("GroupNo"), groupNo}});
    QList<ColorSizeChoice> out;
    while (q.next()) out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

bool SettleColorSize(TDMFM& dm, QSqlRecord& found, bool online, const ColorSizeChooser& choose)
{
    if (found.value(QStringLiteral("ReturnType")).toString() == QLatin1String("MBarCode")) return true;
    const int options = found.value(QStringLiteral("CSOptions")).toInt();
    const QString goodsName = found.value(QStringLiteral("GoodsName")).toString();

    if (options == 1 || options == 3) {
        const ColorSizeChoice color = choose(1, found.value(QStringLiteral("CGroupNo")).toString(), goodsName);
        if (color.strCSNo.isEmpty()) {
            dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                                QStringLiteral("you didn't choose the color!"));
            return false;
        }
        found.setValue(QStringLiteral("ColorNo"), color.strCSNo);
        found.setValue(QStringLiteral("ColorName"), color.strColorSizeName);
    } else {
        found.setValue(QStringLiteral("ColorNo"), QStringLiteral("001"));
        found.setValue(QStringLiteral("ColorName"), QStringLiteral("Non-Color"));
    }

    if (options == 2 || options == 3) {
        const ColorSizeChoice size = choose(2, found.value(QStringLiteral("SGroupNo")).toString(), goodsName);
        if (size.strCSNo.isEmpty()) {
            dm.prompter.message(QStringLiteral("Hint"), PromptIcon::Information,
                                online ? QStringLiteral("you did not choose the size")
                                       : QStringLiteral("you didn't choose  the size!"));
            return false;
        }
        found.setValue(QStringLiteral("SizeNo"), size.strCSNo);
        found.setValue(QStringLiteral("SizeName"), size.strColorSizeName);
    } else {
        found.setValue(QStringLiteral("SizeNo"), QStringLiteral("001"));
        found.setValue(QStringLiteral("SizeName"), QStringLiteral("Non-Size"));
    }
    return true;
}

} // namespace zarel
