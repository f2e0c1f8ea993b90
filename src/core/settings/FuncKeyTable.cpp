/*
 * Edits the key choices of FuncKeySet in memory and writes back just the rows that differ. rows_
 * and savedKeys_ are parallel lists: index i in both is the same row, and every change is judged
 * against savedKeys_. load() must fill both before the other methods have rows to work on.
 */
#include "settings/FuncKeyTable.h"

#include "app/Prompter.h"
#include "data/Connection.h"
#include "data/DbError.h"

#include <QSqlQuery>
#include <QVariant>

namespace zarel {

void FuncKeyTable::load(Connection& local)
{
    // Gathered in a local list first, so a DbError midway leaves the held rows and their saved
    // keys as they were.
    QList<FuncKeyRow> rows;
    QSqlQuery q = local.exec(QStringLiteral("Select * From FuncKeySet"));
    while (q.next()) {
        FuncKeyRow r;
        r.FunName = q.value(QStringLiteral("FunName")).toString();
        r.FuncMemo = q.value(QStringLiteral("FuncMemo")).toString();
        r.KeyString = q.value(QStringLiteral("KeyString")).toString();
        r.NewKeyString = q.value(QStringLiteral("NewKeyString")).toString();
        r.Memo = q.value(QStringLiteral("Memo")).toString();
        rows.append(r);
    }
    rows_ = rows;
    savedKeys_.clear();
    for (const FuncKeyRow& r : rows_) savedKeys_.append(r.NewKeyString);
}

void FuncKeyTable::record(int row, const QString& keyText)
{
    if (row < 0 || row >= rows_.size()) return;
    FuncKeyRow& r = rows_[row];
    r.NewKeyString = keyText.trimmed();
    // Compared with the saved key, not the previous one: with "F5" saved, recording "F6" sets the
    // flag and recording " F5 " clears it again.
    r.changed = r.NewKeyString != savedKeys_.at(row);
}

void FuncKeyTable::restoreDefaults()
{
    for (int i = 0; i < rows_.size(); ++i) {
        rows_[i].NewKeyString.clear();
        rows_[i].changed = !savedKeys_.at(i).isEmpty();
    }
}

bool FuncKeyTable::save(Connection& local, Prompter& prompter)
{
    try {
        Transaction t(local);
        for (const FuncKeyRow& r : rows_) {
            if (!r.changed) continue;
            // clear() leaves a null string, which Qt would bind as SQL NULL; the empty literal
            // stores an empty text instead.
            local.run(QStringLiteral("Update FuncKeySet Set NewKeyString=:NewKeyString Where FunName=:FunName"),
                      {{QStringLiteral("NewKeyString"), QVariant(r.NewKeyString.isNull() ? QStringLiteral("") : r.NewKeyString)},
                       {QStringLiteral("FunName"), r.FunName}});
        }
        t.commit();
    } catch (const DbError&) {
        prompter.hint(QStringLiteral("保存失败！"));
        return false;
    }
    // Reached only after the commit; after a failure the flags stay set, so the next save() tries
    // the same rows again.
    for (int i = 0; i < rows_.size(); ++i) {
        rows_[i].changed = false;
        savedKeys_[i] = rows_[i].NewKeyString;
    }
    prompter.hint(QStringLiteral("保存成功！"));
    return true;
}

} // namespace zarel
