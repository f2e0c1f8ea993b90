#pragma once

// The local file of the large demo data, made once by the entire download
// and kept under the build folder for the benchmarks that read it.
#include "data/TDMFM.h"
#include "sync/Download.h"

#include "support/TestEnv.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <stdexcept>

namespace zarel::bench {

// Where the kept file lives.
inline const QString& LargeLocalFile()
{
    static const QString path = QStringLiteral(ZAREL_BIN_DIR "/../bench/ScanBench-zarel_large.db");
    return path;
}

// The entire download from `copy` (a copy of zarel_large) into the delivered
// empty file, kept as LargeLocalFile(). Throws std::runtime_error.
inline void KeepLargeLocalFile(const test::PgTestDb& copy)
{
    const QString& kept = LargeLocalFile();
    std::fprintf(stderr, "downloading the large demo data into %s (once)...\n", qPrintable(kept));
    test::ProgramDir d;
    d.pointAt(copy);
    TDMFM m{d.session, d.prompter};
    const test::HeadOffice& ho = test::HeadOffice::get();
    if (!m.OpenLocalDatabase(d.localDbPath()) || !m.ConnectServer(ho.serverName(), ho.admin, ho.password)
        || !DownloadData(m, DownloadEntire))
        throw std::runtime_error("the entire download failed");
    m.conClient().execDirect(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    m.conClient().close();
    m.conServer().close();
    QFile::remove(kept + QStringLiteral(".new"));
    if (!QFile::copy(d.localDbPath(), kept + QStringLiteral(".new"))
        || !QFile::rename(kept + QStringLiteral(".new"), kept))
        throw std::runtime_error("cannot keep the downloaded local file");
}

} // namespace zarel::bench
