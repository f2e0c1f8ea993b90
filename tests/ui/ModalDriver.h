#pragma once

// Helpers of the window tests: driving the modal windows a command opens and
// comparing the message boxes a RecordingPrompter kept.
#include "app/RecordingPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zarel::test {

// Drives the modal windows a command opens: each on<T>() waits for the next
// visible modal window of type T and runs its driver on it once. A fail-safe
// rejects any modal window still open every few seconds and counts it, so a
// wrong path fails instead of hanging.
class Modals : public QObject {
public:
    Modals()
    {
        failSafe_.setInterval(4000);
        connect(&failSafe_, &QTimer::timeout, this, [this] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++failSafes;
                d->reject();
            }
        });
        failSafe_.start();
    }

    template <class T>
    void on(std::function<void(T&)> drive)
    {
        auto* poll = new QTimer(this);
        poll->setInterval(5);
        connect(poll, &QTimer::timeout, this, [this, poll, drive] {
            auto* w = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!w || !w->isVisible()) return;
            poll->stop();
            poll->deleteLater();
            ++driven;
            drive(*w);
        });
        poll->start();
    }

    int driven = 0;    // windows handed to a driver
    int failSafes = 0; // windows the fail-safe had to reject

private:
    QTimer failSafe_;
};

// One message box as the cashier sees it.
struct Box {
    QString caption;
    PromptIcon icon;
    QString text;
};

inline std::string str(const QString& t) { return t.toStdString(); }

// The standard hint ("Hint!", information icon).
inline Box hintBox(const char* text) { return {QStringLiteral("Hint!"), PromptIcon::Information, QString::fromUtf8(text)}; }

// Expects exactly `expected`, in order, among the boxes `p` kept.
inline void expectBoxes(const RecordingPrompter& p, const QList<Box>& expected, const std::string& ctx)
{
    ASSERT_EQ(p.entries.size(), expected.size()) << ctx << ": " << str(p.texts().join(" | "));
    int i = 0;
    for (const Box& want : expected) {
        const auto& e = p.entries.at(i);
        EXPECT_EQ(str(e.caption), str(want.caption)) << ctx << " box " << i;
        EXPECT_EQ(e.icon, want.icon) << ctx << " box " << i;
        EXPECT_EQ(str(e.text), str(want.text)) << ctx << " box " << i;
        ++i;
    }
}

} // namespace zarel::test
