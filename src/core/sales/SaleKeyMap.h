#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <Qt>

namespace zarel {

class Connection;

// A sale screen command (its FuncKeySet.FunName) and the key it has when the
// key table says nothing else.
struct SaleCommandKey {
    QString FunName;
    QString defaultKey;
};

// The sale screen's commands in the order their keys are tested, with the
// default keys the delivered FuncKeySet rows carry.
const QList<SaleCommandKey>& SaleCommandDefaults();

// Which sale screen command a key runs. Each command's key is the key table's
// chosen key (FuncKeySet.NewKeyString) or, when none was chosen, the table's
// default key (KeyString); a command without a row keeps its built-in
// default. No command is ever left without a key: a key text that is no key
// (IsKeyText) falls back to the command's built-in default; when two
// commands have the same key, a command whose built-in default it is keeps
// it, else the one tested first, and the other falls back to its built-in
// default, taking it from a command that chose it (which falls back in turn).
class SaleKeyMap {
public:
    // The built-in defaults only.
    SaleKeyMap();

    // Takes the keys of FuncKeySet in the local file. Throws DbError.
    void load(Connection& local);

    // The FunName of the command the key runs, empty when none: the key's
    // text (KeyEventText) names it; F1..F24 and the arrow keys held with
    // other modifiers than a command of their own also run the command of the
    // bare key ("Shift+F5" runs what "F5" runs).
    QString commandOf(int qtKey, Qt::KeyboardModifiers modifiers) const;
    // The key text of command `funName`; empty when it has none.
    QString keyOf(const QString& funName) const { return keyByCommand_.value(funName); }

    // A command label's text for the keys the commands `funNames` have now:
    // `defaultText` as it stands while each has its built-in default key;
    // otherwise the part in brackets becomes their keys joined by "/"
    // ("Halt bill          [Ctrl+H]").
    QString labelText(const QString& defaultText, const QStringList& funNames) const;

    // The hint for the commands whose key from the table could not be
    // taken, one line each naming the command (its FuncMemo) and the key it
    // has now; empty when every command has the key the table gives it.
    QString fallbackHint() const;

private:
    void build(const QHash<QString, QString>& keys);

    QHash<QString, QString> keyByCommand_;
    QHash<QString, QString> commandByKey_;
    QHash<QString, QString> memos_; // FuncMemo by FunName
    QStringList fallbacks_;         // one line per command that fell back
};

} // namespace zarel
