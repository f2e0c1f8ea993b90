/*
 * Checks the master data tables of a local SQLite file for damage and remembers the damaged ones
 * for the whole process. MasterDataCheck runs CheckMasterData on a low-priority thread, marks what
 * it found, and only then announces the result on its own thread. Lookups call
 * RequireSoundMasterData, which consults the marks and throws when a table they need is among
 * them. The marks are kept per file under one mutex and stay until ClearMasterDataDamage is called
 * for that file.
 */
#include "data/MasterDataCheck.h"

#include "data/Connection.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QMetaObject>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QThread>

#include <sqlite3.h>

namespace zarel {

namespace {

constexpr int kProblemsPerTable = 3;

QMutex& damageGuard()
{
    static QMutex guard;
    return guard;
}

// Lower-case table names by file key. Hold damageGuard while using it.
QHash<QString, QSet<QString>>& damageByFile()
{
    static QHash<QString, QSet<QString>> damage;
    return damage;
}

// Different spellings of a path, or a link to the file, give one key. A file that does not exist
// has no canonical path, so its path is used as given.
QString fileKey(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

// SQLite calls this while a statement runs; a result other than 0 interrupts the statement.
int stopWhenCancelled(void* flag)
{
    return flag && static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

QString sqliteText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

const QStringList& MasterDataTables()
{
    static const QStringList tables = {
        QStringLiteral("JBGoods"),        QStringLiteral("JBClothBarCode"), QStringLiteral("JBColor"),
        QStringLiteral("JBSize"),         QStringLiteral("JBCGroup"),       QStringLiteral("JBCGroupDetail"),
        QStringLiteral("JBSGroup"),       QStringLiteral("JBSGroupDetail"), QStringLiteral("JBGoodsType"),
        QStringLiteral("JBStore"),        QStringLiteral("JBEmployee"),     QStringLiteral("QTShop"),
        QStringLiteral("QTShopTem"),      QStringLiteral("QTCashier"),      QStringLiteral("QTCashierRight"),
        QStringLiteral("QTSysSet"),       QStringLiteral("QTCards"),        QStringLiteral("QTCardDiscount"),
        QStringLiteral("QTVoucher"),
    };
    return tables;
}

MasterDataDamage CheckMasterData(const QString& path, const std::atomic<bool>* cancelled)
{
    MasterDataDamage damage;
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        damage.tables = MasterDataTables();
        // SQLite normally hands back a connection even when opening fails. It holds the error
        // text, so it is read before the close; closing a null one does nothing.
        damage.problems << (db ? sqliteText(db) : QStringLiteral("the file can not be opened"));
        sqlite3_close(db);
        return damage;
    }
    sqlite3_busy_timeout(db, 2000);
    // Lets a cancel take effect within the check of one large table, not just between tables.
    sqlite3_progress_handler(db, 10000, stopWhenCancelled,
                             const_cast<void*>(static_cast<const void*>(cancelled)));

    // Appends the first column of each row to out. error is set only on failure, and rows read
    // before the failure stay in out.
    const auto rows = [db](const QByteArray& sql, QStringList& out, QString& error) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            error = sqliteText(db);
            return;
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        if (rc != SQLITE_DONE) error = sqliteText(db);
        sqlite3_finalize(st);
    };

    QStringList present;
    QString error;
    rows("select name from sqlite_master where type='table'", present, error);
    if (!error.isEmpty()) {
        damage.tables = MasterDataTables();
        damage.problems << error;
    }
    for (const QString& table : MasterDataTables()) {
        // When the table list could not be read, all tables have been counted as damaged above and
        // none is checked one by one.
        if (!error.isEmpty() || (cancelled && cancelled->load())) break;
        if (!present.contains(table, Qt::CaseInsensitive)) continue;
        QStringList lines;
        QString failed;
        rows(QStringLiteral("PRAGMA integrity_check(%1)").arg(table).toUtf8(), lines, failed);
        if (cancelled && cancelled->load()) break;
        QStringList problems;
        for (const QString& line : std::as_const(lines))
            if (line != QLatin1String("ok")) problems << line;
        if (!failed.isEmpty()) problems << failed;
        if (problems.isEmpty()) continue;
        damage.tables << table;
        // With seven problems the first three are kept, each with the table's name in front. The
        // table itself is listed once however many there are.
        for (qsizetype i = 0; i < problems.size() && i < kProblemsPerTable; ++i)
            damage.problems << table + QStringLiteral(": ") + problems.at(i);
    }
    sqlite3_close(db);
    return damage;
}

QString MasterDataDamageText(const MasterDataDamage& damage)
{
    return QStringLiteral("The basic data of the local file are damaged (%1), so the till does not look them up "
                          "until they are mended. To mend them, download all the basic data again: the entire "
                          "download (Ctrl+X on the sale screen) in the [linked-net sale] mode. Reason: %2")
        .arg(damage.tables.join(QStringLiteral(", ")), damage.problems.join(QStringLiteral("; ")));
}

void MarkMasterDataDamaged(const QString& path, const QStringList& tables)
{
    // Without this return a sound file would get an empty entry, and DamagedMasterData could no
    // longer skip the path lookup by finding the hash empty.
    if (tables.isEmpty()) return;
    QMutexLocker lock(&damageGuard());
    QSet<QString>& damaged = damageByFile()[fileKey(path)];
    // Names are added to those already marked, so a later check that finds less does not lift
    // earlier marks.
    for (const QString& t : tables) damaged.insert(t.toLower());
}

void ClearMasterDataDamage(const QString& path)
{
    QMutexLocker lock(&damageGuard());
    damageByFile().remove(fileKey(path));
}

QStringList DamagedMasterData(const Connection& local, const QStringList& tables)
{
    QStringList damaged;
    QMutexLocker lock(&damageGuard());
    // Nothing found damaged anywhere (the rule): no file's name is looked up.
    if (damageByFile().isEmpty()) return damaged;
    const QString key = fileKey(local.db().databaseName());
    const auto found = damageByFile().constFind(key);
    if (found == damageByFile().constEnd()) return damaged;
    // The result keeps the order and spelling of the caller's list, while the comparison ignores
    // case.
    for (const QString& t : tables)
        if (found->contains(t.toLower())) damaged << t;
    return damaged;
}

void RequireSoundMasterData(const Connection& local, const QStringList& tables)
{
    const QStringList damaged = DamagedMasterData(local, tables);
    if (damaged.isEmpty()) return;
    MasterDataDamage damage;
    damage.tables = damaged;
    // The marks hold only table names, not SQLite's messages, so the reason given here is a
    // general one.
    damage.problems << QStringLiteral("the full check of the file found them damaged");
    throw MasterDataDamagedError(MasterDataDamageText(damage));
}

// Shared by the object and its thread, so the cancel flag lives as long as either of them uses it.
struct MasterDataCheck::Run {
    std::atomic<bool> cancelled{false};
    QThread* thread = nullptr;
};

MasterDataCheck::MasterDataCheck(QString path, QObject* parent) : QObject(parent), path_(std::move(path)) {}

MasterDataCheck::~MasterDataCheck()
{
    if (!run_) return;
    run_->cancelled = true;
    if (run_->thread) {
        // The thread holds a bare pointer to this object, so it must have ended before the object
        // goes.
        run_->thread->wait();
        delete run_->thread;
    }
}

bool MasterDataCheck::running() const
{
    return run_ && run_->thread && !run_->thread->isFinished();
}

void MasterDataCheck::start()
{
    if (running()) return;
    // A finished thread object is kept until the next start or the destructor.
    if (run_ && run_->thread) delete run_->thread;
    run_ = std::make_shared<Run>();
    const std::shared_ptr<Run> run = run_;
    const QString path = path_;
    MasterDataCheck* self = this;
    run->thread = QThread::create([run, path, self] {
        QElapsedTimer timer;
        timer.start();
        const MasterDataDamage damage = CheckMasterData(path, &run->cancelled);
        // A cancelled check is incomplete, so its result is neither marked nor announced.
        if (run->cancelled) return;
        // Marked before the signal is queued, so that a receiver of finished() already finds the
        // lookups refusing these tables.
        MarkMasterDataDamaged(path, damage.tables);
        const qint64 ms = timer.elapsed();
        // Told on the object's own thread. The object waits for this thread
        // before it goes, and an event posted to it dies with it.
        QMetaObject::invokeMethod(
            self,
            [self, damage, ms] {
                // Written on the object's thread, so elapsedMs() needs no lock when it is called
                // there.
                self->elapsedMs_ = ms;
                emit self->finished(damage);
            },
            Qt::QueuedConnection);
    });
    run->thread->start(QThread::LowPriority);
}

} // namespace zarel
