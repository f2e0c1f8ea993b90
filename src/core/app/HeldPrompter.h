#pragma once

#include "app/Prompter.h"

#include <QList>
#include <QString>

#include <utility>

namespace zarel {

// A Prompter that passes every box on to another one, except that while it
// holds, message boxes are kept back until they are released (shown then, in
// their order) or dropped: for a step whose messages only make sense once
// its outcome is known. Questions are always asked at once.
class HeldPrompter : public Prompter {
public:
    explicit HeldPrompter(Prompter& shown) : shown_(shown) {}

    void message(const QString& caption, PromptIcon icon, const QString& text) override
    {
        if (holding_) held_.append({caption, icon, text});
        else shown_.message(caption, icon, text);
    }
    bool ask(const QString& caption, PromptIcon icon, const QString& text) override
    {
        return shown_.ask(caption, icon, text);
    }
    bool askDefaultNo(const QString& caption, PromptIcon icon, const QString& text) override
    {
        return shown_.askDefaultNo(caption, icon, text);
    }

    // Keeps the message boxes from now on.
    void hold() { holding_ = true; }
    // Shows what was kept and stops keeping.
    void release()
    {
        holding_ = false;
        const QList<Held> held = std::exchange(held_, {});
        for (const Held& h : held) shown_.message(h.caption, h.icon, h.text);
    }
    // Forgets what was kept and stops keeping.
    void drop()
    {
        holding_ = false;
        held_.clear();
    }

private:
    struct Held {
        QString caption;
        PromptIcon icon;
        QString text;
    };
    Prompter& shown_;
    bool holding_ = false;
    QList<Held> held_;
};

} // namespace zarel
