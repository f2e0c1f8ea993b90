#pragma once

#include <QString>

namespace zarel {

enum class PromptIcon { Information, Error, Question, Warning };

// Every message box of the program goes through a Prompter. Production shows
// modal boxes; tests install a RecordingPrompter.
class Prompter {
public:
    virtual ~Prompter() = default;
    // A modal box with one OK button.
    virtual void message(const QString& caption, PromptIcon icon, const QString& text) = 0;
    // A Yes/No question; true only for Yes.
    virtual bool ask(const QString& caption, PromptIcon icon, const QString& text) = 0;
    // The same question with "No" as the default button, for a step that
    // cannot be undone.
    virtual bool askDefaultNo(const QString& caption, PromptIcon icon, const QString& text)
    {
        return ask(caption, icon, text);
    }

    // The standard boxes: caption "Hint!" / "Error!", information icon.
    void hint(const QString& text) { message(QStringLiteral("Hint!"), PromptIcon::Information, text); }
    void error(const QString& text) { message(QStringLiteral("Error!"), PromptIcon::Information, text); }
};

} // namespace zarel
