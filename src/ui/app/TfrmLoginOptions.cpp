/*
 * Asks for one of two work modes and keeps the answer as a number that the caller reads after the
 * window has closed. Mouse clicks and the function keys both arrive at the buttons' clicked
 * signal, and from there at choose(), which stores the number and ends the dialog. Each new show
 * sets the number back to 0, so leaving by any other way reads as no choice.
 */
#include "app/TfrmLoginOptions.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zarel {

namespace {

// The parent owns the returned label, so callers only place it in a layout. Word wrap lets the
// long explanations fit beside their buttons.
QLabel* textLabel(const QString& text, const char* name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

} // namespace

TfrmLoginOptions::TfrmLoginOptions(QWidget* parent)
    : TfrmRootDialog(parent),
      btnLinkedNet_(new QPushButton(QStringLiteral("Linked-Net Sale[F4]"), this)),
      btnOffNet_(new QPushButton(QStringLiteral("Off-net sale[F5]"), this))
{
    setObjectName(QStringLiteral("frmLoginOptions"));
    setWindowTitle(QStringLiteral("Work mode options"));
    btnLinkedNet_->setObjectName(QStringLiteral("btnLinkedNet"));
    btnOffNet_->setObjectName(QStringLiteral("btnOffNet"));
    // With auto-default left on, Enter could press a button and so choose a mode by accident.
    btnLinkedNet_->setAutoDefault(false);
    btnOffNet_->setAutoDefault(false);
    btnLinkedNet_->setMinimumHeight(48);
    btnOffNet_->setMinimumHeight(48);

    auto* layout = new QVBoxLayout(this);
    auto* linkedRow = new QHBoxLayout;
    linkedRow->addWidget(btnLinkedNet_);
    linkedRow->addWidget(
        textLabel(QStringLiteral("    Under Linked-Net Sale \uFF0Cyou can check the sales in the Front POS System "
                                 "through the Background System in real time  , the data correctied in the "
                                 "Background System can appear in the Front POS System in time."),
                  "lblLinkedNet", this),
        1);
    auto* offRow = new QHBoxLayout;
    offRow->addWidget(btnOffNet_);
    offRow->addWidget(
        textLabel(QStringLiteral("    Under Off-net sale , you can\u2019t check the sales in the front POS system "
                                 "through the background system in real time , you can only check the sales of  "
                                 "the front pos sytem by uploading data on the Background System. The basic data "
                                 "correctied in the Background System can only appear by downloading locally ."),
                  "lblOffNet", this),
        1);
    layout->addLayout(linkedRow);
    layout->addLayout(offRow);
    layout->addWidget(textLabel(
        QStringLiteral("\uFF08Hint\uFF1Amust be Linked-Net for the first time to use the system\uFF09"), "lblHint", this));
    resize(620, 260);

    connect(btnLinkedNet_, &QPushButton::clicked, this, [this] { choose(1); });
    connect(btnOffNet_, &QPushButton::clicked, this, [this] { choose(2); });
}

void TfrmLoginOptions::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    // A window run a second time must not report the earlier choice. Spontaneous events, such as
    // restoring from minimised, do not start a new question and leave the number alone.
    if (!event->spontaneous()) intOptions_ = 0;
}

bool TfrmLoginOptions::formKeyDown(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_F4:
        // click() emits the same signal as the mouse, so the key needs no path of its own.
        btnLinkedNet_->click();
        return true;
    case Qt::Key_F5:
        btnOffNet_->click();
        return true;
    default:
        return false;
    }
}

void TfrmLoginOptions::choose(int option)
{
    // Stored before accept(), because that ends exec() and the caller reads the number next.
    intOptions_ = option;
    accept();
}

} // namespace zarel
