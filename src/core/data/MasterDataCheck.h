#pragma once

#include "app/PosError.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>

namespace zarel {

class Connection;

// The master data tables of the local file the till reads while it sells
// (goods, bar codes, colours and sizes, guides, shops, cashiers, options,
// cards, discounts, vouchers). A download brings them again.
const QStringList& MasterDataTables();

// What the full check of the master data found.
struct MasterDataDamage {
    QStringList tables;   // the damaged tables, in MasterDataTables order
    QStringList problems; // SQLite's own words, at most a few per table
    bool isEmpty() const { return tables.isEmpty(); }
};

// SQLite's full integrity check (which, unlike the quick check, also
// compares every index with its table) of each master data table of the
// file at `path` that the file has, with its indexes, on a read-only
// connection of its own. A file that cannot be read at all counts all
// tables as damaged. Never throws; `cancelled`, when given and set from
// another thread, stops the check early (the tables not yet checked count as
// sound).
MasterDataDamage CheckMasterData(const QString& path, const std::atomic<bool>* cancelled = nullptr);

// The message that tells the cashier about damaged master data and how to
// mend them.
QString MasterDataDamageText(const MasterDataDamage& damage);

// Damaged master data tables of the local files this process uses, by file:
// set by the check, read by the lookups, cleared by the entire download
// that replaces them. Thread-safe.
void MarkMasterDataDamaged(const QString& path, const QStringList& tables);
void ClearMasterDataDamage(const QString& path);
// The damaged tables among `tables` of the file `local` is open on.
QStringList DamagedMasterData(const Connection& local, const QStringList& tables);

// A lookup refused because the master data it reads are damaged.
class MasterDataDamagedError : public PosError {
public:
    using PosError::PosError;
};

// Throws MasterDataDamagedError (with MasterDataDamageText) when one of
// `tables` of the file `local` is open on was found damaged.
void RequireSoundMasterData(const Connection& local, const QStringList& tables);

// Runs CheckMasterData on a thread of its own after start(), so that no
// window waits for it; finished() comes on the thread the object lives on,
// after the damage (if any) has been marked. Destroying the object stops a
// check that is still running (within about a table's check).
class MasterDataCheck : public QObject {
    Q_OBJECT
public:
    explicit MasterDataCheck(QString path, QObject* parent = nullptr);
    ~MasterDataCheck() override;
    void start();
    bool running() const;
    // How long the last check took, in milliseconds.
    qint64 elapsedMs() const { return elapsedMs_; }

signals:
    void finished(const zarel::MasterDataDamage& damage);

private:
    struct Run;
    QString path_;
    std::shared_ptr<Run> run_;
    qint64 elapsedMs_ = 0;
};

} // namespace zarel

Q_DECLARE_METATYPE(zarel::MasterDataDamage)
