#pragma once
// Helpers of the window tests: driving modal windows, pressing keys where the
// focus is, and the boxes a RecordingPrompter kept.
#include "support/RecordingPrompter.h"

#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Drives the modal windows a piece of code opens one after another: each
// expected window is named by its object name and acted on once it is the
// active modal window. A window out of turn is noted and rejected; after the
// time limit a fail-safe rejects whatever modal window is open, so a wrong
// path ends the test instead of hanging it.
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace zarel::test {

class ModalScript : public QObject {
public:
    using Action = std::function<void(QDialog&)>;

    explicit ModalScript(int limitMs = 20000)
    {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, this, [this] { step(); });
        failSafe_.setSingleShot(true);
        failSafe_.setInterval(limitMs);
        QObject::connect(&failSafe_, &QTimer::timeout, this, [this] { failSafeFired = true; });
    }

    // The next window expected, and what to do with it.
    ModalScript& then(const QString& objectName, Action action)
    {
        steps_.append({objectName, std::move(action)});
        return *this;
    }

    // Starts watching; call before the code that opens the windows.
    void start()
    {
        poll_.start();
        failSafe_.start();
    }

    // Windows expected but never seen.
    QStringList missing() const
    {
        QStringList out;
        for (const auto& s : steps_) out << s.name;
        return out;
    }

    QStringList unexpected;  // windows that opened out of turn
    QStringList seen;        // windows acted on, in order
    bool failSafeFired = false;

private:
    struct Step {
        QString name;
        Action action;
    };

    void step()
    {
        auto* w = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!w || busy_) return;
        if (failSafeFired) {
            w->reject();
            return;
        }
        if (w->property("zarelScripted").toBool()) return;
        w->setProperty("zarelScripted", true);
        if (steps_.isEmpty() || steps_.first().name != w->objectName()) {
            unexpected << w->objectName();
            w->reject();
            return;
        }
        const Step s = steps_.takeFirst();
        seen << s.name;
        busy_ = true;
        s.action(*w);
        busy_ = false;
    }

    QTimer poll_;
    QTimer failSafe_;
    QList<Step> steps_;
    bool busy_ = false;
};

inline const char* iconName(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::Information: return "information";
    case PromptIcon::Error: return "error";
    case PromptIcon::Question: return "question";
    case PromptIcon::Warning: return "warning";
    }
    return "?";
}

// One box as "caption | icon | text", so that a difference reads plainly.
inline std::string box(const QString& caption, PromptIcon icon, const QString& text)
{
    return (caption + QStringLiteral(" | ") + QLatin1String(iconName(icon)) + QStringLiteral(" | ") + text)
        .toStdString();
}

inline std::vector<std::string> boxes(const RecordingPrompter& p)
{
    std::vector<std::string> out;
    for (const auto& e : p.entries) out.push_back(box(e.caption, e.icon, e.text));
    return out;
}

template <class T>
T* child(QDialog& d, const char* name)
{
    T* w = d.findChild<T*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A key pressed where the focus is.
inline void press(QDialog& d, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(d.focusWidget() ? d.focusWidget() : static_cast<QWidget*>(&d), k, mods);
}

// Replaces the text of the focused field by typing.
inline void retype(QDialog& d, const QString& text)
{
    press(d, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(d.focusWidget(), text);
}

inline std::string focusName(QDialog& d)
{
    return d.focusWidget() ? d.focusWidget()->objectName().toStdString() : "<none>";
}

inline int page(QDialog& d)
{
    auto* pages = d.findChild<QStackedWidget*>(QStringLiteral("pages"));
    return pages ? pages->currentIndex() : -1;
}

} // namespace zarel::test
