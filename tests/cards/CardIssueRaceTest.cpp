// Two tills issuing the same new member card code at the same moment, on a
// copy of the demo head office: one card is stored, the other till reads that
// the code exists. Each till is a process of its own (this program, running
// only the till's half of the test), as at two counters.
#include "cards/CardMaintenance.h"

#include "data/TDMFM.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace zarel::test {
namespace {

const char* const kDatabaseVariable = "ZAREL_ISSUING_TILL_DATABASE";
const QString kResult = QStringLiteral("RESULT ");

// The till's half: connected to the database named in the environment, it
// issues a card for each code read from standard input and answers each with
// one line: RESULT, "saved" or "refused", and the boxes it showed.
TEST(CardIssueRaceTest, IssuingTill)
{
    const QString database = qEnvironmentVariable(kDatabaseVariable);
    if (database.isEmpty()) GTEST_SKIP() << "run by TwoTillsIssuingOneCodeAtOnceStoreOneCard";
    ProgramDir dir;
    const HeadOffice& ho = HeadOffice::get();
    const QString settings = dir.settingsPath();
    WriteSetting(settings, QStringLiteral("ConnectSet"), QStringLiteral("Engine"), QStringLiteral("PostgreSQL"));
    WriteSetting(settings, QStringLiteral("ConnectSet"), QStringLiteral("Database"), database);
    TDMFM dm(dir.session, dir.prompter);
    ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
    ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << s(dm.lastError());
    dir.session.IsOnline = true;
    std::cout << kResult.toStdString() << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line) && !line.empty();) {
        NewCard card;
        card.cardsCode = QString::fromStdString(line);
        card.cardType = QStringLiteral("Common card");
        card.salesType = QStringLiteral("Consume at member price");
        card.sendDate = QDate(2024, 3, 5);
        card.sendOperator = QStringLiteral("Tovali");
        dir.prompter.clear();
        const bool saved = SaveNewCard(dm, card);
        QStringList boxes;
        for (const auto& e : dir.prompter.entries) boxes << e.caption + QStringLiteral(": ") + e.text;
        std::cout << kResult.toStdString() << (saved ? "saved|" : "refused|") << boxes.join('|').toStdString()
                  << std::endl;
    }
}

// One till process; `next` gives its next RESULT line.
class IssuingTill {
public:
    explicit IssuingTill(const PgTestDb& pg)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kDatabaseVariable), pg.name());
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=CardIssueRaceTest.IssuingTill")});
    }
    ~IssuingTill()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished();
    }
    IssuingTill(const IssuingTill&) = delete;
    IssuingTill& operator=(const IssuingTill&) = delete;

    QString next()
    {
        for (;;) {
            while (!process_.canReadLine()) {
                if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(60000))
                    return QStringLiteral("ended: ") + QString::fromUtf8(process_.readAllStandardError());
            }
            const QString line = QString::fromUtf8(process_.readLine()).trimmed();
            if (line.startsWith(kResult)) return line.mid(kResult.size());
        }
    }
    // Sends the code at once (QProcess writes only when it waits).
    void issue(const QString& code)
    {
        process_.write((code + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten(10000);
    }

private:
    QProcess process_;
};

TEST(CardIssueRaceTest, TwoTillsIssuingOneCodeAtOnceStoreOneCard)
{
    if (!qEnvironmentVariable(kDatabaseVariable).isEmpty()) GTEST_SKIP();
    constexpr int kRaces = 20;
    PgTestDb pg{QStringLiteral("issue")};
    // Each insert waits a moment before it stores its row, so that both tills
    // have looked for the code (and found none) before either card is there,
    // and takes a CardNo of its own, as a till does that draws its number just
    // after the other till's card was stored: only the code can clash.
    pg.exec(QStringLiteral(
        "create sequence public.race_card_no start 800000;"
        "create function public.slow_card() returns trigger language plpgsql security definer as "
        "$$begin new.cardno := nextval('public.race_card_no')::text; perform pg_sleep(0.05); return new; end$$;"
        "create trigger slow_card before insert on \"DemoZarel\".qtcards for each row execute function public.slow_card()"));

    IssuingTill tills[2]{IssuingTill(pg), IssuingTill(pg)};
    for (IssuingTill& t : tills) ASSERT_EQ(s(t.next()), "ready");
    const QString saved = QStringLiteral("saved|Hint!: Saving the data has succeeded!");
    const QString refused = QStringLiteral("refused|Error!: saving data has failed. The same code exists!");
    for (int i = 0; i < kRaces; ++i) {
        SCOPED_TRACE(::testing::Message() << "race " << i);
        const QString code = QStringLiteral("77595487%1").arg(i, 2, 10, QLatin1Char('0'));
        for (IssuingTill& t : tills) t.issue(code);
        const QStringList outcomes{tills[0].next(), tills[1].next()};
        EXPECT_EQ(outcomes.count(saved), 1) << s(outcomes.join(" / "));
        EXPECT_EQ(outcomes.count(refused), 1) << s(outcomes.join(" / "));
    }
    const auto count = [&pg](const char* what) {
        return AdminValue(pg.server(), pg.name(),
                          QStringLiteral("select %1 from \"DemoZarel\".qtcards where cardscode like '77595487%'")
                              .arg(QLatin1String(what)))
            .toInt();
    };
    EXPECT_EQ(count("count(*)"), kRaces);
    EXPECT_EQ(count("count(distinct cardscode)"), kRaces);
}

} // namespace
} // namespace zarel::test
