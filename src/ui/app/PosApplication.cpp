/*
 * Errors caught around event delivery become text and go to reportError, which chooses between the
 * hook and the standard display. Hook, prompter and running flag share one static state, usable
 * before an application object exists. A prompter that throws ends in a critical log line.
 */
#include "app/PosApplication.h"

#include "app/MessageBoxPrompter.h"
#include "app/Prompter.h"
#include "data/DbError.h"

#include <QScopeGuard>
#include <QtGlobal>

#include <exception>

namespace zarel {

namespace {

struct ErrorState {
    PosApplication::ErrorHook hook;
    Prompter* prompter = nullptr;
    bool hookRunning = false;
};

ErrorState& errorState()
{
    static ErrorState state;
    return state;
}

Prompter& defaultPrompter()
{
    static MessageBoxPrompter prompter;
    return prompter;
}

// An error thrown by something that is not a std::exception has no text of
// its own.
QString unknownErrorText()
{
    return QStringLiteral("Unknown error");
}

void showStandardError(const QString& text)
{
    try {
        PosApplication::prompter()->message(QStringLiteral("Error"), PromptIcon::Error, text);
    } catch (...) {
        // Nothing is left to show it with; it must still not cross Qt.
        qCritical("Error not shown: %s", qUtf8Printable(text));
    }
}

} // namespace

PosApplication::PosApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

PosApplication::~PosApplication() = default;

bool PosApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        reportError(ErrorText(e));
    } catch (...) {
        reportError(unknownErrorText());
    }
    return false;
}

PosApplication::ErrorHook PosApplication::setErrorHook(ErrorHook hook)
{
    // The old hook is moved out before the new one is stored. The first call returns an empty
    // hook, and passing that back later removes the hook again.
    ErrorHook previous = std::move(errorState().hook);
    errorState().hook = std::move(hook);
    return previous;
}

Prompter* PosApplication::setPrompter(Prompter* prompter)
{
    Prompter* previous = errorState().prompter;
    errorState().prompter = prompter;
    return previous;
}

Prompter* PosApplication::prompter()
{
    Prompter* p = errorState().prompter;
    return p ? p : &defaultPrompter();
}

void PosApplication::reportError(const QString& text)
{
    ErrorState& state = errorState();
    // If the hook opens a dialog and a handler in it throws, notify calls in here again with
    // hookRunning true, and the second error goes straight to the standard display.
    if (!state.hook || state.hookRunning) {
        showStandardError(text);
        return;
    }
    // A copy: the hook may replace itself while it runs.
    const ErrorHook hook = state.hook;
    state.hookRunning = true;
    // The guard clears the flag on leaving the function, after the catch blocks, so errors raised
    // while their box is open also bypass the hook.
    const auto running = qScopeGuard([&state] { state.hookRunning = false; });
    try {
        hook(text);
    } catch (const std::exception& e) {
        showStandardError(ErrorText(e));
    } catch (...) {
        showStandardError(unknownErrorText());
    }
}

} // namespace zarel
