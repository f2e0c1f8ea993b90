// zarel-pos: the till program. Finds SysFile/ beside its own executable.
#include "app/Clock.h"
#include "app/MessageBoxPrompter.h"
#include "app/PosApplication.h"
#include "app/PosSession.h"
#include "app/TfrmMain.h"
#include "app/TfrmSplash.h"
#include "data/TDMFM.h"

#include <QDir>

using namespace zarel;

int main(int argc, char** argv)
{
    PosApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zarel  Business Pos System"));

    PosSession session;
    session.ProgramDir = QCoreApplication::applicationDirPath();
    session.SettingsPath = QDir(session.ProgramDir).filePath(QStringLiteral("SysFile/QTSet.ini"));
    MessageBoxPrompter prompter;
    TDMFM dm(session, prompter);
    dm.progress = TfrmSplash::hook();
    SystemClock clock;

    TfrmMain frmMain(dm, clock);
    // A start-up that ends early ends the program before the menu is shown.
    if (!frmMain.IniMain()) return 0;
    frmMain.setWindowState(frmMain.windowState() | Qt::WindowMaximized);
    frmMain.exec(); // shows the menu and runs until it ends
    return 0;
}
