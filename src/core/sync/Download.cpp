#include "sync/Download.h"

#include "app/Prompter.h"
#include "data/BulkCopy.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/MasterDataCheck.h"
#include "data/GoodsSearchIndex.h"
#include "data/SqliteBulk.h"
#include "data/TDMFM.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include <sqlite3.h>

#include <optional>

namespace zarel {

namespace {

// How a table travels from the head office to the local file.
enum class Way {
    Counted,      // keyed rows with a change counter and a DownLog position
    GoodsLinked,  // rows belonging to goods through a link column
    Whole,        // replaced as a whole every time
    ChangedGoods, // the GoodsTemp list of goods changed on the server
};

struct Step {
    const char* progress; // shown before the step, when set
    const char* table;
    const char* key;      // counted: the record number
    Way way;
    const char* link;     // goods-linked: the column shared with JBGoods
};

const char* const kBasicDataText =
    "Download and upgrade the basic data from the server , Please wait..........";

// The goods-linked tables come before JBGoods: their local deletion looks at
// the local goods rows as they were before this download, and they and
// GoodsTemp read the JBGoods position before JBGoods moves it.
const Step kSteps[] = {
    {"Download and upgrade the warehouse data from the server , Please wait..........", "JBStore", "StoreNo",
     Way::Counted, nullptr},
    {"Download and upgrade the shopping guide data from the server , Please wait..........", "JBEmployee",
     "EmployeeNo", Way::Counted, nullptr},
    {"Download and upgrade the goods data from the server , Please wait..........", "JBGoodsType", "GoodsTypeNo",
     Way::Whole, nullptr},
    {nullptr, "GoodsTemp", "GoodsNo", Way::ChangedGoods, nullptr},
    {nullptr, "JBClothBarCode", "BarCode", Way::GoodsLinked, "GoodsNo"},
    {nullptr, "JBCGroup", "CGroupNo", Way::GoodsLinked, "CGroupNo"},
    {nullptr, "JBCGroupDetail", "CGroupNo", Way::GoodsLinked, "CGroupNo"},
    {nullptr, "JBColor", "ColorNo", Way::Whole, nullptr},
    {nullptr, "JBSGroup", "SGroupNo", Way::GoodsLinked, "SGroupNo"},
    {nullptr, "JBSGroupDetail", "SGroupNo", Way::GoodsLinked, "SGroupNo"},
    {nullptr, "JBSize", "SizeNo", Way::Whole, nullptr},
    {nullptr, "JBGoods", "GoodsNo", Way::Counted, nullptr},
    {nullptr, "QTVoucher", "VoucherNo", Way::Counted, nullptr},
    {"Download and upgrade the shop data from the server , Please wait..........", "QTShop", "ShopNo",
     Way::Counted, nullptr},
    {nullptr, "QTShopTem", "ShopTemNo", Way::Counted, nullptr},
    {nullptr, "QTCards", "CardNo", Way::Counted, nullptr},
    {nullptr, "QTCashier", "CashierNo", Way::Counted, nullptr},
    {nullptr, "QTCashierRight", "CashierNo", Way::Whole, nullptr},
    {nullptr, "QTCardDiscount", "IntegralNo", Way::Whole, nullptr},
    {nullptr, "QTSysSet", "SysSetNo", Way::Whole, nullptr},
};

const QString kGoods = QStringLiteral("JBGoods");
const QString kGoodsNo = QStringLiteral("GoodsNo");
const QString kChangedGoods = QStringLiteral("GoodsTemp");
const QString kCounter = QStringLiteral("DownlogNo");
// Local scratch table holding the fetched rows of one counted table.
const QString kFetchedRows = QStringLiteral("DownloadRows");

// Drops the local scratch table when the step ends, however it ends.
class ScratchTable {
public:
    ScratchTable(const Connection& local, const QString& like) : local_(local)
    {
        const Dialect& d = local_.dialect();
        local_.execDirect(QStringLiteral("Drop Table If Exists temp.") + d.quoteIdentifier(kFetchedRows));
        local_.execDirect(QStringLiteral("Create Temp Table %1 As Select * From %2 Where 1=2")
                              .arg(d.quoteIdentifier(kFetchedRows), d.quoteIdentifier(like)));
    }
    ~ScratchTable()
    {
        try {
            local_.execDirect(QStringLiteral("Drop Table If Exists temp.") + local_.dialect().quoteIdentifier(kFetchedRows));
        } catch (const DbError&) {
        }
    }
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;

private:
    const Connection& local_;
};

// One part of a step that is stored or undone as a whole: a transaction of its
// own in an entire download, a savepoint inside the run's one transaction in
// an incremental download.
class LocalUnit {
public:
    LocalUnit(Connection& local, bool nested)
    {
        if (nested)
            savepoint_.emplace(local);
        else
            transaction_.emplace(local);
    }
    void commit()
    {
        if (savepoint_)
            savepoint_->release();
        else
            transaction_->commit();
    }

private:
    std::optional<LocalSavepoint> savepoint_;
    std::optional<Transaction> transaction_;
};

// A larger page cache of the local file while whole tables are loaded and
// their indexes built (the index sorts spill to disk much less), set back
// afterwards.
class LargerPageCache {
public:
    explicit LargerPageCache(const Connection& local) : local_(local)
    {
        try {
            QSqlQuery q = local_.execDirect(QStringLiteral("Pragma cache_size"));
            if (q.next()) before_ = q.value(0).toLongLong();
            q.finish();
            local_.execDirect(QStringLiteral("Pragma cache_size=-65536")); // 64 MiB
        } catch (const DbError&) {
            before_.reset();
        }
    }
    ~LargerPageCache()
    {
        try {
            if (before_) local_.execDirect(QStringLiteral("Pragma cache_size=%1").arg(*before_));
        } catch (const DbError&) {
        }
    }
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

private:
    const Connection& local_;
    std::optional<qint64> before_;
};

class Downloader {
public:
    Downloader(TDMFM& dm, int mode)
        : dm_(dm), server_(dm.conReadChecked()), local_(dm.conClient()), entire_(mode == DownloadEntire)
    {
    }

    bool run()
    {
        const ProgressShown progress(dm_.progress, QLatin1String(kBasicDataText));
        if (entire_) {
            const LargerPageCache cache(local_);
            const bool all = runSteps(progress);
            // Every master data table was emptied and filled anew, indexes
            // and all: what the full check found damaged is mended.
            if (all) ClearMasterDataDamage(local_.db().databaseName());
            return all;
        }

        // The incremental download stores everything in one local
        // transaction; each part of a step has a savepoint, so that a table
        // that fails is undone alone and the others are stored.
        try {
            local_.begin();
        } catch (const DbError& e) {
            reportRunFailure(e);
            return false;
        }
        inRun_ = true;
        counters_ = serverCounters();
        bool all = runSteps(progress);
        try {
            local_.commit();
        } catch (const DbError& e) {
            local_.rollback();
            reportRunFailure(e);
            all = false;
        }
        inRun_ = false;
        return all;
    }

private:
    bool runSteps(const ProgressShown& progress)
    {
        bool all = true;
        for (const Step& step : kSteps) {
            if (step.progress) progress.update(QLatin1String(step.progress));
            all = runStep(step) && all;
        }
        return all;
    }

    void reportRunFailure(const DbError& e)
    {
        dm_.prompter.message(QString(), PromptIcon::Error,
                             QStringLiteral("Storing the downloaded data has failed! Reason: ") + e.text());
    }

    bool runStep(const Step& step)
    {
        const QString table = QLatin1String(step.table);
        const bool linked = step.way == Way::GoodsLinked;
        // Without the list of changed goods the local rows of those goods
        // cannot be told apart; the list's own failure was reported.
        if (linked && !entire_ && !changedGoodsListed_) return false;
        try {
            switch (step.way) {
            case Way::Counted:
                if (entire_)
                    replaceWhole(table, true);
                else
                    countedChanges(table, QLatin1String(step.key));
                break;
            case Way::GoodsLinked:
                if (entire_)
                    replaceWhole(table, false);
                else if (!goodsUnchanged_)
                    linkedChanges(table, QLatin1String(step.link));
                break;
            case Way::Whole:
                replaceWhole(table, false);
                break;
            case Way::ChangedGoods:
                listChangedGoods();
                changedGoodsListed_ = true;
                break;
            }
            return true;
        } catch (const DbError& e) {
            if (linked || step.way == Way::ChangedGoods) linkedFailed_ = true;
            keepRunTransaction();
            const QString text = linked && !entire_
                                     ? QStringLiteral("下载表") + table + QStringLiteral("出错！！原因：") + e.text()
                                     : QStringLiteral("Downloading table ") + table
                                           + QStringLiteral(" has failed! Reason: ") + e.text();
            dm_.prompter.message(QString(), PromptIcon::Error, text);
            return false;
        }
    }

    // Some failures (a full disk, an I/O error) make SQLite roll back the
    // whole transaction; the tables after the failed one then go into a new
    // one, so the run still ends in one commit.
    void keepRunTransaction()
    {
        if (!inRun_) return;
        try {
            if (sqlite3_get_autocommit(SqliteHandle(local_))) local_.begin();
        } catch (const DbError&) {
        }
    }

    // ---- Reads from the head office: every server read of the download
    // goes through these two.

    // The rows of `select` on the server, read through Qt.
    QSqlQuery readServer(const QString& select, const QVariantMap& params = {}) const
    {
        return server_.exec(select, params);
    }

    // The rows of `select` on the server appended to the local `table`; the
    // local columns they filled.
    QStringList copyFromServer(const QString& select, const QString& table) const
    {
        return CopyServerRows(server_, select, local_, table).columns;
    }

    // ----

    LocalUnit unit() { return LocalUnit(local_, inRun_); }

    // The largest change counter of every counted table on the server, asked
    // in one statement; empty when the question fails (every table is then
    // fetched as it comes).
    QHash<QString, qint64> serverCounters() const
    {
        const Dialect& d = server_.dialect();
        QStringList parts;
        for (const Step& step : kSteps) {
            if (step.way != Way::Counted) continue;
            parts << QStringLiteral("Select '%1' As T, Max(%2) As N From %3")
                         .arg(QLatin1String(step.table), d.quoteIdentifier(kCounter),
                              d.quoteIdentifier(QLatin1String(step.table)));
        }
        QHash<QString, qint64> counters;
        try {
            QSqlQuery q = readServer(parts.join(QStringLiteral(" Union All ")));
            while (q.next())
                if (!q.value(1).isNull()) counters.insert(q.value(0).toString(), q.value(1).toLongLong());
        } catch (const DbError&) {
            counters.clear();
        }
        return counters;
    }

    // True when the server has no row of `table` changed since the position
    // `pos`: its largest counter is the position itself, whose rows were
    // stored by the download that reached it.
    bool unchanged(const QString& table, qint64 pos) const
    {
        const auto found = counters_.constFind(table);
        return pos > 0 && found != counters_.cend() && *found == pos;
    }

    // The download position of `table`; 0 when DownLog has no row for it.
    qint64 position(const QString& table) const
    {
        QSqlQuery q = local_.exec(QStringLiteral("Select DownLogNo From DownLog Where DownTable=:DownTable"),
                                  {{QStringLiteral("DownTable"), table}});
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    // Only an existing DownLog row moves; the goods position stays while the
    // rows linked to the goods are not all stored, so that the next
    // incremental download fetches those goods and their rows again.
    void movePosition(const QString& table, qint64 to) const
    {
        if (table == kGoods && linkedFailed_) return;
        local_.exec(QStringLiteral("Update DownLog Set DownLogNo=:DownLogNo Where DownTable=:DownTable"),
                    {{QStringLiteral("DownLogNo"), to}, {QStringLiteral("DownTable"), table}});
    }

    // The server rows whose change counter (null read as 0) is at least the
    // position `pos`, written so that the counter's index serves. The
    // position is a number of our own, written into the text so that the
    // server answers in one round trip.
    QString changedSince(qint64 pos) const
    {
        const QString counter = server_.dialect().quoteIdentifier(kCounter);
        if (pos > 0) return QStringLiteral("%1>=%2").arg(counter).arg(pos);
        return QStringLiteral("(%1>=%2 Or %1 Is Null)").arg(counter).arg(pos);
    }

    // The largest change counter stored in the local `table` (0 when none).
    qint64 largestCounter(const QString& table) const
    {
        const Dialect& d = local_.dialect();
        QSqlQuery q = local_.execDirect(
            QStringLiteral("Select Max(%1) From %2").arg(d.quoteIdentifier(kCounter), d.quoteIdentifier(table)));
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    // After a whole table was loaded: builds again what was set aside for
    // the load. Every rebuild that follows a whole table's load belongs here.
    void finishWholeTable(const QString& table, std::optional<IndexesSetAside>& indexes)
    {
        if (indexes) indexes->rebuild();
        if (indexes && table == kGoods) RebuildGoodsSearch(local_);
    }

    // All server rows replace the local table in one transaction; a counted
    // table's position moves to the largest counter among them. An entire
    // download sets the table's indexes aside during the load and builds
    // them once the rows are in.
    void replaceWhole(const QString& table, bool counted)
    {
        LocalUnit t = unit();
        std::optional<IndexesSetAside> indexes;
        if (entire_) {
            indexes.emplace(local_, table);
            // The goods search index is filled once after the load instead
            // of row by row through its triggers.
            if (table == kGoods) SuspendGoodsSearch(local_);
        }
        local_.execDirect(QStringLiteral("Delete From ") + local_.dialect().quoteIdentifier(table));
        copyFromServer(QStringLiteral("Select * From ") + server_.dialect().quoteIdentifier(table), table);
        finishWholeTable(table, indexes);
        if (counted) movePosition(table, largestCounter(table));
        t.commit();
    }

    // The changed rows are fetched into a scratch table; the local rows with
    // their keys are deleted in one batch (they stay deleted when storing
    // then fails, and come back with the next download since the position
    // does not move); then the rows are stored and the position moves to the
    // largest fetched counter (0 when nothing was fetched). A table without
    // changes on the server is left as it is.
    void countedChanges(const QString& table, const QString& key)
    {
        const Dialect& sd = server_.dialect();
        const Dialect& ld = local_.dialect();
        const qint64 pos = position(table);
        if (unchanged(table, pos)) return;

        ScratchTable scratch(local_, table);
        QStringList columns;
        {
            LocalUnit t = unit();
            columns = copyFromServer(QStringLiteral("Select * From %1 Where %2 Order By %3")
                               .arg(sd.quoteIdentifier(table), changedSince(pos), sd.quoteIdentifier(kCounter)),
                           kFetchedRows);
            t.commit();
        }
        const qint64 reached = largestCounter(kFetchedRows);
        {
            LocalUnit t = unit();
            local_.execDirect(QStringLiteral("Delete From %1 Where %2 In (Select %2 From %3)")
                                  .arg(ld.quoteIdentifier(table), ld.quoteIdentifier(key),
                                       ld.quoteIdentifier(kFetchedRows)));
            t.commit();
        }
        LocalUnit t = unit();
        if (!columns.isEmpty()) {
            QStringList quoted;
            for (const QString& c : std::as_const(columns)) quoted << ld.quoteIdentifier(c);
            const QString list = quoted.join(QLatin1Char(','));
            local_.execDirect(QStringLiteral("Insert Into %1(%2) Select %2 From %3")
                                  .arg(ld.quoteIdentifier(table), list, ld.quoteIdentifier(kFetchedRows)));
        }
        movePosition(table, reached);
        t.commit();
    }

    // GoodsTemp: emptied, then (incremental only) the goods changed on the
    // server since the goods position. Without a change there since the
    // position, those are the goods at the position, as stored locally.
    void listChangedGoods()
    {
        const QString list = local_.dialect().quoteIdentifier(kChangedGoods);
        LocalUnit t = unit();
        local_.execDirect(QStringLiteral("Delete From ") + list);
        if (!entire_) {
            const qint64 pos = position(kGoods);
            goodsUnchanged_ = unchanged(kGoods, pos);
            if (goodsUnchanged_) {
                const Dialect& ld = local_.dialect();
                local_.exec(QStringLiteral("Insert Into %1(%2) Select %2 From %3 Where %4>=:Pos Order By %4")
                                .arg(list, ld.quoteIdentifier(kGoodsNo), ld.quoteIdentifier(kGoods),
                                     ld.quoteIdentifier(kCounter)),
                            {{QStringLiteral("Pos"), pos}});
            } else {
                const Dialect& sd = server_.dialect();
                copyFromServer(QStringLiteral("Select %1 From %2 Where %3 Order By %4")
                                   .arg(sd.quoteIdentifier(kGoodsNo), sd.quoteIdentifier(kGoods), changedSince(pos),
                                        sd.quoteIdentifier(kCounter)),
                               kChangedGoods);
            }
        }
        t.commit();
    }

    // The server rows linked to the goods changed there replace the local
    // rows linked to the goods listed in GoodsTemp. The deletion is done
    // before, and stays done when storing fails.
    void linkedChanges(const QString& table, const QString& link)
    {
        if (link.compare(kGoodsNo, Qt::CaseInsensitive) != 0) return sharedLinkedChanges(table, link);
        const Dialect& sd = server_.dialect();
        const Dialect& ld = local_.dialect();
        const qint64 pos = position(kGoods);
        {
            LocalUnit t = unit();
            local_.execDirect(QStringLiteral("Delete From %1 Where %2 In (Select %2 From %3)")
                                  .arg(ld.quoteIdentifier(table), ld.quoteIdentifier(link),
                                       ld.quoteIdentifier(kChangedGoods)));
            t.commit();
        }
        LocalUnit t = unit();
        copyFromServer(QStringLiteral("Select * From %1 Where %2 In (Select %2 From %3 Where %4)")
                           .arg(sd.quoteIdentifier(table), sd.quoteIdentifier(link), sd.quoteIdentifier(kGoods),
                                changedSince(pos)),
                       table);
        t.commit();
    }

    // A group shared by many goods: the groups the changed goods have on the
    // server and the groups they had locally are replaced together, so that
    // a goods item moving to another group neither takes its old group from
    // the goods still in it nor doubles the new one, and a new goods item
    // does not double its group.
    void sharedLinkedChanges(const QString& table, const QString& link)
    {
        const Dialect& sd = server_.dialect();
        const Dialect& ld = local_.dialect();
        const qint64 pos = position(kGoods);
        QStringList groups = values(readServer(QStringLiteral("Select Distinct %1 From %2 Where %3 And %1 Is Not Null")
                                                   .arg(sd.quoteIdentifier(link), sd.quoteIdentifier(kGoods),
                                                        changedSince(pos))));
        groups += values(local_.execDirect(
            QStringLiteral("Select Distinct %1 From %2 Where %3 In (Select %3 From %4) And %1 Is Not Null")
                .arg(ld.quoteIdentifier(link), ld.quoteIdentifier(kGoods), ld.quoteIdentifier(kGoodsNo),
                     ld.quoteIdentifier(kChangedGoods))));
        groups.removeDuplicates();

        const qsizetype chunk = 500; // bound values per statement
        {
            LocalUnit t = unit();
            for (qsizetype i = 0; i < groups.size(); i += chunk) {
                const QVariantMap params = groupParams(groups.mid(i, chunk));
                local_.exec(QStringLiteral("Delete From %1 Where %2 In (%3)")
                                .arg(ld.quoteIdentifier(table), ld.quoteIdentifier(link), placeholders(params)),
                            params);
            }
            t.commit();
        }
        LocalUnit t = unit();
        for (qsizetype i = 0; i < groups.size(); i += chunk) {
            const QVariantMap params = groupParams(groups.mid(i, chunk));
            QSqlQuery rows = readServer(QStringLiteral("Select * From %1 Where %2 In (%3)")
                                            .arg(sd.quoteIdentifier(table), sd.quoteIdentifier(link),
                                                 placeholders(params)),
                                        params);
            CopyQueryRows(rows, local_, table);
        }
        t.commit();
    }

    static QStringList values(QSqlQuery q)
    {
        QStringList out;
        while (q.next()) out << q.value(0).toString();
        return out;
    }
    static QVariantMap groupParams(const QStringList& groups)
    {
        QVariantMap params;
        for (qsizetype i = 0; i < groups.size(); ++i) params.insert(QStringLiteral("G%1").arg(i), groups.at(i));
        return params;
    }
    static QString placeholders(const QVariantMap& params)
    {
        QStringList marks;
        for (auto it = params.cbegin(); it != params.cend(); ++it) marks << QLatin1Char(':') + it.key();
        return marks.join(QLatin1Char(','));
    }

    TDMFM& dm_;
    Connection& server_;
    Connection& local_;
    const bool entire_;
    bool inRun_ = false;               // inside the incremental run's transaction
    QHash<QString, qint64> counters_;  // the server's largest counter per counted table
    bool changedGoodsListed_ = false;
    bool goodsUnchanged_ = false;      // no goods changed on the server since the goods position
    bool linkedFailed_ = false;
};

} // namespace

bool DownloadData(TDMFM& dm, int mode)
{
    return Downloader(dm, mode).run();
}

} // namespace zarel
