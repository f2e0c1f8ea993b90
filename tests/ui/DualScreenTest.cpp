// The customer's second screen on one monitor: its settings, the running
// bill's values, the video between bills, and the window replaced by Ctrl+D.
#include "app/PosSession.h"
#include "devices/TfrmDoubelScreen.h"
#include "settings/Settings.h"
#include "support/RecordingPrompter.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVideoWidget>

#include <gtest/gtest.h>

using namespace zarel;
using namespace zarel::test;

namespace {

// Opens the customer window through ShowDualScreen, changes the totals in the shared session and
// checks what the window shows. No call tells the window about new totals, so checks on them wait
// with qWaitFor, which keeps the event loop and with it the window's timers running. Where a test
// writes settings itself, it does so before open().
class DualScreenTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Tests leave their window open, so it is deleted here, while the session and prompter it
        // was given still exist. The windows are collected first and held by QPointer: one that
        // vanishes along with another turns null, and deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("frmDoubelScreen")) windows << w;
        qDeleteAll(windows);
    }
    void set(const char* key, const QString& value)
    {
        // Values go in as text, numbers too, which lets a test store "big" where a number is
        // expected.
        WriteSetting(dir.settingsPath(), QStringLiteral("doublescreen"), QLatin1String(key), value);
    }
    // A second call deletes the window of the first, so a plain pointer from an earlier call must
    // not be used after it.
    TfrmDoubelScreen* open() { return ShowDualScreen(dir.session, dir.prompter); }
    void setTotals(double qty, double amount, double received, double change)
    {
        // All four values are set before the event loop runs again, so a timer cannot meet a
        // half-changed bill.
        PosSession& s = dir.session;
        s.TotalQuantity = qty;
        s.TotalAmount = amount;
        s.ReceivedAmount = received;
        s.ChangeAmount = change;
    }

    ProgramDir dir;
};

TEST_F(DualScreenTest, RunWithOneMonitorGivesTheHint)
{
    TfrmDoubelScreen* w = open();
    w->btnRun->click();
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(s(dir.prompter.entries.first().text), "You have only one monitor, you can not dual display！！");
    // Run hides this panel when it moves the window to another monitor; still seeing it shows that
    // nothing was switched.
    EXPECT_TRUE(w->pnlSettings->isVisible());
}

TEST_F(DualScreenTest, ValuesAppearWithTheFirstLineAndClearWithTheNextBill)
{
    set("ShowType", "0");
    TfrmDoubelScreen* w = open();
    EXPECT_TRUE(w->lblAmount->text().isEmpty());
    EXPECT_FALSE(w->videoShown());
    setTotals(3, 259.5, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->lblAmount->text() == QLatin1String("259.5"); }, 5000));
    // Read without a further wait, so quantity and received must be filled in the same turn as the
    // amount. Received shows "0" here, while the amount label was empty before the bill began.
    EXPECT_EQ(s(w->lblQuantity->text()), "3");
    EXPECT_EQ(s(w->lblReceived->text()), "0");
    // The amount stays at 259.5, so the wait is for the change, 300 - 259.5 = 40.5.
    setTotals(3, 259.5, 300, 40.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->lblChange->text() == QLatin1String("40.5"); }, 5000));
    setTotals(0, 0, 0, 0); // the next bill
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->lblAmount->text().isEmpty() && !w->timerB.isActive(); }, 5000));
    EXPECT_TRUE(w->lblQuantity->isVisible()) << "payment info keeps its captions";
}

TEST_F(DualScreenTest, DisplayBothSwitchesBetweenVideoAndTotalsAndAMissingVideoLeavesTheWindowUp)
{
    set("ShowType", "2");
    set("Moviepath", dir.path() + "/no-such-video.mp4");
    TfrmDoubelScreen* w = open();
    // With zero totals this mode starts on the video, and the top panel and the captions give way
    // to it. The bill of 59 below reverses all three, and zero totals bring the video back.
    EXPECT_TRUE(w->videoShown());
    EXPECT_FALSE(w->pnlTop->isVisible());
    EXPECT_FALSE(w->lblQuantity->isVisible());
    setTotals(1, 59, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->lblAmount->text() == QLatin1String("59"); }, 5000));
    EXPECT_FALSE(w->videoShown());
    EXPECT_TRUE(w->pnlTop->isVisible());
    EXPECT_TRUE(w->lblQuantity->isVisible());
    setTotals(0, 0, 0, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->videoShown(); }, 5000));
    EXPECT_FALSE(w->pnlTop->isVisible());
    EXPECT_TRUE(w->isVisible()) << "a video that cannot be played leaves the window up";
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
}

TEST_F(DualScreenTest, DisplayVideoNeverShowsTheTotals)
{
    set("ShowType", "1");
    TfrmDoubelScreen* w = open();
    setTotals(2, 118, 0, 0);
    // Nothing is expected to change, so there is no text to wait for. Three timer turns give the
    // totals time to appear; a check made at once would pass even if they came up later.
    QSignalSpy turns(&w->timerA, &QTimer::timeout);
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns.count() >= 3; }, 5000));
    EXPECT_TRUE(w->lblAmount->text().isEmpty());
    EXPECT_FALSE(w->timerB.isActive());
    EXPECT_TRUE(w->videoShown());
}

TEST_F(DualScreenTest, ABrokenNumberStopsTheLoadingThere)
{
    set("TopMain", "Welcome");
    set("AccMain", "From the settings");
    set("TopMainFontColor", "255");
    set("TopMainFontSize", "big");
    set("ShowType", "2");
    TfrmDoubelScreen* w = open();
    EXPECT_EQ(s(w->lblTopMain->text()), "Welcome");
    EXPECT_EQ(w->spnTopMainColor->value(), 255);
    // AccMain was stored correctly, and before the broken size, yet it is not taken over: the
    // window's own reading order counts, not the order of the set() calls. ShowType "2" is not
    // reached either, or the video would be showing as it does in the test above.
    EXPECT_EQ(s(w->lblAccMain->text()), "~~~~~~~~~~~欢迎光临~~~~~~~~~~~~~~~~") << "the rest keeps the window's values";
    EXPECT_FALSE(w->videoShown());
    ASSERT_EQ(dir.prompter.entries.size(), 1);
    EXPECT_EQ(dir.prompter.entries.first().caption, QStringLiteral("Error!"));
    EXPECT_TRUE(dir.prompter.entries.first().text.contains("TopMainFontSize")) << s(dir.prompter.entries.first().text);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(DualScreenTest, SavedSettingsComeBackInTheWindowThatReplacesIt)
{
    // A QPointer, because the second open() deletes this window and the test asks for exactly
    // that.
    QPointer<TfrmDoubelScreen> first = open();
    first->edtTopMain->setText("Spring sale");
    EXPECT_EQ(s(first->lblTopMain->text()), "Spring sale") << "the title changes at once";
    first->spnMainSize->setValue(20);
    first->showTypes->button(2)->setChecked(true);
    first->chkTopScroll->setChecked(true);
    first->btnSave->click();
    // Called after Save, so finding the path in the file shows that choosing a picture stores it
    // by itself, even when the picture does not exist.
    first->chooseLowerPicture(dir.path() + "/missing.png");
    EXPECT_EQ(s(ReadSetting(dir.settingsPath(), "doublescreen", "MainPictruepath")), s(dir.path() + "/missing.png"));

    TfrmDoubelScreen* second = open();
    EXPECT_TRUE(first.isNull()) << "Ctrl+D replaces the window";
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) open += w->objectName() == QLatin1String("frmDoubelScreen");
    EXPECT_EQ(open, 1);
    EXPECT_EQ(s(second->lblTopMain->text()), "Spring sale");
    EXPECT_EQ(second->spnMainSize->value(), 20);
    EXPECT_EQ(second->showTypes->checkedId(), 2);
    EXPECT_TRUE(second->chkTopScroll->isChecked());
    // Only the title's scrolling was switched on. The position is compared after two timer turns,
    // since an immediate comparison would hold for a moving label too.
    const int x = second->lblAccMain->x();
    QSignalSpy turns(&second->timerA, &QTimer::timeout);
    EXPECT_TRUE(QTest::qWaitFor([&] { return turns.count() >= 2; }, 5000));
    EXPECT_EQ(second->lblAccMain->x(), x) << "the sub-title stands still";
}

} // namespace
