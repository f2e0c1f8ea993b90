#include "sync/Download.h"

#include "app/Prompter.h"
#include "data/Connection.h"
#include "data/DataHelpers.h"
#include "data/DbError.h"
#include "data/TDMFM.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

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

class Downloader {
public:
    Downloader(TDMFM& dm, int mode)
        : dm_(dm), server_(dm.conReadChecked()), local_(dm.conClient()), entire_(mode == DownloadEntire)
    {
    }

    bool run()
    {
        const ProgressShown progress(dm_.progress, QLatin1String(kBasicDataText));

        bool all = true;
        for (const Step& step : kSteps) {
            if (step.progress) progress.update(QLatin1String(step.progress));
            all = runStep(step) && all;
        }
        return all;
    }

private:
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
                else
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
            const QString text = linked && !entire_
                                     ? QStringLiteral("下载表") + table + QStringLiteral("出错！！原因：") + e.text()
                                     : QStringLiteral("Downloading table ") + table
                                           + QStringLiteral(" has failed! Reason: ") + e.text();
            dm_.prompter.message(QString(), PromptIcon::Error, text);
            return false;
        }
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
    // position bound to :Pos, written so that the counter's index serves.
    QString changedSince(qint64 pos) const
    {
        const QString counter = server_.dialect().quoteIdentifier(kCounter);
        if (pos > 0) return QStringLiteral("%1>=:Pos").arg(counter);
        return QStringLiteral("(%1>=:Pos Or %1 Is Null)").arg(counter);
    }

    // The largest change counter stored in the local `table` (0 when none).
    qint64 largestCounter(const QString& table) const
    {
        const Dialect& d = local_.dialect();
        QSqlQuery q = local_.execDirect(
            QStringLiteral("Select Max(%1) From %2").arg(d.quoteIdentifier(kCounter), d.quoteIdentifier(table)));
        return q.next() ? q.value(0).toLongLong() : 0;
    }

    // Appends the remaining rows of `source` to the local `table`.
    void copyInto(const QString& table, QSqlQuery& source)
    {
        const QString insert = BuildCopyInsert(dm_, table, source.record(), false);
        if (!insert.isEmpty()) InsertRows(dm_, false, insert, source);
    }

    // All server rows replace the local table in one transaction; a counted
    // table's position moves to the largest counter among them.
    void replaceWhole(const QString& table, bool counted)
    {
        QSqlQuery rows = server_.execDirect(QStringLiteral("Select * From ") + server_.dialect().quoteIdentifier(table));
        Transaction t(local_);
        local_.execDirect(QStringLiteral("Delete From ") + local_.dialect().quoteIdentifier(table));
        copyInto(table, rows);
        if (counted) movePosition(table, largestCounter(table));
        t.commit();
    }

    // The changed rows are fetched into a scratch table; the local rows with
    // their keys are deleted in one committed batch (they stay deleted when
    // storing then fails, and come back with the next download since the
    // position does not move); then the rows are stored and the position
    // moves to the largest fetched counter (0 when nothing was fetched).
    void countedChanges(const QString& table, const QString& key)
    {
        const Dialect& sd = server_.dialect();
        const Dialect& ld = local_.dialect();
        const qint64 pos = position(table);
        QSqlQuery rows = server_.exec(QStringLiteral("Select * From %1 Where %2 Order By %3")
                                          .arg(sd.quoteIdentifier(table), changedSince(pos), sd.quoteIdentifier(kCounter)),
                                      {{QStringLiteral("Pos"), pos}});
        const QStringList columns = sharedColumns(table, rows.record());

        ScratchTable scratch(local_, table);
        {
            Transaction t(local_);
            copyInto(kFetchedRows, rows);
            t.commit();
        }
        const qint64 reached = largestCounter(kFetchedRows);
        {
            Transaction t(local_);
            local_.execDirect(QStringLiteral("Delete From %1 Where %2 In (Select %2 From %3)")
                                  .arg(ld.quoteIdentifier(table), ld.quoteIdentifier(key),
                                       ld.quoteIdentifier(kFetchedRows)));
            t.commit();
        }
        Transaction t(local_);
        if (!columns.isEmpty()) {
            const QString list = columns.join(QLatin1Char(','));
            local_.execDirect(QStringLiteral("Insert Into %1(%2) Select %2 From %3")
                                  .arg(ld.quoteIdentifier(table), list, ld.quoteIdentifier(kFetchedRows)));
        }
        movePosition(table, reached);
        t.commit();
    }

    // The local columns of `table` (quoted, in table order) that `source` has.
    QStringList sharedColumns(const QString& table, const QSqlRecord& source) const
    {
        const Dialect& d = local_.dialect();
        const QSqlRecord target = local_.execDirect(d.firstRow(d.quoteIdentifier(table))).record();
        QStringList columns;
        for (int i = 0; i < target.count(); ++i)
            if (source.indexOf(target.fieldName(i)) >= 0) columns << d.quoteIdentifier(target.fieldName(i));
        return columns;
    }

    // GoodsTemp: emptied, then (incremental only) the goods changed on the
    // server since the goods position.
    void listChangedGoods()
    {
        const QString list = local_.dialect().quoteIdentifier(kChangedGoods);
        if (entire_) {
            Transaction t(local_);
            local_.execDirect(QStringLiteral("Delete From ") + list);
            t.commit();
            return;
        }
        const Dialect& sd = server_.dialect();
        const qint64 pos = position(kGoods);
        QSqlQuery goods = server_.exec(QStringLiteral("Select %1 From %2 Where %3 Order By %4")
                                           .arg(sd.quoteIdentifier(kGoodsNo), sd.quoteIdentifier(kGoods),
                                                changedSince(pos), sd.quoteIdentifier(kCounter)),
                                       {{QStringLiteral("Pos"), pos}});
        Transaction t(local_);
        local_.execDirect(QStringLiteral("Delete From ") + list);
        copyInto(kChangedGoods, goods);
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
        QSqlQuery rows = server_.exec(QStringLiteral("Select * From %1 Where %2 In (Select %2 From %3 Where %4)")
                                          .arg(sd.quoteIdentifier(table), sd.quoteIdentifier(link),
                                               sd.quoteIdentifier(kGoods), changedSince(pos)),
                                      {{QStringLiteral("Pos"), pos}});
        local_.execDirect(QStringLiteral("Delete From %1 Where %2 In (Select %2 From %3)")
                              .arg(ld.quoteIdentifier(table), ld.quoteIdentifier(link),
                                   ld.quoteIdentifier(kChangedGoods)));
        Transaction t(local_);
        copyInto(table, rows);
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
        QStringList groups = values(server_.exec(QStringLiteral("Select Distinct %1 From %2 Where %3 And %1 Is Not Null")
                                                     .arg(sd.quoteIdentifier(link), sd.quoteIdentifier(kGoods),
                                                          changedSince(pos)),
                                                 {{QStringLiteral("Pos"), pos}}));
        groups += values(local_.execDirect(
            QStringLiteral("Select Distinct %1 From %2 Where %3 In (Select %3 From %4) And %1 Is Not Null")
                .arg(ld.quoteIdentifier(link), ld.quoteIdentifier(kGoods), ld.quoteIdentifier(kGoodsNo),
                     ld.quoteIdentifier(kChangedGoods))));
        groups.removeDuplicates();

        const qsizetype chunk = 500; // bound values per statement
        {
            Transaction t(local_);
            for (qsizetype i = 0; i < groups.size(); i += chunk) {
                const QVariantMap params = groupParams(groups.mid(i, chunk));
                local_.exec(QStringLiteral("Delete From %1 Where %2 In (%3)")
                                .arg(ld.quoteIdentifier(table), ld.quoteIdentifier(link), placeholders(params)),
                            params);
            }
            t.commit();
        }
        Transaction t(local_);
        for (qsizetype i = 0; i < groups.size(); i += chunk) {
            const QVariantMap params = groupParams(groups.mid(i, chunk));
            QSqlQuery rows = server_.exec(QStringLiteral("Select * From %1 Where %2 In (%3)")
                                              .arg(sd.quoteIdentifier(table), sd.quoteIdentifier(link),
                                                   placeholders(params)),
                                          params);
            copyInto(table, rows);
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
    bool changedGoodsListed_ = false;
    bool linkedFailed_ = false;
};

} // namespace

bool DownloadData(TDMFM& dm, int mode)
{
    return Downloader(dm, mode).run();
}

} // namespace zarel
