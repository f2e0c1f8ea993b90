// "Parameters setting": every key of sections Options and HardWareSet read
// into the screen and written back, the lists' rules, and the two tests.
#include "data/Connection.h"
#include "data/TDMFM.h"
#include "devices/SerialDisplay.h"
#include "settings/Settings.h"
#include "settings/TfrmQTSystemSet.h"
#include "support/PtyPair.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"
#include "ui/ModalDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <map>

using namespace zarel;
using namespace zarel::test;

namespace {

using Keys = std::map<std::string, std::string>; // "Section.Key" -> value

// Each test writes keys to a settings file of its own, opens the real window through run(), lets a
// driver work its controls, and then reads the file back. The window, its database connection and
// the display line are real objects; only the printer list is supplied by the test.
class SystemSetWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion here ends SetUp as a fatal failure, and GoogleTest then skips the
        // test body instead of running it without a database.
        ASSERT_TRUE(dm.OpenLocalDatabase(dir.localDbPath()));
        dm.conClient().exec("Insert Into QTCashier (CashierNo,CashierName,ShopNo) Values ('C6','Six','01'),"
                            " ('C0','None','01')");
        // Only C6 gets right 6. C0 stays without a row in this table, which is what the refusal
        // test relies on when it switches the session to C0.
        dm.conClient().exec("Insert Into QTCashierRight (CashierNo,RightID) Values ('C6',6)");
        dir.session.CashierNo = QStringLiteral("C6");
    }

    void write(const Keys& keys)
    {
        for (const auto& [name, value] : keys) {
            const QString n = QString::fromStdString(name);
            // The name is cut at its first dot: "HardWareSet.PrintPort" becomes section
            // HardWareSet and key PrintPort. Further dots would stay in the key, since the second
            // call takes everything from field 1 on.
            WriteSetting(dir.settingsPath(), n.section('.', 0, 0), n.section('.', 1), QString::fromStdString(value));
        }
    }
    // Only the names in `like` matter, its values are ignored. The result therefore has the same
    // keys as the map written before, and the two can be compared whole.
    Keys read(const Keys& like)
    {
        Keys out;
        for (const auto& kv : like) {
            const QString n = QString::fromStdString(kv.first);
            out[kv.first] = s(ReadSetting(dir.settingsPath(), n.section('.', 0, 0), n.section('.', 1)));
        }
        return out;
    }
    std::string key(const char* section, const char* name)
    {
        return s(ReadSetting(dir.settingsPath(), QLatin1String(section), QLatin1String(name)));
    }

    // Opens the window (loading on show), runs `drive` on it and closes it
    // with Cancel unless the driver closed it.
    void run(const std::function<void(TfrmQTSystemSet&)>& drive)
    {
        // The two printer names are fixed here because tests depend on them: "USB|Front desk" must
        // be selectable and "USB|Kitchen" must have a known place in the list.
        TfrmQTSystemSet w(dm, nullptr, QStringList{QStringLiteral("Kitchen"), QStringLiteral("Front desk")}, &line);
        Modals modals;
        // The driver has to be registered before exec(), which blocks until the window is closed.
        modals.on<TfrmQTSystemSet>([&](TfrmQTSystemSet& shown) {
            drive(shown);
            if (shown.isVisible()) shown.btnCancel->click();
        });
        w.exec();
        // Exactly one driven window proves that the driver, and so the expectations inside it,
        // really ran.
        EXPECT_EQ(modals.driven, 1);
        EXPECT_EQ(modals.failSafes, 0);
    }

    ProgramDir dir;
    // Built from members of dir, so dir must stay declared above it; members are destroyed in
    // reverse order, which also lets dm go first.
    TDMFM dm{dir.session, dir.prompter};
    SerialDisplay line;
};

TEST_F(SystemSetWindowTest, OkWritesBackEveryKeyAsRead)
{
    // Every key has a different value in the two sets, for example PrintCardNo 0 and then 1. A
    // control that ignored its key and kept one value would write back a wrong one in at least one
    // round.
    const Keys sets[] = {
        {{"Options.Header", "Zarel 中山店"}, {"Options.HeaderExplain", "Tel 1234"}, {"Options.Footer", "Thanks"},
         {"Options.FooterExplain", "See you"}, {"Options.PrintContent", "Bar Code+Qty+Price+Amount"},
         {"Options.PrintDiscount", "1"}, {"Options.PrintCardNo", "0"}, {"Options.PrintOrderNo", "1"},
         {"Options.PrintDisAmount", "0"}, {"Options.PrintPOSEmployee", "1"}, {"HardWareSet.HavePrinter", "Y"},
         {"HardWareSet.PrintPort", "USB|Front desk"}, {"HardWareSet.PrintModel", "1"},
         {"HardWareSet.PaperType", "1"}, {"HardWareSet.HaveScreen", "N"}, {"HardWareSet.ScreenType", "MBI-1828"},
         {"HardWareSet.ScreenPort", "Com3"}, {"HardWareSet.HaveCashBox", "Y"}, {"HardWareSet.CashBoxPort", "2"},
         {"HardWareSet.CashBoxCommand", "2+77"}},
        {{"Options.Header", ""}, {"Options.HeaderExplain", ""}, {"Options.Footer", "x"},
         {"Options.FooterExplain", ""}, {"Options.PrintContent", "Code+Qty+Price+Amount"},
         {"Options.PrintDiscount", "0"}, {"Options.PrintCardNo", "1"}, {"Options.PrintOrderNo", "0"},
         {"Options.PrintDisAmount", "1"}, {"Options.PrintPOSEmployee", "0"}, {"HardWareSet.HavePrinter", "N"},
         {"HardWareSet.PrintPort", "LPT3"}, {"HardWareSet.PrintModel", "0"}, {"HardWareSet.PaperType", "0"},
         {"HardWareSet.HaveScreen", "Y"}, {"HardWareSet.ScreenType", "IC-851B"}, {"HardWareSet.ScreenPort", "Com4"},
         {"HardWareSet.HaveCashBox", "N"}, {"HardWareSet.CashBoxPort", "1"},
         {"HardWareSet.CashBoxCommand", "Open3.com"}},
    };
    for (const Keys& keys : sets) {
        write(keys);
        run([&](TfrmQTSystemSet& w) {
            EXPECT_EQ(w.cbPrintPort->isEnabled(), keys.at("HardWareSet.HavePrinter") == "Y");
            EXPECT_EQ(w.cbScreenType->isEnabled(), keys.at("HardWareSet.HaveScreen") == "Y");
            EXPECT_EQ(w.cbCashBoxCommand->isEnabled(), keys.at("HardWareSet.HaveCashBox") == "Y");
            // The test buttons do not follow the three flags: the first set has no screen and the
            // second no cash box, yet both buttons must be enabled in both rounds.
            EXPECT_TRUE(w.btnTestScreen->isEnabled() && w.btnTestCashBox->isEnabled());
            EXPECT_EQ(s(w.cbPrintPort->currentText()), keys.at("HardWareSet.PrintPort"));
            EXPECT_GE(w.cbPrintPort->currentIndex(), 0) << "an installed printer or fixed port is selected";
            w.btnOK->click();
        });
        EXPECT_EQ(read(keys), keys);
    }
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(SystemSetWindowTest, ListsShowTheirItemsAndSaveTheirValues)
{
    write({{"HardWareSet.PrintPort", "USB|Gone printer"}, {"HardWareSet.ScreenType", "MBI-1828"},
           {"HardWareSet.CashBoxPort", "0"}, {"HardWareSet.CashBoxCommand", "27+112+1+50+250"},
           {"HardWareSet.HavePrinter", "Y"}});
    run([](TfrmQTSystemSet& w) {
        EXPECT_EQ(s(w.cbPrintPort->currentText()), "USB|Gone printer") << "a printer no longer installed";
        // Indexes count from 0, so 7 means that seven entries stand before the first printer
        // handed in by run(). The vanished printer must not push it down.
        EXPECT_EQ(w.cbPrintPort->findText("USB|Kitchen"), 7) << "installed printers follow the fixed ports";
        EXPECT_EQ(s(w.cbScreenType->currentText()), "MBI-1828单行");
        EXPECT_EQ(w.cbCashBoxCommand->currentIndex(), -1) << "a command not offered for the wiring";
        EXPECT_EQ(w.cbCashBoxCommand->count(), 3);
        w.btnOK->click();
    });
    EXPECT_EQ(key("HardWareSet", "PrintPort"), "USB|Gone printer");
    // The list shows a longer text than the file holds, so this proves that the stored value is
    // saved and not the text on screen.
    EXPECT_EQ(key("HardWareSet", "ScreenType"), "MBI-1828");
    EXPECT_EQ(key("HardWareSet", "CashBoxCommand"), "") << "the hand-typed command is lost on save";

    // Another wiring offers its own commands with the first chosen; an
    // unknown wiring shows as the printer's.
    static const struct {
        int wiring;
        const char* first;
    } wirings[] = {{1, "Open1.com"}, {2, "2+77"}, {0, "27+112+0+50+250"}};
    for (const auto& c : wirings) {
        run([&](TfrmQTSystemSet& w) {
            // Each run starts from the wiring saved by the one before: 0 from the first part, then
            // 1, 2 and 0 again. The order matters, because a QComboBox signals an index change
            // only when the index really differs.
            w.cbCashBoxPort->setCurrentIndex(c.wiring);
            EXPECT_EQ(s(w.cbCashBoxCommand->currentText()), c.first);
            w.btnOK->click();
        });
        EXPECT_EQ(key("HardWareSet", "CashBoxPort"), std::to_string(c.wiring));
        EXPECT_EQ(key("HardWareSet", "CashBoxCommand"), c.first);
    }
    write({{"HardWareSet.CashBoxPort", "3"}});
    run([](TfrmQTSystemSet& w) { EXPECT_EQ(s(w.cbCashBoxPort->currentText()), "Connect Printer"); });
}

TEST_F(SystemSetWindowTest, TestSavesEvenWhenCancelFollows)
{
    write({{"Options.Header", "old"}, {"HardWareSet.HaveCashBox", "N"}});
    run([](TfrmQTSystemSet& w) {
        w.edtHeader->setText("new title");
        // Three titles tell the cases apart: "old" would mean that the test saved nothing, "after
        // the test" that Cancel saved too. Only the text present at this click may reach the file.
        w.btnTestCashBox->click();
        w.edtHeader->setText("after the test");
        w.btnCancel->click();
    });
    EXPECT_EQ(key("Options", "Header"), "new title");
    EXPECT_TRUE(dir.prompter.entries.isEmpty()) << "no drawer: nothing to report";
}

TEST_F(SystemSetWindowTest, DisplayTestSendsTheModelsBytesAndOkOpensTheDisplayAgain)
{
    PtyPair pty;
    ASSERT_TRUE(pty.start(dir.path()));
    WriteSetting(dir.settingsPath(), "PortMap", "Com2", pty.deviceEnd);
    // Com3 is mapped to a path that does not exist, so opening it must fail with the system's own
    // message, which the expected box repeats together with the path.
    WriteSetting(dir.settingsPath(), "PortMap", "Com3", dir.path() + "/no/such/device");
    write({{"HardWareSet.HaveScreen", "N"}});
    run([&](TfrmQTSystemSet& w) {
        // The file still says N at this point; the test button has to go by what is chosen on the
        // screen, not by the settings the window was opened with.
        w.chkHaveScreen->setChecked(true);
        w.cbScreenType->setCurrentText("DIY-PDLED8");
        w.cbScreenPort->setCurrentText("Com2");
        w.btnTestScreen->click();
        EXPECT_EQ(pty.received(13).toHex(' ').toStdString(), "1b 73 32 1b 51 41 38 38 38 38 2e 38 38 0d");
        EXPECT_TRUE(dir.prompter.entries.isEmpty());

        w.cbScreenPort->setCurrentText("Com3");
        w.btnTestScreen->click();
        // Why first, then that the test failed.
        expectBoxes(dir.prompter,
                    {{"Error!", PromptIcon::Information,
                      "Cannot open the display port Com3 (" + dir.path() + "/no/such/device): No such file or directory"},
                     {"Error!", PromptIcon::Information, "Testing has failed!"}},
                    "no device");
        w.cbScreenPort->setCurrentText("Com2");
        line.com_rest();
        w.btnOK->click();
    });
    EXPECT_EQ(key("HardWareSet", "HaveScreen"), "Y");
    // The open path is compared with the device that PortMap gives for Com2, so this also shows
    // that the last choice of port was used and not the failed Com3.
    EXPECT_EQ(s(line.openPath()), s(pty.deviceEnd)) << "OK opens the display again";
}

TEST_F(SystemSetWindowTest, WithoutRightSixTheWindowRefusesAndCloses)
{
    dir.session.CashierNo = QStringLiteral("C0");
    write({{"Options.Header", "kept"}});
    TfrmQTSystemSet w(dm, nullptr, QStringList(), &line);
    // No driver is registered: the window has to close by itself, and a fail-safe count of zero
    // shows that nothing had to force it.
    Modals modals;
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_EQ(modals.failSafes, 0);
    expectBoxes(dir.prompter, {hintBox("You are not authorized to use this operation!")}, "right 6");
    EXPECT_EQ(key("Options", "Header"), "kept");
}

} // namespace
