#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zarel {

class Clock;
class TDMFM;

// The core of the start-up: loading the shop, option and shift fields of the
// session, the shop choice, the announcement queries and clearing the local
// data. Database errors are thrown as DbError unless a function says otherwise.

// Text form of date-times in the settings file (SysSet.OnDate).
inline constexpr const char* kSettingsDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// Fills the shop, store, option and shift fields of dm.session from the
// settings file and the current-mode database, in the nine steps of the
// start-up. Throws SettingsValueError when AmountPoint, OverFlag, BackDays,
// PerJFAmount or OnDate does not convert, or when AmountPoint is outside 0..4,
// PerJFAmount is negative, nan or infinite, or BackDays is negative. `clock`
// stands for the till's clock. Online it then settles the shift amounts a
// crash left pending (ResolvePendingShiftAmounts).
void InitShopInfo(TDMFM& dm, const Clock& clock);
// Online only: asks the head office about what the link left in flight (bills
// whose commit got no answer, top-ups) and settles it. Runs whenever the head
// office answers again (TDMFM::onServerBack).
void SettleInFlight(TDMFM& dm);

// Online only (does nothing offline): the shop options of the first QTSysSet
// row into the session (not SPNotDiscount/VIPNotDiscount) and into the
// settings section Options (receipt texts only while empty there). Options
// out of the ranges InitShopInfo accepts throw SettingsValueError (section
// "QTSysSet") before anything is taken over.
void InitShopSysSet(TDMFM& dm);

// True when SysSet.ShopNo and SysSet.StoreNo are set and, online, the shop has
// a QTShop row on conServer.
bool CheckShop(TDMFM& dm);

// Online: the head office's current time; offline: `clock`.
QDateTime ServerNow(TDMFM& dm, const Clock& clock);

// Online only: true when ServerNow and the till's clock fall on the same
// calendar day (always true offline). The start-up only warns on false.
bool TillDateMatchesServer(TDMFM& dm, const Clock& clock);

// What waits in the local file for the upload: bills and shift records.
struct WaitingUpload {
    int bills = 0, shifts = 0;
};
WaitingUpload CountWaitingUpload(TDMFM& dm);

// Writes a copy of the whole local file (VACUUM INTO) beside it, named
// "Zarel-before-clearing-yyyyMMdd-HHmmss.db" by `clock`; gives its path.
// Throws DbError when the copy cannot be made.
QString KeepLocalFileCopy(TDMFM& dm, const Clock& clock);

// Empties the local database and resets the settings keys of the shop, shift,
// server and devices. When bills or shift records wait for the upload it
// first names how many and asks again (default No; No clears nothing). Keeps
// a copy of the file (KeepLocalFileCopy) before the one transaction on
// conClient that empties it; the settings are reset only after its commit.
// A failed copy or clearing rolls back and shows "Clearing the data
// failed,Reason: " + error text; false then (also after a No).
bool ClearLocalData(TDMFM& dm, const Clock& clock);
// The same by the computer's clock.
bool ClearLocalData(TDMFM& dm);

// A shop no till has taken yet (QTShop.IsRegist null or 0).
struct ShopChoice {
    QString ShopNo;
    QString ShopName;
};

// The free shops on conServer, in the order the server returns them.
QList<ShopChoice> FreeShops(TDMFM& dm);

// A shop with its warehouse (StoreCode/StoreName empty when JBStore lacks it).
struct ShopDetail {
    QString ShopNo, StoreNo, ShopCode, ShopName, StoreCode, StoreName;
};

// The shop `shopNo` joined with its JBStore row on conServer; nullopt when no
// such shop.
std::optional<ShopDetail> ShopDetails(TDMFM& dm, const QString& shopNo);

// Marks the shop taken (IsRegist=1 on conServer) and writes SysSet.ShopNo and
// SysSet.StoreNo into dm.session.SettingsPath. Throws DbError/SettingsError.
void RegisterShop(TDMFM& dm, const QString& shopNo, const QString& storeNo);

// One item of the main menu's announcement list.
struct AfficheItem {
    QString AfficheNo;  // hidden value
    QString Subject;    // AfficheSubject without surrounding blanks
};

// Online only (empty offline): announcements of the last 15 days on
// conServer, in the order the server returns them.
QList<AfficheItem> RecentAffiches(TDMFM& dm);

// One announcement as the announcement window shows it.
struct Affiche {
    QString AfficheNo, AfficheSubject, AfficheMan, AfficheContent;
    QDate AfficheDate;
};

// Online with a non-empty number: the FZAffiche row of `afficheNo` on
// conServer; nullopt offline, for an empty number or when there is no row.
std::optional<Affiche> AfficheDetail(TDMFM& dm, const QString& afficheNo);

} // namespace zarel
