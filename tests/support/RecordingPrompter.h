#pragma once

#include "app/Prompter.h"

#include <QList>
#include <QStringList>

namespace zarel {

// A Prompter that shows nothing: it keeps every box in order and answers
// questions from a script (Yes when the script has run out, unless told).
class RecordingPrompter : public Prompter {
public:
    struct Entry {
        QString caption;
        PromptIcon icon;
        QString text;
        bool question;
        bool defaultNo = false; // a question whose default button is No
    };

    void message(const QString& caption, PromptIcon icon, const QString& text) override {
        entries.append({caption, icon, text, false});
    }
    bool ask(const QString& caption, PromptIcon icon, const QString& text) override {
        entries.append({caption, icon, text, true});
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }
    bool askDefaultNo(const QString& caption, PromptIcon icon, const QString& text) override {
        entries.append({caption, icon, text, true, true});
        return answers.isEmpty() ? defaultAnswer : answers.takeFirst();
    }

    // The texts of all boxes so far, in order.
    QStringList texts() const {
        QStringList out;
        for (const auto& e : entries) out << e.text;
        return out;
    }
    void clear() { entries.clear(); }

    QList<Entry> entries;
    QList<bool> answers;
    bool defaultAnswer = true;
};

} // namespace zarel
