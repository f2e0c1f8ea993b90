#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zarel::test {

// The workbook at `path` as /usr/bin/python3 with xlrd (python3-xlrd) reads
// it, through tests/support/read-xls.py: {"sheets": [{"name", "nrows",
// "ncols", "rows": {"<row>": [[type, value], ...]}}]}. With `summary` only
// rows 0, 1 and the last of each sheet. On failure an object with "error".
inline QJsonObject ReadXls(const QString& path, bool summary = false)
{
    QProcess p;
    QStringList args{QStringLiteral(ZAREL_SOURCE_DIR "/tests/support/read-xls.py"), path};
    if (summary) args << QStringLiteral("--summary");
    p.start(QStringLiteral("/usr/bin/python3"), args);
    if (!p.waitForFinished(300000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {{QStringLiteral("error"), p.errorString() + QString::fromUtf8(p.readAllStandardError())}};
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

} // namespace zarel::test
