// zarel-pos: the till program. Finds SysFile/ beside its own executable.
#include "app/PosSession.h"
#include "data/TDMFM.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QTextStream>

using namespace zarel;

namespace {

// Until the start-up windows arrive, messages go to the terminal.
class ConsolePrompter : public Prompter {
public:
    void message(const QString& caption, PromptIcon, const QString& text) override
    {
        QTextStream(stderr) << caption << ' ' << text << Qt::endl;
    }
    bool ask(const QString& caption, PromptIcon icon, const QString& text) override
    {
        message(caption, icon, text);
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zarel  Business Pos System"));
    QTextStream out(stdout);

    PosSession session;
    session.ProgramDir = QCoreApplication::applicationDirPath();
    session.SettingsPath = session.ProgramDir + QStringLiteral("/SysFile/QTSet.ini");
    ConsolePrompter prompter;
    TDMFM dm(session, prompter);

    if (!dm.OpenLocalDatabase(session.localDatabasePath())) return 1;
    out << "Local database open: " << session.localDatabasePath() << Qt::endl;

    const QString server = ReadSetting(session.SettingsPath, QStringLiteral("ConnectSet"), QStringLiteral("ServerName"));
    const QString admin = ReadSetting(session.SettingsPath, QStringLiteral("ConnectSet"), QStringLiteral("DBAName"));
    const QString password = OpenDbaPassword(
        session.SettingsPath,
        ReadSetting(session.SettingsPath, QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW")));
    if (dm.ConnectServer(server, admin, password)) {
        out << "Connected to the head office " << server << " (Linked-Net Sale"
            << (session.IsDemoData ? ", demonstration data" : "") << ")" << Qt::endl;
    } else {
        out << "Cannot connect with the head office " << server << "; Off-net sale" << Qt::endl;
    }
    return 0;
}
