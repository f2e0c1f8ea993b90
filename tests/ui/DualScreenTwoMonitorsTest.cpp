// The customer's second screen on a desktop of two monitors: "Run" moves it
// onto the last one. This program brings its own main() to start the
// offscreen platform with two screens.
#include "devices/TfrmDoubelScreen.h"
#include "support/TestEnv.h"
#include "support/TestHelpers.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace zarel;
using namespace zarel::test;

namespace {

// Presses Run on a desktop of two simulated screens and checks that the window fills the last one
// without any box. The screens come from main(), which describes them in a temporary file and
// names it to Qt before the application object exists.
TEST(DualScreenTwoMonitorsTest, RunMovesTheWindowOntoTheLastMonitor)
{
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    ProgramDir dir;
    TfrmDoubelScreen* w = ShowDualScreen(dir.session, dir.prompter);
    w->btnRun->click();
    EXPECT_TRUE(dir.prompter.entries.isEmpty());
    EXPECT_FALSE(w->pnlSettings->isVisible());
    // Customer is the last screen, so the window should end at x 1024, y 0 with 800x600.
    const QRect last = QGuiApplication::screens().last()->geometry();
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->geometry() == last; }, 5000))
        << w->geometry().x() << "," << w->geometry().y() << " " << w->width() << "x" << w->height();
    // Deleted while dir, whose session and prompter it was given, still exists.
    delete w;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared before app, so the folder is removed only after app is gone.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly)) return 2;
    f.write(R"({"screens": [
        {"name": "Cashier", "x": 0, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "Customer", "x": 1024, "y": 0, "width": 800, "height": 600, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    f.close();
    // Must precede QApplication, which chooses its platform on construction.
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
