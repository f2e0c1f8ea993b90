#include "sales/SaleKeyMap.h"

#include "data/Connection.h"
#include "settings/KeyNames.h"

#include <QSqlQuery>
#include <QVariant>

namespace zarel {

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
    build({});
}

void SaleKeyMap::load(Connection& local)
{
    QHash<QString, QString> keys;
    QSqlQuery q = local.exec(QStringLiteral("Select FunName,KeyString,NewKeyString From FuncKeySet"));
    while (q.next()) {
        const QString chosen = q.value(2).toString().trimmed();
        keys.insert(q.value(0).toString(), chosen.isEmpty() ? q.value(1).toString().trimmed() : chosen);
    }
    build(keys);
}

void SaleKeyMap::build(const QHash<QString, QString>& keys)
{
    keyByCommand_.clear();
    commandByKey_.clear();
    for (const SaleCommandKey& c : SaleCommandDefaults()) {
        const QString key = keys.value(c.FunName, c.defaultKey);
        keyByCommand_.insert(c.FunName, key);
        if (!key.isEmpty() && !commandByKey_.contains(key)) commandByKey_.insert(key, c.FunName);
    }
}

QString SaleKeyMap::commandOf(int qtKey, Qt::KeyboardModifiers modifiers) const
{
    const QString text = KeyEventText(qtKey, modifiers);
    if (text.isEmpty()) return QString();
    const QString command = commandByKey_.value(text);
    if (!command.isEmpty()) return command;
    const bool functionOrArrow = (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
                                 || (qtKey >= Qt::Key_Left && qtKey <= Qt::Key_Down);
    if (!functionOrArrow) return QString();
    return commandByKey_.value(KeyEventText(qtKey, Qt::NoModifier));
}

} // namespace zarel
