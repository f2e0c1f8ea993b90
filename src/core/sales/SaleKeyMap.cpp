/*
 * Settles which key runs which sale command and answers lookups in both directions. load() reads
 * the key table into two local maps and hands the keys to build(), which replaces unusable texts
 * and resolves clashes on a scratch map, then refills the key, command and fallback members
 * together. The lookups, labels and the hint only read those members, so they show the outcome of
 * the last build. Keys are compared as plain texts, so the table, the defaults and KeyEventText
 * must spell a key alike.
 */
#include "sales/SaleKeyMap.h"

#include "data/Connection.h"
#include "settings/KeyNames.h"

#include <QSqlQuery>
#include <QVariant>

namespace zarel {

// The order matters: build() walks this list, and of two commands wanting a key that is neither's
// default the earlier entry gets it. The defaults must all differ and be valid key texts, since
// build() falls back on them without testing them again.
const QList<SaleCommandKey>& SaleCommandDefaults()
{
    static const QList<SaleCommandKey> commands = {
        {QStringLiteral("ShoppingGuide"), QStringLiteral("F2")},
        {QStringLiteral("BillDiscount"), QStringLiteral("F3")},
        {QStringLiteral("MemberCard"), QStringLiteral("F4")},
        {QStringLiteral("GoodsEntry"), QStringLiteral("F5")},
        {QStringLiteral("QuantityEntry"), QStringLiteral("F6")},
        {QStringLiteral("Help"), QStringLiteral("F1")},
        {QStringLiteral("PriceEntry"), QStringLiteral("F7")},
        {QStringLiteral("LineDiscount"), QStringLiteral("F8")},
        {QStringLiteral("Present"), QStringLiteral("F9")},
        {QStringLiteral("HaltBill"), QStringLiteral("F10")},
        {QStringLiteral("GetHaltBill"), QStringLiteral("F11")},
        {QStringLiteral("Gathering"), QStringLiteral("F12")},
        {QStringLiteral("DualScreen"), QStringLiteral("Ctrl+D")},
        {QStringLiteral("TakeCash"), QStringLiteral("Ctrl+Q")},
        {QStringLiteral("ReturnGoods"), QStringLiteral("Ctrl+T")},
        {QStringLiteral("EditQuantities"), QStringLiteral("Ctrl+B")},
        {QStringLiteral("DeleteBill"), QStringLiteral("Ctrl+Delete")},
        {QStringLiteral("FunctionKeys"), QStringLiteral("Ctrl+J")},
        {QStringLiteral("LockMachine"), QStringLiteral("Ctrl+K")},
        {QStringLiteral("UploadData"), QStringLiteral("Ctrl+S")},
        {QStringLiteral("DownloadData"), QStringLiteral("Ctrl+X")},
        {QStringLiteral("DesignReceipt"), QStringLiteral("Ctrl+Alt+Y")},
        {QStringLiteral("SwitchWorkMode"), QStringLiteral("Ctrl+Alt+Z")},
        {QStringLiteral("EditQuantity"), QStringLiteral("Up Arrow")},
        {QStringLiteral("EditPrice"), QStringLiteral("Right Arrow")},
        {QStringLiteral("EditDiscount"), QStringLiteral("Down Arrow")},
        {QStringLiteral("EditMemo"), QStringLiteral("Ctrl+N")},
        {QStringLiteral("ExitSystem"), QStringLiteral("Esc")},
        {QStringLiteral("DeleteLine"), QStringLiteral("Delete")},
    };
    return commands;
}

SaleKeyMap::SaleKeyMap()
{
    // No table keys are passed and memos_ is still empty, so each command gets its default and the
    // map can be used before load().
    build({});
}

void SaleKeyMap::load(Connection& local)
{
    // Both maps are filled locally first, so a query that throws leaves the former keys and memos
    // in force.
    QHash<QString, QString> keys;
    QHash<QString, QString> memos;
    QSqlQuery q = local.exec(QStringLiteral("Select FunName,KeyString,NewKeyString,FuncMemo From FuncKeySet"));
    while (q.next()) {
        // A chosen key of blanks counts as none. A row whose two keys are both empty still goes
        // in, with an empty text, which build() reports as "it had no key"; a command without a
        // row takes its default without a report.
        const QString chosen = q.value(2).toString().trimmed();
        keys.insert(q.value(0).toString(), chosen.isEmpty() ? q.value(1).toString().trimmed() : chosen);
        memos.insert(q.value(0).toString(), q.value(3).toString().trimmed());
    }
    // The memos go in first because build() uses them to name commands in its fallback lines.
    memos_ = memos;
    build(keys);
}

void SaleKeyMap::build(const QHash<QString, QString>& keys)
{
    const QList<SaleCommandKey>& commands = SaleCommandDefaults();
    const auto name = [this](const QString& funName) {
        const QString memo = memos_.value(funName);
        return QStringLiteral("[%1]").arg(memo.isEmpty() ? funName : memo);
    };

    // What the table asks for; a text that is no key falls back at once.
    QHash<QString, QString> key;
    QHash<QString, QString> why; // why a command fell back
    for (const SaleCommandKey& c : commands) {
        const QString wanted = keys.value(c.FunName, c.defaultKey);
        if (IsKeyText(wanted)) {
            key.insert(c.FunName, wanted);
        } else {
            key.insert(c.FunName, c.defaultKey);
            why.insert(c.FunName, wanted.isEmpty() ? QStringLiteral("it had no key")
                                                   : QStringLiteral("\"%1\" is no key").arg(wanted));
        }
    }
    // Two commands on one key: the one whose default it is keeps it, else the
    // first tested; the other goes to its default. A command on its own
    // default never moves and defaults differ, so this ends.
    for (bool moved = true; moved;) {
        moved = false;
        // Built anew each round, since a move makes the holders out of date. Example:
        // ShoppingGuide chose F5 and BillDiscount chose F2. GoodsEntry claims F5 as its default,
        // so ShoppingGuide goes to F2; the second round meets BillDiscount on F2 and sends it to
        // F3; the third finds no clash.
        QHash<QString, QString> holder;
        for (const SaleCommandKey& c : commands) {
            const QString k = key.value(c.FunName);
            const auto held = holder.constFind(k);
            if (held == holder.constEnd()) {
                holder.insert(k, c.FunName);
                continue;
            }
            QString loser = c.FunName;
            // The later command wins only on its own default. The former holder's name is copied
            // before the insert, which overwrites that entry.
            if (k == c.defaultKey) {
                loser = *held;
                holder.insert(k, c.FunName);
            }
            const QString winner = holder.value(k);
            QString loserDefault;
            for (const SaleCommandKey& d : commands)
                if (d.FunName == loser) loserDefault = d.defaultKey;
            key.insert(loser, loserDefault);
            why.insert(loser, QStringLiteral("%1 is the key of %2").arg(k, name(winner)));
            moved = true;
            break;
        }
    }

    // The keys are distinct by now, so no command overwrites another in commandByKey_.
    keyByCommand_.clear();
    commandByKey_.clear();
    fallbacks_.clear();
    for (const SaleCommandKey& c : commands) {
        const QString k = key.value(c.FunName);
        keyByCommand_.insert(c.FunName, k);
        commandByKey_.insert(k, c.FunName);
        if (why.contains(c.FunName))
            fallbacks_ << QStringLiteral("%1 now has the key %2 (%3)").arg(name(c.FunName), k, why.value(c.FunName));
    }
}

QString SaleKeyMap::labelText(const QString& defaultText, const QStringList& funNames) const
{
    QStringList keys;
    bool defaults = true;
    for (const QString& funName : funNames) {
        const QString key = keyOf(funName);
        keys << key;
        // One changed key is enough to rewrite the whole bracket, so keys still at their default
        // are listed in it too.
        for (const SaleCommandKey& c : SaleCommandDefaults())
            if (c.FunName == funName && c.defaultKey != key) defaults = false;
    }
    const qsizetype open = defaultText.indexOf(QLatin1Char('['));
    const qsizetype close = defaultText.indexOf(QLatin1Char(']'), open);
    if (defaults || open < 0 || close < 0) return defaultText;
    // Both brackets are kept: "Halt [F10]" has them at 5 and 9, so left(6) gives "Halt [" and
    // mid(9) gives "]".
    return defaultText.left(open + 1) + keys.join(QLatin1Char('/')) + defaultText.mid(close);
}

QString SaleKeyMap::fallbackHint() const
{
    if (fallbacks_.isEmpty()) return QString();
    return QStringLiteral("The function key table (Ctrl+J) gives some commands a key they can not have:\r\n")
           + fallbacks_.join(QStringLiteral("\r\n"));
}

QString SaleKeyMap::commandOf(int qtKey, Qt::KeyboardModifiers modifiers) const
{
    const QString text = KeyEventText(qtKey, modifiers);
    if (text.isEmpty()) return QString();
    // The exact text is tried first, so a command put on Shift+F5 comes before the one on bare F5.
    const QString command = commandByKey_.value(text);
    if (!command.isEmpty()) return command;
    // Relies on Qt numbering F1 to F24, and Left, Up, Right, Down, consecutively. Other keys get
    // no second try: Ctrl+Shift+D does not run the command of Ctrl+D.
    const bool functionOrArrow = (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
                                 || (qtKey >= Qt::Key_Left && qtKey <= Qt::Key_Down);
    if (!functionOrArrow) return QString();
    return commandByKey_.value(KeyEventText(qtKey, Qt::NoModifier));
}

} // namespace zarel
