#pragma once

#include <QList>
#include <QString>

namespace zarel {

class Connection;
class Prompter;

// One row of the local table FuncKeySet: a sale screen command with its
// default key and the key the user chose (empty: none).
struct FuncKeyRow {
    QString FunName;
    QString FuncMemo;
    QString KeyString;
    QString NewKeyString;
    QString Memo;
    bool changed = false; // differs from what was read or last saved
};

// The rows of FuncKeySet held in memory: keys are recorded and restored here
// and reach the table only by save().
class FuncKeyTable {
public:
    // Reads every row ("Select * From FuncKeySet") from the local file,
    // replacing what is held. Throws DbError.
    void load(Connection& local);

    const QList<FuncKeyRow>& rows() const { return rows_; }
    // Row `row`'s chosen key := `keyText`, trimmed. Out-of-range rows are ignored.
    void record(int row, const QString& keyText);
    // Every row's chosen key := empty (in memory).
    void restoreDefaults();

    // Writes the changed rows in one transaction; then hint "保存成功！", on
    // any failure (nothing written) "保存失败！". True when saved.
    bool save(Connection& local, Prompter& prompter);

private:
    QList<FuncKeyRow> rows_;
    QList<QString> savedKeys_; // NewKeyString of each row as the table holds it
};

} // namespace zarel
