#pragma once

#include <QApplication>
#include <QString>

#include <functional>

namespace zarel {

class Prompter;

// The till's application object. No error thrown out of an event handler
// crosses Qt: notify() catches it and hands its text to the installed error
// hook, or, when there is none, to the standard error display (a box captioned
// "Error" with the error icon). The hook and the prompter are application-wide,
// so a window may install them whether or not the running application is a
// PosApplication.
class PosApplication : public QApplication {
    Q_OBJECT
public:
    using ErrorHook = std::function<void(const QString& text)>;

    PosApplication(int& argc, char** argv);
    ~PosApplication() override;

    // Delivers the event; an exception from its handler goes to reportError
    // and the event counts as not handled.
    bool notify(QObject* receiver, QEvent* event) override;

    // Installs `hook` (an empty one removes it) and returns the hook it
    // replaces, so that a window can put the previous one back when it closes.
    static ErrorHook setErrorHook(ErrorHook hook);

    // The prompter of the standard error display, not owned; null restores
    // the default (message boxes). Returns the one it replaces (null for the
    // default).
    static Prompter* setPrompter(Prompter* prompter);
    static Prompter* prompter();

    // Hands an error that reached the top of the program to the hook. A hook
    // that is already running is not entered again: that error, and any error
    // the hook itself throws, goes to the standard error display.
    static void reportError(const QString& text);
};

} // namespace zarel
