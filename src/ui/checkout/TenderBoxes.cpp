/*
 * Gives the tender windows one rule for the characters of an amount box, and one layout. The rule
 * is applied at two points: AmountKeyRefused() judges a single key press, and the validator set by
 * KeepAmountCharacters() covers text that reaches the box in other ways.
 */
#include "checkout/TenderBoxes.h"

#include "sales/EntryLimits.h"

#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace zarel {

namespace {

// True when `text` holds a character an amount box does not take; control
// characters are let through.
bool holdsRefused(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) continue;
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return true;
    }
    return false;
}

} // namespace

bool AmountKeyRefused(const QKeyEvent& event)
{
    // A paste types the clipboard's text: it obeys the same rule.
    if (event.matches(QKeySequence::Paste)) {
        // Ctrl+V itself carries a control character, which holdsRefused() lets through, so a paste
        // is recognized first and judged by the clipboard: "1,200" is refused for its comma.
        const QClipboard* clipboard = QGuiApplication::clipboard();
        return clipboard && holdsRefused(clipboard->text());
    }
    return holdsRefused(event.text());
}

void KeepAmountCharacters(QLineEdit* box)
{
    static const QRegularExpression amountCharacters(QStringLiteral("[0-9.\\-]*"));
    // Limits the characters, not their order: an empty box, "-" or "1.2.3" still fits, so whoever
    // reads the box must expect text that is no number. The box owns the validator.
    box->setValidator(new QRegularExpressionValidator(amountCharacters, box));
    box->setMaxLength(limits::kNumberLength);
}

void SelectBox(QLineEdit* box)
{
    box->setFocus();
    box->selectAll();
}

void LayOutTenderWindow(QWidget* window, QFormLayout* form, QPushButton* ok, QPushButton* cancel,
                        const QList<QWidget*>& controls)
{
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(window);
    layout->addLayout(form);
    layout->addLayout(buttons);
    QList<QWidget*> order = controls;
    order << ok << cancel;
    // Links neighbours in pairs: two controls with ok and cancel make four widgets and three
    // calls.
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace zarel
