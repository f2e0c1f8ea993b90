#pragma once

#include "app/Prompter.h"

namespace zarel {

// The production Prompter: modal QMessageBox windows with the given caption
// and icon; questions offer Yes and No.
class MessageBoxPrompter : public Prompter {
public:
    void message(const QString& caption, PromptIcon icon, const QString& text) override;
    bool ask(const QString& caption, PromptIcon icon, const QString& text) override;
    bool askDefaultNo(const QString& caption, PromptIcon icon, const QString& text) override;
};

} // namespace zarel
