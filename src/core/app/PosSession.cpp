/*
 * Derives the local database's path from the settings file's folder.
 */
#include "app/PosSession.h"

#include <QFileInfo>

namespace zarel {

QString PosSession::localDatabasePath() const
{
    return QFileInfo(SettingsPath).absolutePath() + QStringLiteral("/Zarel.db");
}

} // namespace zarel
