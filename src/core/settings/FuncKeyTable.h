#pragma once

#include <QList>
#include <QString>
#include <Qt>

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

    // What a key pressed on a row of the table did.
    enum class Press {
        Moves,    // a key that moves through the table, or has no name: not recorded
        Recorded, // the row's chosen key is the key now
        Refused,  // another command has the key: the hint named it
    };
    // A key pressed while row `row` is current. The keys that move (arrows,
    // Tab, Enter, Esc, Page Up/Down, Home, End) are left to move. A key that
    // another command has (its chosen key, else its default; a command
    // without a row keeps its built-in default) is refused with the hint
    // "<key> is already the key of [<command>]!" and the row goes back to
    // what it held before the modifier keys of that press were recorded.
    // Any other key becomes the row's chosen key, a lone modifier key too
    // ("Ctrl").
    Press press(int row, int qtKey, Qt::KeyboardModifiers modifiers, Prompter& prompter);
    // The FuncMemo (else the FunName) of the command other than row
    // `exceptRow`'s that has key `keyText`; empty when none has it.
    QString holderOf(const QString& keyText, int exceptRow) const;
    // True for the keys that move through the table and are never recorded.
    static bool isMovingKey(int qtKey);

    // Writes the changed rows in one transaction; then hint "保存成功！", on
    // any failure (nothing written) "保存失败！". True when saved.
    bool save(Connection& local, Prompter& prompter);

private:
    QList<FuncKeyRow> rows_;
    QList<QString> savedKeys_; // NewKeyString of each row as the table holds it
    // The row and its chosen key before the modifier keys of the press in
    // progress were recorded on it; row -1 when no such press is going on.
    int chordRow_ = -1;
    QString beforeChord_;
};

} // namespace zarel
