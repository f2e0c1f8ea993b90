/*
 * Edits the chosen keys of the key table in memory and writes them back on request. load() fills
 * rows_ and savedKeys_, two lists matched by index, so they must change together. press() turns a
 * key event into a text, asks holderOf() whether another command has it, and stores it through
 * record(), which sets the changed flag that save() goes by. The chord fields carry state from one
 * press() call to the next, so a refused combination can be undone.
 */
#include "settings/FuncKeyTable.h"

#include "app/Prompter.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "sales/SaleKeyMap.h"
#include "settings/KeyNames.h"

#include <QSqlQuery>
#include <QVariant>

namespace zarel {

void FuncKeyTable::load(Connection& local)
{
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
    // Compared with the saved key, not the previous one, so going back to the saved key clears the
    // flag and save() skips the row.
    r.changed = r.NewKeyString != savedKeys_.at(row);
}

bool FuncKeyTable::isMovingKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as this key.
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

QString FuncKeyTable::holderOf(const QString& keyText, int exceptRow) const
{
    if (keyText.isEmpty()) return QString();
    for (int i = 0; i < rows_.size(); ++i) {
        if (i == exceptRow) continue;
        const FuncKeyRow& r = rows_.at(i);
        const QString key = r.NewKeyString.trimmed().isEmpty() ? r.KeyString.trimmed() : r.NewKeyString.trimmed();
        if (key == keyText) return r.FuncMemo.trimmed().isEmpty() ? r.FunName : r.FuncMemo.trimmed();
    }
    // Commands with a row were judged above by the key in force, so a default they gave up is
    // free: with HaltBill moved to Ctrl+H, F10 has no holder.
    for (const SaleCommandKey& c : SaleCommandDefaults()) {
        if (c.defaultKey != keyText) continue;
        bool hasRow = false;
        for (const FuncKeyRow& r : rows_) hasRow = hasRow || r.FunName == c.FunName;
        if (!hasRow) return c.FunName;
    }
    return QString();
}

FuncKeyTable::Press FuncKeyTable::press(int row, int qtKey, Qt::KeyboardModifiers modifiers, Prompter& prompter)
{
    if (isMovingKey(qtKey)) {
        chordRow_ = -1;
        return Press::Moves;
    }
    if (row < 0 || row >= rows_.size()) return Press::Moves;
    const bool modifierKey = qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control || qtKey == Qt::Key_Alt
                             || qtKey == Qt::Key_Meta;
    if (modifierKey) {
        // Ctrl+Alt+Z arrives as Ctrl, Alt, Z. Only the first modifier saves the row's key, say F5;
        // saving again at Alt would keep "Ctrl" instead, and a refusal would bring that back.
        if (chordRow_ != row) {
            chordRow_ = row;
            beforeChord_ = rows_.at(row).NewKeyString;
        }
        record(row, KeyEventText(qtKey, modifiers));
        return Press::Recorded;
    }
    const QString text = KeyEventText(qtKey, modifiers);
    const int chord = chordRow_;
    chordRow_ = -1;
    if (text.isEmpty()) return Press::Moves;
    if (const QString holder = holderOf(text, row); !holder.isEmpty()) {
        if (chord == row) record(row, beforeChord_);
        prompter.hint(QStringLiteral("%1 is already the key of [%2]!").arg(text, holder));
        return Press::Refused;
    }
    record(row, text);
    return Press::Recorded;
}

void FuncKeyTable::restoreDefaults()
{
    for (int i = 0; i < rows_.size(); ++i) {
        rows_[i].NewKeyString.clear();
        // A row already saved without a chosen key needs no update.
        rows_[i].changed = !savedKeys_.at(i).isEmpty();
    }
}

bool FuncKeyTable::save(Connection& local, Prompter& prompter)
{
    try {
        Transaction t(local);
        for (const FuncKeyRow& r : rows_) {
            if (!r.changed) continue;
            // clear() leaves a null QString, which Qt would bind as NULL; an empty text is stored
            // instead.
            local.run(QStringLiteral("Update FuncKeySet Set NewKeyString=:NewKeyString Where FunName=:FunName"),
                      {{QStringLiteral("NewKeyString"), QVariant(r.NewKeyString.isNull() ? QStringLiteral("") : r.NewKeyString)},
                       {QStringLiteral("FunName"), r.FunName}});
        }
        t.commit();
    } catch (const DbError&) {
        prompter.hint(QStringLiteral("保存失败！"));
        return false;
    }
    // Reached only after the commit: a failed save keeps the changed flags, so the next one tries
    // the same rows again.
    for (int i = 0; i < rows_.size(); ++i) {
        rows_[i].changed = false;
        savedKeys_[i] = rows_[i].NewKeyString;
    }
    prompter.hint(QStringLiteral("保存成功！"));
    return true;
}

} // namespace zarel
