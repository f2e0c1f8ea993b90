#include "app/Startup.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/SettingsValueError.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"

#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

namespace zarel {

namespace {

const QString kSysSet = QStringLiteral("SysSet");
const QString kOptions = QStringLiteral("Options");
const QString kConnectSet = QStringLiteral("ConnectSet");
const QString kHardWareSet = QStringLiteral("HardWareSet");

// Tables emptied by ClearLocalData, in this order.
const char* const kClearedTables[] = {
    "JBEmployee",  "JBClothBarcode",  "JBCGroupDetail",  "JBCGroup",      "JBColor",
    "JBSGroupDetail", "JBSGroup",     "JBSize",          "QTVoucher",     "JBGoods",
    "JBGoodsType", "JBStore",         "QTAddCardAmount", "QTCardDiscount", "QTCards",
    "QTCashier",   "QTCashierRight",  "QTHalSaleOrder",  "QTHalSaleOrderDetail", "QTOnOverOrder",
    "QTSaleORder", "QTSaleORderDetail", "QTShop",        "QTShopTem",     "QTSysSet",
};

// The integer of a settings key; `fallback` when empty.
int intSetting(const QString& path, const QString& section, const QString& key, int fallback)
{
    const QString raw = ReadSetting(path, section, key);
    const QString t = raw.trimmed();
    if (t.isEmpty()) return fallback;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok) throw SettingsValueError(section, key, raw, QStringLiteral("a whole number"));
    return v;
}

double realSetting(const QString& path, const QString& section, const QString& key, double fallback)
{
    const QString raw = ReadSetting(path, section, key);
    const QString t = raw.trimmed();
    if (t.isEmpty()) return fallback;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok) throw SettingsValueError(section, key, raw, QStringLiteral("a number"));
    return v;
}

// A date-time value as the settings file holds it; invalid when empty.
QDateTime dateTimeSetting(const QString& path, const QString& section, const QString& key)
{
    const QString raw = ReadSetting(path, section, key);
    const QString t = raw.trimmed();
    if (t.isEmpty()) return QDateTime();
    QDateTime v = QDateTime::fromString(t, QLatin1String(kSettingsDateTimeFormat));
    if (!v.isValid()) v = QDateTime::fromString(t, Qt::ISODate);
    if (!v.isValid()) throw SettingsValueError(section, key, raw, QStringLiteral("a date-time"));
    return v;
}

// A column value as the settings file stores it: numbers in decimal.
QString settingText(const QVariant& v)
{
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    default:
        return v.toString();
    }
}

QString text(const QSqlQuery& q, const char* column)
{
    const QVariant v = q.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

void InitShopInfo(TDMFM& dm, const Clock& clock)
{
    PosSession& s = dm.session;
    const QString& path = s.SettingsPath;

    const QString shopNo = ReadSetting(path, kSysSet, QStringLiteral("ShopNo"));
    const QString storeNo = ReadSetting(path, kSysSet, QStringLiteral("StoreNo"));

    s.AmountPoint = intSetting(path, kOptions, QStringLiteral("AmountPoint"), 3);
    s.PerJFAmount = realSetting(path, kOptions, QStringLiteral("PerJFAmount"), 1.0);
    s.SPNotDiscount = ReadSetting(path, kOptions, QStringLiteral("SPNotDiscount")) != QLatin1String("0");
    s.VIPNotDiscount = ReadSetting(path, kOptions, QStringLiteral("VIPNotDiscount")) != QLatin1String("0");

    s.OnOverOrderNo = ReadSetting(path, kSysSet, QStringLiteral("OnOverOrderNo"));
    s.OverFlag = intSetting(path, kSysSet, QStringLiteral("OverFlag"), 1);
    const QDateTime onDate = dateTimeSetting(path, kSysSet, QStringLiteral("OnDate"));
    s.OnDate = onDate.isValid() ? onDate : ServerNow(dm, clock);

    s.BackDays = intSetting(path, kOptions, QStringLiteral("BackDays"), 7);
    s.Voucher = ReadSetting(path, kOptions, QStringLiteral("Voucher")) == QLatin1String("1");
    s.OnOperatorNo = ReadSetting(path, kSysSet, QStringLiteral("OnOperatorNo"));

    Connection& c = dm.current();
    {
        QSqlQuery q = c.exec(QStringLiteral("Select * From QTShop Where ShopNo=:ShopNo"),
                             {{QStringLiteral("ShopNo"), shopNo}});
        const bool found = q.next();
        s.ShopNo = found ? text(q, "ShopNo") : QString();
        s.ShopCode = found ? text(q, "ShopCode") : QString();
        s.ShopName = found ? text(q, "ShopName") : QString();
    }
    {
        QSqlQuery q = c.exec(QStringLiteral("Select * From JBStore Where StoreNo=:StoreNo"),
                             {{QStringLiteral("StoreNo"), storeNo}});
        const bool found = q.next();
        s.StoreNo = found ? text(q, "StoreNo") : QString();
        s.StoreName = found ? text(q, "StoreName") : QString();
    }
    {
        QSqlQuery q = c.exec(QStringLiteral("Select * From JBOrgan"));
        if (q.record().indexOf(QStringLiteral("FirstLen")) >= 0 && q.next()) {
            s.FirstLen = q.value(QStringLiteral("FirstLen")).toInt();
            s.LastLen = q.value(QStringLiteral("LastLen")).toInt();
        }
    }
}

void InitShopSysSet(TDMFM& dm)
{
    PosSession& s = dm.session;
    if (!s.IsOnline) return;
    const QString& path = s.SettingsPath;

    QSqlQuery q = dm.conServer().exec(dm.conServer().dialect().firstRow(QStringLiteral("QTSysSet")));
    if (!q.next()) return;

    s.AmountPoint = q.value(QStringLiteral("AmountPoint")).toInt();
    s.PerJFAmount = q.value(QStringLiteral("PerJFAmount")).toDouble();
    s.BackDays = q.value(QStringLiteral("BackDays")).toInt();
    s.Voucher = q.value(QStringLiteral("Voucher")).toInt() == 1;

    for (const char* key : {"Header", "HeaderExplain", "Footer", "FooterExplain"}) {
        const QString k = QLatin1String(key);
        if (ReadSetting(path, kOptions, k).isEmpty())
            WriteSetting(path, kOptions, k, settingText(q.value(k)));
    }
    for (const char* key : {"PrintContent", "PrintDiscount", "PrintCardNo", "PrintOrderNo", "PrintDisAmount",
                            "PrintPOSEmployee", "AmountPoint", "PerJFAmount", "SPNotDiscount", "VIPNotDiscount",
                            "BackDays", "Voucher"}) {
        const QString k = QLatin1String(key);
        WriteSetting(path, kOptions, k, settingText(q.value(k)));
    }
}

bool CheckShop(TDMFM& dm)
{
    const QString& path = dm.session.SettingsPath;
    const QString shopNo = ReadSetting(path, kSysSet, QStringLiteral("ShopNo"));
    const QString storeNo = ReadSetting(path, kSysSet, QStringLiteral("StoreNo"));
    if (shopNo.isEmpty() || storeNo.isEmpty()) return false;
    if (!dm.session.IsOnline) return true;
    QSqlQuery q = dm.conServer().exec(QStringLiteral("select * from QTShop where ShopNo=:ShopNo"),
                                    {{QStringLiteral("ShopNo"), shopNo}});
    return q.next();
}

QDateTime ServerNow(TDMFM& dm, const Clock& clock)
{
    if (!dm.session.IsOnline) return clock.now();
    QSqlQuery q = dm.conServer().exec(QStringLiteral("select %1 as ServerTime").arg(dm.conServer().dialect().today()));
    if (!q.next()) throw DbError(QStringLiteral("The server gave no time"));
    return DbDateTime(q.value(0));
}

bool TillDateMatchesServer(TDMFM& dm, const Clock& clock)
{
    if (!dm.session.IsOnline) return true;
    const QString format = QStringLiteral("yyyy-MM-dd");
    return ServerNow(dm, clock).toString(format) == clock.now().toString(format);
}

bool ClearLocalData(TDMFM& dm)
{
    Connection& c = dm.conClient();
    const QString& path = dm.session.SettingsPath;
    try {
        Transaction t(c);
        c.exec(QStringLiteral("Update DownLog Set DownLogNo=0"));
        for (const char* table : kClearedTables)
            c.exec(QStringLiteral("Delete From ") + QLatin1String(table));

        const QString empty = QStringLiteral("");
        WriteSetting(path, kConnectSet, QStringLiteral("ServerName"), empty);
        WriteSetting(path, kConnectSet, QStringLiteral("DBAPSW"), empty);
        for (const char* key : {"ShopNo", "StoreNo", "OnOverOrderNo", "OnDate", "OnOperatorNo"})
            WriteSetting(path, kSysSet, QLatin1String(key), empty);
        WriteSetting(path, kSysSet, QStringLiteral("OverFlag"), QStringLiteral("1"));
        WriteSetting(path, kSysSet, QStringLiteral("OnverBoxAmount"), QStringLiteral("0"));
        for (const char* key : {"HavePrinter", "HaveScreen", "HaveCashBox"})
            WriteSetting(path, kHardWareSet, QLatin1String(key), QStringLiteral("N"));
        t.commit();
        return true;
    } catch (const PosError& e) {
        dm.prompter.message(QString(), PromptIcon::Information,
                            QStringLiteral("Clearing the data failed,Reason: ") + e.text());
    }
    return false;
}

QList<ShopChoice> FreeShops(TDMFM& dm)
{
    const Connection& c = dm.conServer();
    QSqlQuery q = c.exec(QStringLiteral("Select ShopNo,ShopName From QTShop Where %1=0")
                             .arg(c.dialect().nullDefault(QStringLiteral("IsRegist"), QStringLiteral("0"))));
    QList<ShopChoice> out;
    while (q.next()) out.append({text(q, "ShopNo"), text(q, "ShopName")});
    return out;
}

std::optional<ShopDetail> ShopDetails(TDMFM& dm, const QString& shopNo)
{
    QSqlQuery q = dm.conServer().exec(
        QStringLiteral("Select ShopNo,a.StoreNo,ShopCode,ShopName,StoreCode,StoreName From QTShop  a  "
                       "Left Join JBStore b On a.StoreNo=b.StoreNo Where ShopNo=:ShopNo"),
        {{QStringLiteral("ShopNo"), shopNo}});
    if (!q.next()) return std::nullopt;
    return ShopDetail{text(q, "ShopNo"),   text(q, "StoreNo"),   text(q, "ShopCode"),
                      text(q, "ShopName"), text(q, "StoreCode"), text(q, "StoreName")};
}

void RegisterShop(TDMFM& dm, const QString& shopNo, const QString& storeNo)
{
    dm.conServer().exec(QStringLiteral("UpDate QTShop Set IsRegist=1 Where ShopNo=:ShopNo"),
                      {{QStringLiteral("ShopNo"), shopNo}});
    const QString& path = dm.session.SettingsPath;
    WriteSetting(path, kSysSet, QStringLiteral("ShopNo"), shopNo);
    WriteSetting(path, kSysSet, QStringLiteral("StoreNo"), storeNo);
}

QList<AfficheItem> RecentAffiches(TDMFM& dm)
{
    QList<AfficheItem> out;
    if (!dm.session.IsOnline) return out;
    const Dialect& d = dm.conServer().dialect();
    QSqlQuery q = dm.conServer().exec(
        QStringLiteral("Select AfficheNo,AfficheMan,AfficheSubject From FZAffiche Where %1<=15")
            .arg(d.dayDiff(QStringLiteral("AfficheDate"), d.today())));
    while (q.next()) out.append({text(q, "AfficheNo"), text(q, "AfficheSubject").trimmed()});
    return out;
}

std::optional<Affiche> AfficheDetail(TDMFM& dm, const QString& afficheNo)
{
    if (!dm.session.IsOnline || afficheNo.isEmpty()) return std::nullopt;
    QSqlQuery q = dm.conServer().exec(QStringLiteral("Select * From FZAffiche Where AfficheNo=:AfficheNo"),
                                    {{QStringLiteral("AfficheNo"), afficheNo}});
    if (!q.next()) return std::nullopt;
    Affiche a;
    a.AfficheNo = text(q, "AfficheNo");
    a.AfficheSubject = text(q, "AfficheSubject");
    a.AfficheMan = text(q, "AfficheMan");
    a.AfficheContent = text(q, "AfficheContent");
    a.AfficheDate = DbDateTime(q.value(QStringLiteral("AfficheDate"))).date();
    return a;
}

} // namespace zarel
