#pragma once

#include "app/Prompter.h"

#include <QTextStream>

#include <cstdio>

namespace zarel {

// The prompter of a till without a screen: every box becomes one line on
// standard error ("caption: text", line breaks of the text flattened) and
// every question is answered with `answer`: No unless the simulated cashier
// means Yes for the step at hand.
class StderrPrompter : public Prompter {
public:
    void message(const QString& caption, PromptIcon, const QString& text) override { write(caption, text); }
    bool ask(const QString& caption, PromptIcon, const QString& text) override
    {
        write(caption, text + (answer ? QStringLiteral(" [Yes]") : QStringLiteral(" [No]")));
        return answer;
    }

    bool answer = false;

private:
    static void write(const QString& caption, QString text)
    {
        text.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        QTextStream err(stderr);
        err << (caption.isEmpty() ? QString() : caption + QStringLiteral(": ")) << text << Qt::endl;
    }
};

} // namespace zarel
