/*
 * Fills the till's session from the settings file and the database, and handles the steps around
 * that: registering a shop, comparing dates, reading notices and emptying the local data. File
 * text passes through a converter and, for some options, a range check before it reaches
 * dm.session. InitShopSysSet puts the head office's figures through the same range checks and also
 * writes them to the file, where a later InitShopInfo finds them. RegisterShop writes the ShopNo
 * and StoreNo that CheckShop and InitShopInfo read, and ClearLocalData empties them again. Bad
 * values surface as exceptions, which ClearLocalData alone catches and shows.
 */
#include "app/Startup.h"

#include "cards/CardMaintenance.h"

#include "app/Clock.h"
#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/SettingsValueError.h"
#include "checkout/BillCommit.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/DbValue.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <cmath>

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
    // The notes of the shift records emptied above go with them.
    "QTShiftPending",
};

// The integer of a settings key; `fallback` when empty.
int intSetting(const QString& path, const QString& section, const QString& key, int fallback)
{
    // The untrimmed text is kept for the error message, while the trimmed one is converted. Blank
    // text means "not set" and gives the fallback, but "0" is a real value and is returned as 0.
    const QString raw = ReadSetting(path, section, key);
    const QString t = raw.trimmed();
    if (t.isEmpty()) return fallback;
    bool ok = false;
    const int v = t.toInt(&ok);
    // Text such as "3.0" or a number too large for an int fails the conversion and throws, so a
    // typing mistake in the file is reported instead of silently becoming the fallback.
    if (!ok) throw SettingsValueError(section, key, raw, QStringLiteral("a whole number"));
    return v;
}

// The real number of a settings key, with the same rules as intSetting: blank gives `fallback`,
// unreadable text throws. The decimal sign is a point whatever the computer's locale, so "1,5" is
// refused.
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

// The figures the shop options feed into every bill must be usable numbers:
// a nan or infinite rate, or decimals no amount can have, would spoil the
// amounts and points of every bill after them.
int amountPoint(int v, const QString& section, const QString& raw)
{
    // Both ends are allowed: 0 and 4 pass, -1 and 5 throw. `section` and `raw` serve the message
    // only, so the same check can report a settings section or the table QTSysSet as the source.
    if (v < 0 || v > 4) throw SettingsValueError(section, QStringLiteral("AmountPoint"), raw,
                                                 QStringLiteral("a whole number from 0 to 4"));
    return v;
}

// Returns the rate unchanged if it is finite and not negative. The isfinite test is needed because
// a comparison with nan is false, so `v < 0` alone would let nan through.
double perJFAmount(double v, const QString& section, const QString& raw)
{
    // 0 stands for "one point per unit of money" where points are worked out.
    if (!std::isfinite(v) || v < 0)
        throw SettingsValueError(section, QStringLiteral("PerJFAmount"), raw, QStringLiteral("a number of 0 or more"));
    return v;
}

// Passes on 0 or more and throws on a negative count; there is no upper limit.
int backDays(int v, const QString& section, const QString& raw)
{
    if (v < 0) throw SettingsValueError(section, QStringLiteral("BackDays"), raw, QStringLiteral("a whole number of 0 or more"));
    return v;
}

// A date-time value as the settings file holds it; invalid when empty.
QDateTime dateTimeSetting(const QString& path, const QString& section, const QString& key)
{
    // Unlike the number readers this one takes no fallback: a blank value comes back as an invalid
    // QDateTime, and the caller must test isValid() before using it.
    const QString raw = ReadSetting(path, section, key);
    const QString t = raw.trimmed();
    if (t.isEmpty()) return QDateTime();
    QDateTime v = QDateTime::fromString(t, QLatin1String(kSettingsDateTimeFormat));
    // The file's own format is tried first and ISO second, so text like "2024-03-05T09:15:00" is
    // readable too. Text that fits neither throws.
    if (!v.isValid()) v = QDateTime::fromString(t, Qt::ISODate);
    if (!v.isValid()) throw SettingsValueError(section, key, raw, QStringLiteral("a date-time"));
    return v;
}

// A column value as the settings file stores it: numbers in decimal.
QString settingText(const QVariant& v)
{
    // A null column becomes empty text, which intSetting and realSetting later read as "not set".
    // A null AmountPoint stored this way makes InitShopInfo use 3.
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Format 'f' avoids exponents, and the shortest precision adds no padding zeros: 1000000.0
        // is stored as "1000000" and 0.5 as "0.5".
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    default:
        return v.toString();
    }
}

// A column of the current row as text. Null and a column the result does not have both give an
// empty string, so the query must already stand on a row for the answer to mean anything.
QString text(const QSqlQuery& q, const char* column)
{
    const QVariant v = q.value(QLatin1String(column));
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// Reads the settings first, then the shop, store and length rows, and settles open work last, when
// the session is filled. A value that fails its check throws part way through, leaving the fields
// before it already replaced and those after it untouched.
void InitShopInfo(TDMFM& dm, const Clock& clock)
{
    PosSession& s = dm.session;
    const QString& path = s.SettingsPath;

    const QString shopNo = ReadSetting(path, kSysSet, QStringLiteral("ShopNo"));
    const QString storeNo = ReadSetting(path, kSysSet, QStringLiteral("StoreNo"));

    // The key is read twice: once converted, once as the raw text the range check quotes. With "7"
    // in the file the conversion succeeds and amountPoint then throws, quoting "7". A blank value
    // becomes 3 and passes.
    s.AmountPoint = amountPoint(intSetting(path, kOptions, QStringLiteral("AmountPoint"), 3), kOptions,
                                ReadSetting(path, kOptions, QStringLiteral("AmountPoint")));
    s.PerJFAmount = perJFAmount(realSetting(path, kOptions, QStringLiteral("PerJFAmount"), 1.0), kOptions,
                                ReadSetting(path, kOptions, QStringLiteral("PerJFAmount")));
    // Anything but "0" counts as true here, so a key that is empty switches the option on. Voucher
    // below works the other way round: only "1" switches it on.
    s.SPNotDiscount = ReadSetting(path, kOptions, QStringLiteral("SPNotDiscount")) != QLatin1String("0");
    s.VIPNotDiscount = ReadSetting(path, kOptions, QStringLiteral("VIPNotDiscount")) != QLatin1String("0");

    s.OnOverOrderNo = ReadSetting(path, kSysSet, QStringLiteral("OnOverOrderNo"));
    // The fallback 1 is the same value ClearLocalData writes, so a till with no stored flag and a
    // freshly cleared one start alike.
    s.OverFlag = intSetting(path, kSysSet, QStringLiteral("OverFlag"), 1);
    const QDateTime onDate = dateTimeSetting(path, kSysSet, QStringLiteral("OnDate"));
    // The clock is asked only when no date is stored. Online that means a query to the server,
    // which can throw.
    s.OnDate = onDate.isValid() ? onDate : ServerNow(dm, clock);

    s.BackDays = backDays(intSetting(path, kOptions, QStringLiteral("BackDays"), 7), kOptions,
                          ReadSetting(path, kOptions, QStringLiteral("BackDays")));
    s.Voucher = ReadSetting(path, kOptions, QStringLiteral("Voucher")) == QLatin1String("1");
    s.OnOperatorNo = ReadSetting(path, kSysSet, QStringLiteral("OnOperatorNo"));

    Connection& c = dm.current();
    {
        // The block ends this query before the next one starts on the same connection. The number
        // from the file is only the search key: without a matching row the session's ShopNo,
        // ShopCode and ShopName all become empty, so no old shop lingers.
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
        // The column is looked for before the row is fetched, so a JBOrgan without FirstLen, or an
        // empty one, leaves FirstLen and LastLen as they were.
        if (q.record().indexOf(QStringLiteral("FirstLen")) >= 0 && q.next()) {
            s.FirstLen = q.value(QStringLiteral("FirstLen")).toInt();
            s.LastLen = q.value(QStringLiteral("LastLen")).toInt();
        }
    }
    // A till killed between a bill's online commit and its shift amounts
    // settles them now (online only), and what the link left in flight.
    SettleInFlight(dm);
}

void SettleInFlight(TDMFM& dm)
{
    // The three run in this order, and an exception from one keeps the later ones from running and
    // goes on to the caller.
    ResolvePendingShiftAmounts(dm);
    SettleTopUpsInFlight(dm);
    SettleOffsetsInFlight(dm);
}

// Takes over the head office's options. Offline, or when QTSysSet has no row, it changes neither
// the session nor the file.
void InitShopSysSet(TDMFM& dm)
{
    PosSession& s = dm.session;
    if (!s.IsOnline) return;
    const QString& path = s.SettingsPath;

    QSqlQuery q = dm.conServer().exec(dm.conServer().dialect().firstRow(QStringLiteral("QTSysSet")));
    if (!q.next()) return;

    // The head office's options are checked as the settings file's would be,
    // before any of them reaches the session or the file.
    const QString sysSet = QStringLiteral("QTSysSet");
    // The lambda reads from `q` by reference, so it is valid only while `q` stands on the fetched
    // row.
    auto raw = [&q](const char* column) { return settingText(q.value(QLatin1String(column))); };
    // Because the table name is passed as the section, a bad figure is reported as for example
    // QTSysSet.AmountPoint. The results go to locals first, so a throw on the third leaves the
    // first two out of the session as well.
    const int points = amountPoint(q.value(QStringLiteral("AmountPoint")).toInt(), sysSet, raw("AmountPoint"));
    const double rate = perJFAmount(q.value(QStringLiteral("PerJFAmount")).toDouble(), sysSet, raw("PerJFAmount"));
    const int days = backDays(q.value(QStringLiteral("BackDays")).toInt(), sysSet, raw("BackDays"));
    s.AmountPoint = points;
    s.PerJFAmount = rate;
    s.BackDays = days;
    s.Voucher = q.value(QStringLiteral("Voucher")).toInt() == 1;

    for (const char* key : {"Header", "HeaderExplain", "Footer", "FooterExplain"}) {
        const QString k = QLatin1String(key);
        // Receipt texts are copied only where the till has none, so wording set on this till
        // survives. The keys in the next loop are overwritten on each call.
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

// Reads the file and not the session, so it gives the same answer before and after InitShopInfo.
// Offline two non-empty numbers are enough; online the shop must also exist at the head office,
// while the store number is not looked up.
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

// Offline the passed clock answers; online the server's own date function does. No row is treated
// as an error and not replaced by the till's clock, so a caller never mistakes local time for
// server time.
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
    // Comparing formatted text drops the time of day: 08:00 and 23:59 on one date match, while
    // 23:59 and 00:01 the next day do not, though they are two minutes apart.
    return ServerNow(dm, clock).toString(format) == clock.now().toString(format);
}

// Counts the rows in the local bill and shift tables, which ClearLocalData uses to decide whether
// to ask. It reads the local connection even when the till is online.
WaitingUpload CountWaitingUpload(TDMFM& dm)
{
    const Connection& c = dm.conClient();
    auto count = [&c](const char* sql) {
        QSqlQuery q = c.exec(QLatin1String(sql));
        return q.next() ? q.value(0).toInt() : 0;
    };
    return {count("Select count(*) From QTSaleORder"), count("Select count(*) From QTOnOverOrder")};
}

QString KeepLocalFileCopy(TDMFM& dm, const Clock& clock)
{
    const Connection& c = dm.conClient();
    const QFileInfo file(c.db().databaseName());
    const QString stamp = clock.now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString copy = file.absoluteDir().filePath(QStringLiteral("Zarel-before-clearing-%1.db").arg(stamp));
    // VACUUM INTO refuses a target that already holds data, so a free name is looked for first. A
    // second copy within the same second ends in "-2.db", a third in "-3.db".
    for (int n = 2; QFileInfo::exists(copy); ++n)
        copy = file.absoluteDir().filePath(QStringLiteral("Zarel-before-clearing-%1-%2.db").arg(stamp).arg(n));
    // A consistent copy of the whole file as committed, whatever the journal holds.
    c.exec(QStringLiteral("VACUUM INTO :Copy"), {{QStringLiteral("Copy"), copy}});
    return copy;
}

// Uses the computer's clock, which matters only for the time stamp in the copy's file name.
bool ClearLocalData(TDMFM& dm)
{
    return ClearLocalData(dm, SystemClock());
}

// Returns true once the tables are emptied and the settings reset. False means either that the
// user said No, in which case nothing was changed, or that a PosError was shown. Only the file's
// settings are reset: the fields of dm.session keep their values until something reloads them.
bool ClearLocalData(TDMFM& dm, const Clock& clock)
{
    Connection& c = dm.conClient();
    const QString& path = dm.session.SettingsPath;
    const QString failed = QStringLiteral("Clearing the data failed,Reason: ");
    try {
        // What never reached the head office is named before it goes, and
        // goes only on a second Yes; a copy of the whole file is kept first.
        const WaitingUpload waiting = CountWaitingUpload(dm);
        // With nothing waiting the question is skipped, because the sum is 0 and the second
        // condition is not evaluated. One waiting shift and no bills is enough to ask.
        if (waiting.bills + waiting.shifts > 0
            && !dm.prompter.askDefaultNo(
                QStringLiteral("Hint"), PromptIcon::Question,
                QStringLiteral("(%1)Pos Bill,(%2)Shift msg have not been up-sent to the server yet and will be lost "
                               "by clearing the data! A copy of the local database file is kept in SysFile first. "
                               "Do you still want to clear the data?")
                    .arg(waiting.bills)
                    .arg(waiting.shifts)))
            return false;
        // Must come before the transaction, since SQLite does not run VACUUM inside one. If the
        // copy fails, the exception skips the deleting altogether.
        KeepLocalFileCopy(dm, clock);

        // The commit is reached only after DownLog is reset and each table in the list is emptied,
        // so an error on any of them leaves the deletions uncommitted.
        Transaction t(c);
        c.exec(QStringLiteral("Update DownLog Set DownLogNo=0"));
        for (const char* table : kClearedTables)
            c.exec(QStringLiteral("Delete From ") + QLatin1String(table));
        t.commit();

        // Only once the local data are gone do the settings forget the shop
        // and the shift, so a failed clearing leaves a till that still works.
        const QString empty = QStringLiteral("");
        WriteSetting(path, kConnectSet, QStringLiteral("ServerName"), empty);
        WriteSetting(path, kConnectSet, QStringLiteral("DBAPSW"), empty);
        // Empty ShopNo and StoreNo make CheckShop return false, so the till counts as having no
        // shop. An empty OnDate makes InitShopInfo take the current time.
        for (const char* key : {"ShopNo", "StoreNo", "OnOverOrderNo", "OnDate", "OnOperatorNo"})
            WriteSetting(path, kSysSet, QLatin1String(key), empty);
        WriteSetting(path, kSysSet, QStringLiteral("OverFlag"), QStringLiteral("1"));
        WriteSetting(path, kSysSet, QStringLiteral("OnverBoxAmount"), QStringLiteral("0"));
        for (const char* key : {"HavePrinter", "HaveScreen", "HaveCashBox"})
            WriteSetting(path, kHardWareSet, QLatin1String(key), QStringLiteral("N"));
        return true;
    } catch (const PosError& e) {
        dm.prompter.message(QString(), PromptIcon::Information, failed + e.text());
    }
    return false;
}

QList<ShopChoice> FreeShops(TDMFM& dm)
{
    const Connection& c = dm.conServer();
    // In SQL a null never equals 0, so a plain comparison would leave out shops whose IsRegist was
    // never filled in. The default of 0 lets them count as free.
    QSqlQuery q = c.exec(QStringLiteral("Select ShopNo,ShopName From QTShop Where %1=0")
                             .arg(c.dialect().nullDefault(QStringLiteral("IsRegist"), QStringLiteral("0"))));
    QList<ShopChoice> out;
    while (q.next()) out.append({text(q, "ShopNo"), text(q, "ShopName")});
    return out;
}

// The left join keeps a shop whose StoreNo has no row in JBStore; its StoreCode and StoreName then
// come back empty. Only an unknown ShopNo gives nullopt.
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

// The server is updated first, so if that throws the file is not yet pointing at the shop. The
// session is not touched here; InitShopInfo loads the new numbers from the file.
void RegisterShop(TDMFM& dm, const QString& shopNo, const QString& storeNo)
{
    dm.conServer().exec(QStringLiteral("UpDate QTShop Set IsRegist=1 Where ShopNo=:ShopNo"),
                      {{QStringLiteral("ShopNo"), shopNo}});
    const QString& path = dm.session.SettingsPath;
    WriteSetting(path, kSysSet, QStringLiteral("ShopNo"), shopNo);
    WriteSetting(path, kSysSet, QStringLiteral("StoreNo"), storeNo);
}

// Lists the notices whose day difference to the server's date is at most 15, so 15 is still shown
// and 16 is not. Offline the list is empty and no query is made.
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
    // Nothing selected and no connection are both answered with nullopt before the server is
    // asked, the same result as for a number that no longer exists.
    if (!dm.session.IsOnline || afficheNo.isEmpty()) return std::nullopt;
    QSqlQuery q = dm.conServer().exec(QStringLiteral("Select * From FZAffiche Where AfficheNo=:AfficheNo"),
                                    {{QStringLiteral("AfficheNo"), afficheNo}});
    if (!q.next()) return std::nullopt;
    Affiche a;
    a.AfficheNo = text(q, "AfficheNo");
    a.AfficheSubject = text(q, "AfficheSubject");
    a.AfficheMan = text(q, "AfficheMan");
    a.AfficheContent = text(q, "AfficheContent");
    // Only the day is kept; the time part of the column is dropped.
    a.AfficheDate = DbDateTime(q.value(QStringLiteral("AfficheDate"))).date();
    return a;
}

} // namespace zarel
