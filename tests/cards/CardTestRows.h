#pragma once

// Member cards for the card tests, on either work mode. Offline the local file
// gets copies of the demo head office's cards and tiers (headoffice/README.md);
// online the demo data is already there. Both get the extra cards below, with
// dates relative to the day the test runs on.
#include "app/Clock.h"
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "support/TestEnv.h"

#include <QDate>
#include <QDateTime>
#include <QVariant>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace zarel::test {

struct CardRow {
    const char* cardNo;
    const char* code;
    const char* holder;
    const char* cardType;
    const char* salesType;
    std::optional<double> discount;
    const char* password;
    int issuedDaysAgo;              // SendDate = today - this
    std::optional<int> validInDays; // BeginDate = today + this; none: no valid-until date
    const char* telephone;
    double amount;
    double points;                  // TotalSaleAmount is ten times this
    std::optional<int> stop;
    const char* sendOperator;
};

// The fixed demo cards (the local copies made offline).
inline const CardRow kDemoCards[] = {
    {"000001", "8800000001", "Nora Lind", "普通会员卡", "User-define discount", 90, "", 400, 1095, "13900000001", 0, 620, 0, "Tovali"},
    {"000002", "8800000002", "Erik Strand", "普通会员卡", "Total consumption discount", 0, "", 700, 1095, "13900000002", 0, 1500, 0, "Tovali"},
    {"000003", "8800000003", "Ida Moen", "普通会员卡", "Consume at member price", 100, "", 300, 1095, "13900000003", 0, 240, 0, "Tovali"},
    {"000004", "8800000004", "Lars Vik", "储值卡", "User-define discount", 100, "8888", 200, 1095, "13900000004", 500, 310, 0, "Tovali"},
    {"000005", "8800000005", "Maja Roos", "储值卡", "Consume at member price", 100, "", 150, 1095, "13900000005", 1200.5, 5200, 0, "Tovali"},
    {"000006", "8800000006", "Tor Falk", "普通会员卡", "User-define discount", 95, "", 900, 365, "13900000006", 0, 80, 1, "Tovali"},
    {"000007", "8800000007", "Siv Ek", "普通会员卡", "User-define discount", 90, "", 1095, -365, "13900000007", 0, 150, 0, "Tovali"},
    {"000008", "8800000008", "Ulf Berg", "普通会员卡", "User-define discount", 90, "", 30, -60, "13900000008", 0, 10, 0, "Tovali"},
    {"000009", "8800000009", "Alma Ny", "普通会员卡", "User-define discount", 85, "1234", 500, 730, "13900000009", 0, 2600, 0, "Tovali"},
    {"000010", "8800000010", "Olle Ny", "普通会员卡", "Consume at member price", 100, "", 500, 730, "13900000009", 0, 900, 0, "Tovali"},
    {"000011", "8800000011", "Karin Sol", "普通会员卡", "User-define discount", 0, "", 100, 730, "13900000011", 0, 30, 0, "Tovali"},
    {"000012", "8800000012", "Nils Alm", "储值卡", "Total consumption discount", 0, "", 60, std::nullopt, "13900000012", 0, 12000, std::nullopt, "Tovali"},
};

// Cards of the tests themselves, on both work modes. The two cards sharing
// 13977777777 are inserted with the higher CardNo first.
inline const CardRow kExtraCards[] = {
    {"900001", "O'Neil-77", "Quote O'Card", "Discount card", "User-define discount", 80, "it's", 10, 365, "139-QUOTE", 0, 40, 0, "Mira Sandvik"},
    {"900003", "8890000003", "Second Phone", "VIP card", "Consume at member price", 100, "3333", 20, 365, "13977777777", 0, 50, 0, "Tovali"},
    {"900002", "8890000002", "First Phone", "Discount card", "User-define discount", 88, "2222", 20, 365, "13977777777", 0, 60, 0, "Tovali"},
    {"900004", "8890000004", "Phone Like Code", "Discount card", "User-define discount", 90, "", 20, 365, "13966666666", 0, 70, 0, "Tovali"},
    {"900005", "13966666666", "Code Like Phone", "VIP card", "Consume at member price", 100, "", 20, 365, "13955555555", 0, 80, 0, "Tovali"},
    {"900006", "8890000006", "Last Day", "Discount card", "User-define discount", 95, "", 100, 0, "13944444406", 0, 90, 0, "Tovali"},
    {"900007", "8890000007", "Day After", "Discount card", "User-define discount", 95, "", 100, -1, "13944444407", 0, 100, 0, "Tovali"},
    {"900008", "8890000008", "Valid Before Issue", "Discount card", "User-define discount", 95, "", -100, 50, "13944444408", 0, 110, 0, "Tovali"},
    {"900009", "8890000009", "Gold Holder", "Gold card", "Birthday discount", 85, "", 30, 365, "13944444409", 0, 120, 0, "Tovali"},
    {"900010", "8890000010", "Lower Case", "saving card", "User-define discount", std::nullopt, "", 30, 365, "13944444410", 35, 130, 0, "Tovali"},
    {"900012", "8890000012", "Between Tiers", "Saving card", "Total consumption discount", 0, "", 30, 365, "13944444412", 77.25, 999.5, 0, "Kai Jensen"},
    {"900014", "8890000014", "Integral Holder", "Integral card", "Total consumption discount", 0, "", 30, 365, "13944444414", 0, 1500, 0, "Tovali"},
    {"900015", "8890000015", "Open Ended", "Discount card", "User-define discount", 0, "", 30, std::nullopt, "13944444415", 0, 150, std::nullopt, "Tovali"},
    {"900016", "8890000016", "Member Saver", "Saving card", "Consume at member price", 100, "", 45, 200, "13944444416", 1200.5, 80, 0, "Mira Sandvik"},
};

inline const CardRow* findCardRow(const QString& code)
{
    for (const auto& r : kDemoCards)
        if (code == QLatin1String(r.code)) return &r;
    for (const auto& r : kExtraCards)
        if (code == QLatin1String(r.code)) return &r;
    return nullptr;
}

inline QDateTime cardDay(const QDate& today, int days) { return QDateTime(today.addDays(days), QTime(0, 0)); }

inline void insertCard(Connection& c, const CardRow& r, const QDate& today)
{
    const QVariant nullDate(QMetaType(QMetaType::QDateTime));
    c.exec(QStringLiteral(
               "insert into QTCards (CardNo,CardsCode,HolderNAme,CardType,SalesType,Discount,Password,"
               "SendDate,BeginDate,Telephone,SendOperator,Amount,TotalSaleAmount,PointTotal,StopFlag) values "
               "(:CardNo,:CardsCode,:HolderNAme,:CardType,:SalesType,:Discount,:Password,:SendDate,:BeginDate,"
               ":Telephone,:SendOperator,:Amount,:TotalSaleAmount,:PointTotal,:StopFlag)"),
           {{"CardNo", QString::fromUtf8(r.cardNo)},
            {"CardsCode", QString::fromUtf8(r.code)},
            {"HolderNAme", QString::fromUtf8(r.holder)},
            {"CardType", QString::fromUtf8(r.cardType)},
            {"SalesType", QString::fromUtf8(r.salesType)},
            {"Discount", r.discount ? QVariant(*r.discount) : QVariant(QMetaType(QMetaType::Double))},
            {"Password", QString::fromUtf8(r.password)},
            {"SendDate", cardDay(today, -r.issuedDaysAgo)},
            {"BeginDate", r.validInDays ? QVariant(cardDay(today, *r.validInDays)) : nullDate},
            {"Telephone", QString::fromUtf8(r.telephone)},
            {"SendOperator", QString::fromUtf8(r.sendOperator)},
            {"Amount", r.amount},
            {"TotalSaleAmount", r.points * 10},
            {"PointTotal", r.points},
            {"StopFlag", r.stop ? QVariant(*r.stop) : QVariant(QMetaType(QMetaType::Int))}});
}

// The tiers of the demo data plus one overlapping tier 4000-6000 (92) that
// both work modes get; locally it is inserted first.
inline void insertTiers(Connection& c, bool demoTiersToo)
{
    c.exec(QStringLiteral("insert into QTCardDiscount (IntegralNo,DownAmount,UpAmount,Discount) "
                          "values ('05',4000,6000,92)"));
    if (demoTiersToo)
        c.exec(QStringLiteral("insert into QTCardDiscount (IntegralNo,DownAmount,UpAmount,Discount) values "
                              "('04',10000,99999999,85),('03',5000,9999,90),('02',1000,4999,95),('01',0,999,100)"));
}

// A till on the local file (parameter false) or on a fresh copy of the demo
// head office (true), with the cards above. Offline the till's clock says
// 2024-05-06 10:30; online it says 2040-01-01, far from the server's date,
// so that a test sees which one the card checks use.
class CardTill : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        if (online()) {
            clock.set(QDateTime(QDate(2040, 1, 1), QTime(9, 0)));
            db.emplace(QStringLiteral("cards"));
            dir.pointAt(*db);
            const HeadOffice& ho = HeadOffice::get();
            ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << dm.lastError().toStdString();
            ASSERT_TRUE(dir.session.IsOnline);
            today = QDate::currentDate();
            insertTiers(db->book(), false);
        } else {
            clock.set(QDateTime(QDate(2024, 5, 6), QTime(10, 30)));
            today = clock.now().date();
            insertTiers(dm.conClient(), true);
            for (const auto& r : kDemoCards) insertCard(dm.conClient(), r, today);
        }
        for (const auto& r : kExtraCards) insertCard(online() ? db->book() : dm.current(), r, today);
    }

    bool online() const { return GetParam(); }
    std::string mode() const { return online() ? " (online)" : " (offline)"; }

    std::optional<PgTestDb> db;
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    SettableClock clock;
    QDate today; // the date the card rows are relative to
};

inline std::string modeName(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Online" : "Offline";
}

} // namespace zarel::test
