// Looking up shopping guides in the database of the current work mode: the
// demo head office's JBEmployee online, the same rows copied into the local
// file offline.
#include "app/PosSession.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "sales/Guides.h"
#include "support/TestEnv.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace zarel;
using zarel::test::HeadOffice;
using zarel::test::PgTestDb;
using zarel::test::ProgramDir;

namespace {

class GuidesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir.pointAt(db);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password));
        // The local file gets the head office's guides, as a download would.
        QSqlQuery rows = dm.conServer().exec(QStringLiteral("Select * From JBEmployee"));
        const QString insert = BuildCopyInsert(dm, QStringLiteral("JBEmployee"), rows.record(), false);
        InsertRows(dm, false, insert, rows);
    }

    PgTestDb db{QStringLiteral("guides")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
};

TEST_F(GuidesTest, FindsOnlyActiveGuidesInEitherWorkMode)
{
    static const struct {
        GuideColumn column;
        const char* value;
        const char* name; // nullptr: no guide
    } cases[] = {
        {GuideColumn::EmployeeCode, "101", "Anna Berg"},
        {GuideColumn::EmployeeCode, "106", "Leo Sund"},
        {GuideColumn::EmployeeNo, "0002", "Jonas Holm"},
        {GuideColumn::EmployeeCode, "103", nullptr},  // Stopflag 1: left
        {GuideColumn::EmployeeCode, "104", nullptr},  // Stopflag null fails Stopflag<>1
        {GuideColumn::EmployeeCode, "105", nullptr},  // QTEmployeeFlag 0: not a guide
        {GuideColumn::EmployeeNo, "101", nullptr},    // a code is not a number
        {GuideColumn::EmployeeCode, "0001", nullptr}, // nor a number a code
        {GuideColumn::EmployeeCode, "", nullptr},
        {GuideColumn::EmployeeCode, "10' or '1'='1", nullptr},
    };
    for (const bool online : {true, false}) {
        dir.session.IsOnline = online;
        for (const auto& c : cases) {
            const std::string ctx = std::string(online ? "online " : "offline ") + c.value;
            const std::optional<Guide> g = QueryGuide(dm, c.column, QString::fromUtf8(c.value));
            if (!c.name) {
                EXPECT_FALSE(g.has_value()) << ctx << ": " << (g ? g->EmployeeName.toStdString() : "");
                continue;
            }
            ASSERT_TRUE(g.has_value()) << ctx;
            EXPECT_EQ(g->EmployeeName.toStdString(), c.name) << ctx;
            if (c.column == GuideColumn::EmployeeCode) EXPECT_EQ(g->EmployeeCode.toStdString(), c.value) << ctx;
            else EXPECT_EQ(g->EmployeeNo.toStdString(), c.value) << ctx;
        }
    }
}

TEST_F(GuidesTest, ReadsTheRowsOfTheCurrentModeOnly)
{
    // A guide known only to the local file is found offline and not online.
    dm.conClient().exec(QStringLiteral("Insert Into JBEmployee (EmployeeNo,EmployeeCode,EmployeeName,StopFlag,"
                                     "QTEmployeeFlag) Values ('0099','199','Local Only',0,1)"));
    dir.session.IsOnline = true;
    EXPECT_FALSE(QueryGuide(dm, GuideColumn::EmployeeCode, QStringLiteral("199")).has_value());
    dir.session.IsOnline = false;
    const auto g = QueryGuide(dm, GuideColumn::EmployeeCode, QStringLiteral("199"));
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->EmployeeNo.toStdString(), "0099");
}

} // namespace
