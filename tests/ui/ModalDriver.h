#pragma once

// Helpers of the window tests: driving the modal windows a command opens and
// comparing the message boxes a RecordingPrompter kept.
#include "support/TestHelpers.h"
#include "support/RecordingPrompter.h"

#include <QApplication>
#include <QDialog>
#include <QList>
#include <QTimer>
#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace zarel::test {

// Activates `window` and waits until it is the active window, so that keys
// move the focus as they do for the cashier. Generous with time: a loaded
// machine may take seconds to deliver the activation.
inline bool activated(QWidget* window)
{
    if (!window->isActiveWindow()) window->activateWindow();
    return QTest::qWaitFor([window] { return window->isActiveWindow(); }, 20000);
}

// Drives the modal windows a command opens: each on<T>() waits for the next
// visible modal window of type T and runs its driver on it once. A fail-safe
// rejects any modal window still open after 15 s and counts it, so a
// wrong path fails instead of hanging.
class Modals : public QObject {
public:
    Modals()
    {
        failSafe_.setInterval(15000);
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

// The standard hint ("Hint!", information icon).
inline Box hintBox(const char* text) { return {QStringLiteral("Hint!"), PromptIcon::Information, QString::fromUtf8(text)}; }

// Expects exactly `expected`, in order, among the boxes `p` kept.
inline void expectBoxes(const RecordingPrompter& p, const QList<Box>& expected, const std::string& ctx)
{
    ASSERT_EQ(p.entries.size(), expected.size()) << ctx << ": " << s(p.texts().join(" | "));
    int i = 0;
    for (const Box& want : expected) {
        const auto& e = p.entries.at(i);
        EXPECT_EQ(s(e.caption), s(want.caption)) << ctx << " box " << i;
        EXPECT_EQ(e.icon, want.icon) << ctx << " box " << i;
        EXPECT_EQ(s(e.text), s(want.text)) << ctx << " box " << i;
        ++i;
    }
}

} // namespace zarel::test
