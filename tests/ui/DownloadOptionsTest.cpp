// The download choice window on a till linked to a copy of the demo head
// office whose local file was downloaded once.
#include "sync/TfrmDownloadOptions.h"

#include "data/Connection.h"
#include "data/TDMFM.h"
#include "sync/Download.h"

#include "support/TestEnv.h"
#include "DialogTestKit.h"

#include <QLabel>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

#include <gtest/gtest.h>

using namespace zarel;
using namespace zarel::test;

namespace {

// Opens the download choice window over a till that has already downloaded once, answers it by
// key, click or Enter on a focused button, and reads back which download ran. Two traces tell: the
// rows left in GoodsTemp and the progress texts that reach dm.progress.show. One test swaps that
// callback to act on the window from inside a running download.
const char* const kWindow = "frmDownloadOptions";

class DownloadOptionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each step builds on the one before, and a failed ASSERT here ends SetUp, upon which
        // gtest skips the test body.
        dir.pointAt(db);
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        const HeadOffice& ho = HeadOffice::get();
        ASSERT_TRUE(dm.ConnectServer(ho.serverName(), ho.admin, ho.password)) << dm.lastError().toStdString();
        ASSERT_TRUE(DownloadData(dm, DownloadIncremental));
        // Hooked in after the first download, so shown holds only texts of downloads that a test
        // starts.
        dm.progress.show = [this](const QString& text) { shown << text; };
    }

    // GoodsTemp tells the modes apart: an incremental download without server
    // changes lists the one goods item at the goods position, an entire
    // download leaves it empty, no download leaves the marker.
    void markGoodsList()
    {
        // Emptying first leaves the marker as the only row, whatever the previous case put there.
        dm.conClient().execDirect("Delete From GoodsTemp");
        dm.conClient().execDirect("Insert Into GoodsTemp (GoodsNo) Values ('marker')");
    }
    QString goodsList()
    {
        // Any row beside the marker shows up in the joined text and fails the comparison. An empty
        // table gets its own word, so it cannot be mixed up with a row whose GoodsNo is blank.
        QSqlQuery q = dm.conClient().execDirect("Select GoodsNo From GoodsTemp Order By GoodsNo");
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out.isEmpty() ? QStringLiteral("<empty>") : out.join(',');
    }

    // Members are destroyed in reverse order: dm was given dir's session and prompter, so dir must
    // stand before it.
    PgTestDb db{QStringLiteral("downloadoptions")};
    ProgramDir dir;
    TDMFM dm{dir.session, dir.prompter};
    QStringList shown;
};

TEST_F(DownloadOptionsTest, KeysClicksAndEnterRunTheirModeThenClose)
{
    // The item with the highest DownlogNo is the one an incremental download is expected to list.
    // It is asked from the server, so the test fixes no goods number.
    QSqlQuery top = dm.conServer().execDirect("Select GoodsNo From JBGoods Where DownlogNo Is Not Null Order By DownlogNo Desc Limit 1");
    ASSERT_TRUE(top.next());
    const QString lastChanged = top.value(0).toString();

    enum Via { Key, Click, EnterOn };
    static const struct {
        const char* what;
        Via via;
        Qt::Key key;
        const char* button;
        bool entire; // else incremental; ignored when nothing runs
        bool runs;
    } cases[] = {
        {"F4", Key, Qt::Key_F4, nullptr, false, true},
        {"F5", Key, Qt::Key_F5, nullptr, true, true},
        {"click increase", Click, Qt::Key_unknown, "btnIncrease", false, true},
        {"click entire", Click, Qt::Key_unknown, "btnEntire", true, true},
        {"Enter on increase", EnterOn, Qt::Key_Return, "btnIncrease", false, true},
        {"Enter on entire", EnterOn, Qt::Key_Return, "btnEntire", true, true},
        {"Esc", Key, Qt::Key_Escape, nullptr, false, false},
    };
    for (const auto& c : cases) {
        markGoodsList();
        shown.clear();
        // A fresh window for each case, since ModalScript marks a window once handled and passes
        // over it afterwards.
        TfrmDownloadOptions w(dm);
        ModalScript script;
        script.then(kWindow, [&](QDialog& d) {
            switch (c.via) {
            case Key: press(d, c.key); break;
            case Click: QTest::mouseClick(child<QPushButton>(d, c.button), Qt::LeftButton); break;
            case EnterOn:
                // press() sends the key to the focused widget, so without this Enter could land on
                // the other button.
                child<QPushButton>(d, c.button)->setFocus();
                press(d, c.key);
                break;
            }
        });
        script.start();
        // Should the action leave the window open, the fail-safe flag is set after 20000 ms and
        // the next poll rejects the window, so exec() still returns.
        const int result = w.exec();
        EXPECT_FALSE(script.failSafeFired) << c.what;
        EXPECT_EQ(result, c.runs ? QDialog::Accepted : QDialog::Rejected) << c.what;
        EXPECT_EQ(shown.size(), c.runs ? 5 : 0) << c.what;
        // F4 runs and is not entire, so the last changed item is expected; F5 expects <empty>. Esc
        // is also not entire, but runs is tested first, so it expects the marker.
        const QString expected = !c.runs ? QStringLiteral("marker") : c.entire ? QStringLiteral("<empty>") : lastChanged;
        EXPECT_EQ(goodsList().toStdString(), expected.toStdString()) << c.what;
        EXPECT_TRUE(dir.prompter.entries.isEmpty()) << c.what;
    }
}

// Esc, a close request and a rejection while the download runs are refused;
// the window closes once the download has ended.
TEST_F(DownloadOptionsTest, RefusesToCloseWhileDownloading)
{
    TfrmDownloadOptions w(dm);
    QList<bool> openDuringDownload;
    bool tried = false;
    // Takes the place of the fixture's callback. Only the first progress text makes the attempts;
    // without tried, every further text would add three more entries to the list.
    dm.progress.show = [&](const QString&) {
        if (tried) return;
        tried = true;
        EXPECT_TRUE(w.isDownloading());
        QTest::keyClick(&w, Qt::Key_Escape);
        openDuringDownload << w.isVisible();
        w.close();
        openDuringDownload << w.isVisible();
        w.reject();
        openDuringDownload << w.isVisible();
    };
    ModalScript script;
    script.then(kWindow, [](QDialog& d) { press(d, Qt::Key_F5); });
    script.start();
    // Accepted also shows that the refused attempts left no mark on the result.
    EXPECT_EQ(w.exec(), QDialog::Accepted);
    EXPECT_FALSE(script.failSafeFired);
    EXPECT_TRUE(tried);
    EXPECT_EQ(openDuringDownload, QList<bool>({true, true, true}));
    EXPECT_FALSE(w.isDownloading());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(DownloadOptionsTest, ShowsItsCaptionChoicesAndExplanations)
{
    // The window is only built, never executed, so its texts must be in place when the constructor
    // returns.
    TfrmDownloadOptions w(dm);
    EXPECT_EQ(w.windowTitle(), "Dowload Options");
    EXPECT_EQ(child<QPushButton>(w, "btnIncrease")->text(), "Increase download[F4]");
    EXPECT_EQ(child<QPushButton>(w, "btnEntire")->text(), "Entire downloading[F5]");
    EXPECT_EQ(child<QLabel>(w, "lblIncrease")->text(),
              "Increase downloading means only download the new increased or modified backstage basic data");
    EXPECT_EQ(child<QLabel>(w, "lblEntire")->text(), "Entire downloading means re-downloads the backstage basic data");
}

} // namespace
