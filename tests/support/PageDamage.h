#pragma once

// Damages a real SQLite file the way a failing disk does: one page, found by
// the bytes of a row it holds, overwritten with garbage.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace zarel::test {

// Overwrites the page of the (closed, checkpointed) database file at `path`
// that holds `marker`, keeping the file's size. The file's page size is read
// from its header. False when the marker is not in the file.
inline bool OverwritePageHolding(const QString& path, const QByteArray& marker)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) return false;
    const QByteArray bytes = f.readAll();
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0 || bytes.size() < 100) return false;
    int pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    if (pageSize == 1) pageSize = 65536;
    const qint64 page = at / pageSize;
    if (page == 0) return false; // the header page would make the file no database at all
    f.seek(page * pageSize);
    QByteArray garbage(pageSize, '\0');
    for (int i = 0; i < pageSize; ++i) garbage[i] = static_cast<char>((i * 73 + 11) % 251);
    return f.write(garbage) == pageSize;
}

} // namespace zarel::test
