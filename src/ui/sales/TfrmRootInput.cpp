/*
 * Asks for one value, checks it by intDataType and keeps it as text. Each opening goes through
 * initInput() and each OK through confirm(); both are virtual, so a derived dialog can change the
 * proposed value or the check while the key and button wiring stays the same. A refused entry
 * keeps the dialog open with the text selected for retyping.
 */
#include "sales/TfrmRootInput.h"

#include "app/Prompter.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>

namespace zarel {

namespace {

// Accepts a signed 64-bit decimal number with spaces around it: " -5 " passes, while "1.5" and a
// value too large for 64 bits fail.
bool isWholeNumber(const QString& text)
{
    bool ok = false;
    text.trimmed().toLongLong(&ok);
    return ok;
}

// The C locale makes the point the decimal sign whatever the system settings, so "2.5" passes
// everywhere. The finite test turns away "inf" and "nan", which convert without error.
bool isNumber(const QString& text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(value);
}

} // namespace

TfrmRootInput::TfrmRootInput(Prompter& prompter, QWidget* parent)
    : TfrmRootDialog(parent)
    , lblMsg(new QLabel(this))
    , suiEdtInput(new QLineEdit(this))
    , suiBtOk(new QPushButton(QStringLiteral("OK"), this))
    , suiBtCancel(new QPushButton(QStringLiteral("Cancel"), this))
    , prompter_(prompter)
{
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    suiEdtInput->setObjectName(QStringLiteral("suiEdtInput"));
    suiBtOk->setObjectName(QStringLiteral("suiBtOk"));
    suiBtCancel->setObjectName(QStringLiteral("suiBtCancel"));
    suiBtOk->setAutoDefault(false);
    suiBtCancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(lblMsg);
    entryRow->addWidget(suiEdtInput, 1);
    layout->addLayout(entryRow);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(suiBtOk);
    buttons->addWidget(suiBtCancel);
    layout->addLayout(buttons);

    connect(suiBtOk, &QPushButton::clicked, this, [this] { confirm(); });
    connect(suiBtCancel, &QPushButton::clicked, this, [this] {
        blnSave = false;
        reject();
    });
}

// Runs initInput() here and not in the constructor, where a subclass's override would not be
// reached and the caller would not yet have set intDataType.
void TfrmRootInput::showEvent(QShowEvent* event)
{
    TfrmRootDialog::showEvent(event);
    if (!event->spontaneous()) initInput();
}

void TfrmRootInput::initInput()
{
    // strResult is not emptied along with it and may still hold an earlier value, so callers must
    // test blnSave first.
    blnSave = false;
    suiEdtInput->setText(intDataType == 2 ? QString() : QStringLiteral("0"));
    selectInput();
}

void TfrmRootInput::selectInput()
{
    suiEdtInput->setFocus();
    suiEdtInput->selectAll();
}

void TfrmRootInput::confirm()
{
    const QString text = suiEdtInput->text();
    QString refusal;
    // Tested before the type checks, so blanks alone get this message for every type. Type 2 has
    // no further check.
    if (text.trimmed().isEmpty())
        refusal = QStringLiteral("Input can not be empty!");
    else if (intDataType == 1 && !isWholeNumber(text))
        refusal = QStringLiteral("you did not input integer !");
    else if (intDataType == 3 && !isNumber(text))
        refusal = QStringLiteral("You did not import figure!");
    if (!refusal.isEmpty()) {
        prompter_.message(QStringLiteral("Hint"), PromptIcon::Information, refusal);
        selectInput();
        return;
    }
    // Only the checks trim: " 5 " is stored with its spaces.
    strResult = text;
    blnSave = true;
    accept();
}

bool TfrmRootInput::commonKeyDown(QWidget* control, QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && control == suiEdtInput) {
        // Clicking the button sends Enter along the same path as the mouse, including a replaced
        // confirm().
        suiBtOk->click();
        return true;
    }
    return TfrmRootDialog::commonKeyDown(control, event);
}

} // namespace zarel
