#include "checkout/TenderBoxes.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zarel {

bool AmountKeyRefused(const QKeyEvent& event)
{
    const QString text = event.text();
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) continue;
        if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return true;
    }
    return false;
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
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

} // namespace zarel
