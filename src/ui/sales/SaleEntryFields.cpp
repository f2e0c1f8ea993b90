/*
 * Turns Enter presses and focus moves on the sale screen into value checks, goods lookups and the
 * next focus target. Enter in an entry and leaving it both end in leaveCheck, which asks the sale
 * entry to accept the value. The screen's blnGoodsFocus says whether the focus belongs back in the
 * goods entry, and code here and in the key commands sets it before moving the focus. Because
 * setFocus reports back through focusChanged, busy_ must be set around moves made by these checks.
 */
#include "sales/SaleEntryFields.h"

#include "app/PosSession.h"
#include "app/Prompter.h"
#include "app/ReportErrors.h"
#include "data/DataHelpers.h"
#include "data/TDMFM.h"
#include "operators/Operators.h"
#include "sales/BillLinesModel.h"
#include "sales/BillRules.h"
#include "sales/GoodsLookupFlow.h"
#include "sales/TfrmQTSale.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QScopeGuard>
#include <QTableView>

#include <cmath>

namespace zarel {

namespace {

// The number an entry holds; nullopt when its text is not a number.
std::optional<double> numberIn(const QLineEdit* entry)
{
    bool ok = false;
    // The C locale makes the decimal sign a point whatever the system's settings. Text such as
    // "inf" can convert without an error, hence the finite check.
    const double v = QLocale::c().toDouble(entry->text().trimmed(), &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

// Runs `f` with `flag` set, restoring it afterwards (also on an error).
template <class F>
void flagged(bool& flag, F&& f)
{
    // Puts back the old value rather than false, so a nested call does not clear the flag of the
    // outer one.
    const auto restore = qScopeGuard([&flag, old = flag] { flag = old; });
    flag = true;
    f();
}

} // namespace

SaleEntryFields::SaleEntryFields(TfrmQTSale& screen)
    : s_(screen)
{
    // goodsEnter is wrapped here because FindGoods throws DbError; entryEnter wraps its own body.
    connect(s_.suiEdtGoods, &QLineEdit::returnPressed, this, [this] { ReportErrors([this] { goodsEnter(); }); });
    connect(s_.suiEdtQuntity, &QLineEdit::returnPressed, this, [this] { entryEnter(Entry::Quantity); });
    connect(s_.suiEdtPrice, &QLineEdit::returnPressed, this, [this] { entryEnter(Entry::Price); });
    connect(s_.suiEdtDiscount, &QLineEdit::returnPressed, this, [this] { entryEnter(Entry::Discount); });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        ReportErrors([&] { focusChanged(old, now); });
    });
}

QLineEdit* SaleEntryFields::editOf(Entry entry) const
{
    switch (entry) {
    case Entry::Quantity: return s_.suiEdtQuntity;
    case Entry::Price: return s_.suiEdtPrice;
    case Entry::Discount: return s_.suiEdtDiscount;
    }
    return s_.suiEdtQuntity;
}

void SaleEntryFields::focusChanged(QWidget* old, QWidget* now)
{
    // Only moves inside the screen count: a dialog opening over it (or the
    // screen losing the active window) is not leaving a field.
    if (busy_ || !old || !now || old == now || now->window() != &s_ || old->window() != &s_) return;
    if (!s_.isVisible()) return;
    // An open cell editor is a child of the grid, so moving between the two does not count as
    // leaving it.
    auto inGrid = [this](QWidget* w) { return w == s_.dbgDetail || s_.dbgDetail->isAncestorOf(w); };

    if (old == s_.suiEdtGoods) {
        // While blnGoodsFocus is set the goods entry takes the focus back, so a command must clear
        // it before moving to another field.
        if (s_.blnGoodsFocus) flagged(busy_, [this] { s_.suiEdtGoods->setFocus(); });
    } else if (old == s_.suiEdtQuntity) {
        flagged(busy_, [this] { leaveCheck(Entry::Quantity); });
    } else if (old == s_.suiEdtPrice) {
        flagged(busy_, [this] { leaveCheck(Entry::Price); });
    } else if (old == s_.suiEdtDiscount) {
        flagged(busy_, [this] { leaveCheck(Entry::Discount); });
    } else if (inGrid(old) && !inGrid(now)) {
        flagged(busy_, [this] { gridLeft(); });
    }
}

void SaleEntryFields::entryEnter(Entry entry)
{
    ReportErrors([&] {
        // Set before the check: a valid value then sends the focus to the goods entry, while
        // refuse clears the flag again.
        s_.blnGoodsFocus = true;
        flagged(busy_, [&] { leaveCheck(entry); });
    });
}

bool SaleEntryFields::leaveCheck(Entry entry)
{
    bool valid = false;
    switch (entry) {
    case Entry::Quantity: valid = checkQuantity(); break;
    case Entry::Price: valid = checkPrice(); break;
    case Entry::Discount: valid = checkDiscount(); break;
    }
    if (valid && s_.blnGoodsFocus) {
        s_.suiEdtGoods->clear();
        s_.suiEdtGoods->setFocus();
    }
    return valid;
}

void SaleEntryFields::refuse(QLineEdit* entry, const QString& reset)
{
    entry->setText(reset);
    s_.focusEntry(entry);
    s_.blnGoodsFocus = false;
}

bool SaleEntryFields::checkQuantity()
{
    if (s_.entry.acceptQuantity(numberIn(s_.suiEdtQuntity))) return true;
    refuse(s_.suiEdtQuntity, QStringLiteral("1"));
    return false;
}

bool SaleEntryFields::checkPrice()
{
    // Tells an empty price from an unreadable one: "" gives false and nullopt, "abc" gives true
    // and nullopt, "12.5" gives true and 12.5.
    const bool typed = !s_.suiEdtPrice->text().trimmed().isEmpty();
    if (s_.entry.acceptPrice(typed, numberIn(s_.suiEdtPrice))) return true;
    refuse(s_.suiEdtPrice, QString());
    return false;
}

bool SaleEntryFields::checkDiscount()
{
    switch (s_.entry.acceptDiscount(numberIn(s_.suiEdtDiscount))) {
    case SaleEntry::DiscountResult::Refused:
        refuse(s_.suiEdtDiscount, QStringLiteral("100"));
        return false;
    case SaleEntry::DiscountResult::BillDiscounted:
        s_.showTotals();
        return true;
    case SaleEntry::DiscountResult::Accepted:
        return true;
    }
    return true;
}

void SaleEntryFields::goodsEnter()
{
    const QString text = s_.suiEdtGoods->text().trimmed();
    if (text.isEmpty()) return;
    TDMFM& dm = s_.dm;
    // Entries without a number fall back to quantity 0, discount 100 and price 0: "2", "90" and an
    // empty price pass 2, 90 and 0. If FindGoods throws, the resets below are skipped and the
    // entries keep their text.
    const double quantity = numberIn(s_.suiEdtQuntity).value_or(0);
    const double discount = numberIn(s_.suiEdtDiscount).value_or(100);
    const double price = numberIn(s_.suiEdtPrice).value_or(0);
    FindGoods(s_.entry, text, discount, price, quantity, &s_);

    // Whatever the lookup did, the next scan replaces the text.
    flagged(busy_, [this] { s_.focusEntry(s_.suiEdtGoods); });
    // In whole-bill mode the discount stays for the following goods.
    if (dm.session.BillDiscountMode != BillDiscountMode::WholeBill) s_.suiEdtDiscount->setText(QStringLiteral("100"));
    s_.suiEdtQuntity->setText(QStringLiteral("1"));
    s_.suiEdtPrice->clear();
    s_.showTotals(); // the totals pass also shows the bill total on the pole display
    s_.update();
}

void SaleEntryFields::focusByCommand(QLineEdit* entry)
{
    flagged(commandMove_, [entry] {
        entry->setFocus();
        entry->selectAll();
    });
}

void SaleEntryFields::gridLeft()
{
    // After editInGrid the flag is false, so a click on another field lands back in the grid; Tab
    // in an editing column sets it first and gets out.
    if (!s_.blnGoodsFocus && !commandMove_) {
        s_.dbgDetail->setFocus();
        return;
    }
    s_.showTotals();
    s_.linesModel().setGridReadOnly(true);
    s_.dbgDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    if (!commandMove_) s_.suiEdtGoods->setFocus();
}

} // namespace zarel
