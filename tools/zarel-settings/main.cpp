// zarel-settings: reads and writes keys of a till's settings file from the
// command line, for installation scripts.
//   zarel-settings get FILE SECTION KEY
//   zarel-settings set FILE SECTION KEY VALUE
//   zarel-settings set-password FILE      (password on standard input;
//                                          stored sealed as ConnectSet.DBAPSW)
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

using namespace zarel;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    QTextStream out(stdout);
    QTextStream err(stderr);
    try {
        if (a.size() == 5 && a[1] == QLatin1String("get")) {
            out << ReadSetting(a[2], a[3], a[4]) << Qt::endl;
            return 0;
        }
        if (a.size() == 6 && a[1] == QLatin1String("set")) {
            WriteSetting(a[2], a[3], a[4], a[5]);
            return 0;
        }
        if (a.size() == 3 && a[1] == QLatin1String("set-password")) {
            std::string line;
            std::getline(std::cin, line);
            WriteSetting(a[2], QStringLiteral("ConnectSet"), QStringLiteral("DBAPSW"),
                         SealDbaPassword(a[2], QString::fromStdString(line)));
            return 0;
        }
    } catch (const SettingsError& e) {
        err << e.text() << Qt::endl;
        return 1;
    }
    err << "usage: zarel-settings get FILE SECTION KEY | set FILE SECTION KEY VALUE | set-password FILE" << Qt::endl;
    return 2;
}
