/*
 * Each call builds a box on the stack and runs it modally, so the caller waits until the user
 * answers. The two questions differ in the button that Enter presses; closing the box or pressing
 * Escape counts as No in both.
 */
#include "app/MessageBoxPrompter.h"

#include <QApplication>
#include <QMessageBox>

namespace zarel {

namespace {
QMessageBox::Icon toIcon(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Error: return QMessageBox::Critical;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Warning: return QMessageBox::Warning;
    }
    // Reached only by a value outside the four cases; the box then shows no icon.
    return QMessageBox::NoIcon;
}
} // namespace

void MessageBoxPrompter::message(const QString& caption, PromptIcon icon, const QString& text)
{
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool MessageBoxPrompter::ask(const QString& caption, PromptIcon icon, const QString& text)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() != QMessageBox::No;
}

bool MessageBoxPrompter::askDefaultNo(const QString& caption, PromptIcon icon, const QString& text)
{
    QMessageBox box(toIcon(icon), caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace zarel
